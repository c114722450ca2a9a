#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// An Xvfb server of our own, on a display number it picks itself.
struct XvfbServer {
  pid_t pid = -1;
  std::string display;  // ":N"
};

// How a server treats its last client leaving.
enum class WhenEmpty {
  kKeepGoing,  // -noreset: the tests' own short-lived xdotool calls cannot make it reset
  kReset,      // as xvfb-run and xinit start one: a client connecting during the reset fails
};

// Starts Xvfb with a 1280x1024 screen and the extra arguments given, and
// waits until it accepts clients (without connecting to it). The display
// is empty if it did not start.
XvfbServer startXvfb(const std::vector<std::string>& extraArgs = {},
                     WhenEmpty whenEmpty = WhenEmpty::kKeepGoing);

// Stops it by its process id.
void stopXvfb(XvfbServer& server);

// The display DISPLAY names, or else a new Xvfb server that DISPLAY is then
// pointed at (its pid set, for stopXvfb). The display is empty if none
// could be had.
XvfbServer ensureDisplay();
