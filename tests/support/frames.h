#pragma once

#include <string>

#include "tests/support/process.h"

// The frames a program under test has presented, counted by the probe
// (tests/support/probe.h) preloaded into it. Waiting for frames, not for time,
// keeps a test right on a slow or busy machine.
struct FrameCount {
  std::string path;  // the file the counter keeps the count in

  // What a child's environment needs for the counter: LD_PRELOAD (in front
  // of what `env` already preloads) and the count file.
  EnvChanges environment(EnvChanges env = {}) const;
  int frames() const;
  // Waits until frame `frame` has been presented, for as long as frames
  // keep coming: false once stallSeconds pass without a new frame. A slow
  // or loaded machine only takes longer; a program that stopped drawing
  // fails within stallSeconds.
  bool waitFor(int frame, double stallSeconds = 120.0) const;
};

// A count file in a fresh scratch folder.
FrameCount newFrameCount();
