#pragma once

#include "tests/support/xvfb.h"

// For a test binary's main: when DISPLAY is not set, starts Xvfb, points
// DISPLAY at it and stops it when the tests are done.
void useTestDisplay();
