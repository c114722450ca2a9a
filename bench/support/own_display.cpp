/*
 * Obtains an X display for its lifetime; destruction stops the server and unsets DISPLAY only for
 * a positive pid.
 */
#include "bench/support/own_display.h"

#include <cstdio>
#include <cstdlib>

OwnDisplay::OwnDisplay() : server_(ensureDisplay()) {
  ready_ = !server_.display.empty();
  if (!ready_) {
    std::fprintf(stderr, "could not start Xvfb\n");
  }
}

OwnDisplay::~OwnDisplay() {
  if (server_.pid > 0) {
    stopXvfb(server_);
    unsetenv("DISPLAY");
  }
}
