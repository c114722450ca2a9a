#include "app/glfw_platform.h"

// GLFW on Windows and the browser's GLFW each have one platform built in:
// there is nothing to choose.
void chooseWindowPlatform() {}

// Neither has a connection that goes away under a running window.
bool windowSystemLost() { return false; }

bool windowSystemFailed() { return false; }
