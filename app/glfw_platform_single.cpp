#include "app/glfw_platform.h"

// GLFW 3.3 on Linux, GLFW on Windows and the browser's GLFW each have one
// platform built in: there is nothing to choose.
void chooseWindowPlatform() {}
