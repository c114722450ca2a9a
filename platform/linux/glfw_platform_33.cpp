#include "app/glfw_platform.h"

#include <dlfcn.h>

#include "app/wayland_connection.h"

// GLFW 3.3 on Linux has one platform built in: X11 in Debian's libglfw3,
// Wayland in libglfw3-wayland, which takes its place without a rebuild.
void chooseWindowPlatform() {}

namespace {

// The Wayland display, or null in the X11 build. Only the Wayland build has
// glfwGetWaylandDisplay, so it is looked up (once), not linked.
wl_display* waylandDisplay() {
  using GetDisplay = wl_display* (*)();
  static const auto getDisplay =
      reinterpret_cast<GetDisplay>(dlsym(RTLD_DEFAULT, "glfwGetWaylandDisplay"));
  return getDisplay == nullptr ? nullptr : getDisplay();
}

}  // namespace

bool windowSystemLost() { return waylandConnectionLost(waylandDisplay()); }

bool windowSystemFailed() { return waylandConnectionInError(waylandDisplay()); }
