#include "app/glfw_platform.h"

WindowPlatform windowPlatformFor(const char *waylandDisplay) {
  // An empty name names no display: the client library would look for a
  // socket with no name.
  if (waylandDisplay == nullptr || waylandDisplay[0] == '\0') {
    return WindowPlatform::kX11;
  }
  return WindowPlatform::kAny;
}
