#pragma once

#include "tests/support/xvfb.h"

// The X display the benchmarks draw on: the one DISPLAY names, or else an
// Xvfb server of their own, stopped by its process id when this goes.
class OwnDisplay {
 public:
  OwnDisplay();
  ~OwnDisplay();
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;

  // Whether DISPLAY names a display now.
  bool ready() const { return ready_; }

 private:
  XvfbServer server_;
  bool ready_ = false;
};
