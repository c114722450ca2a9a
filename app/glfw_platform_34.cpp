#include <GLFW/glfw3.h>

#include <cstdlib>

#include "app/glfw_platform.h"

// GLFW 3.4 has X11 and Wayland in one library and tries Wayland first.
void chooseWindowPlatform() {
  const WindowPlatform platform = windowPlatformFor(std::getenv("WAYLAND_DISPLAY"));
  glfwInitHint(GLFW_PLATFORM,
               platform == WindowPlatform::kX11 ? GLFW_PLATFORM_X11 : GLFW_ANY_PLATFORM);
}
