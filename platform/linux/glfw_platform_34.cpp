#include "app/glfw_platform.h"

#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_WAYLAND
#define GLFW_NATIVE_INCLUDE_NONE  // the one Wayland type used is only named
#include <GLFW/glfw3native.h>

#include <cstdlib>

#include "app/wayland_connection.h"

// GLFW 3.4 has X11 and Wayland in one library and tries Wayland first.
void chooseWindowPlatform() {
  const WindowPlatform platform = windowPlatformFor(std::getenv("WAYLAND_DISPLAY"));
  glfwInitHint(GLFW_PLATFORM,
               platform == WindowPlatform::kX11 ? GLFW_PLATFORM_X11 : GLFW_ANY_PLATFORM);
}

// Asked of the Wayland display only on Wayland: elsewhere the library
// reports asking it as an error.
bool windowSystemLost() {
  return glfwGetPlatform() == GLFW_PLATFORM_WAYLAND &&
         waylandConnectionLost(glfwGetWaylandDisplay());
}

bool windowSystemFailed() {
  return glfwGetPlatform() == GLFW_PLATFORM_WAYLAND &&
         waylandConnectionInError(glfwGetWaylandDisplay());
}
