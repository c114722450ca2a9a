#include "bench/support/own_display.h"

#include <cstdio>
#include <cstdlib>

OwnDisplay::OwnDisplay() {
  if (std::getenv("DISPLAY") != nullptr) {
    ready_ = true;
    return;
  }
  server_ = startXvfb();
  if (server_.display.empty()) {
    std::fprintf(stderr, "could not start Xvfb\n");
    return;
  }
  setenv("DISPLAY", server_.display.c_str(), 1);
  ready_ = true;
}

OwnDisplay::~OwnDisplay() {
  if (server_.pid > 0) {
    stopXvfb(server_);
    unsetenv("DISPLAY");
  }
}
