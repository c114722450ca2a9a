/*
 * Checks that windowPlatformFor chooses the window platform from the WAYLAND_DISPLAY text alone:
 * null or empty text gives kX11, while a display name or a full socket path gives kAny.
 */
#include "app/glfw_platform.h"

#include <gtest/gtest.h>

namespace {

struct PlatformCase {
  const char *waylandDisplay;  // null: unset
  WindowPlatform platform;
};

const PlatformCase kCases[] = {
    {nullptr, WindowPlatform::kX11},
    {"", WindowPlatform::kX11},
    {"wayland-0", WindowPlatform::kAny},
    {"wayland-1", WindowPlatform::kAny},
    {"/run/user/1000/wayland-0", WindowPlatform::kAny},
};

TEST(WindowPlatform, X11UnlessAWaylandDisplayIsNamed) {
  for (const PlatformCase &c : kCases) {
    EXPECT_EQ(windowPlatformFor(c.waylandDisplay), c.platform)
        << "WAYLAND_DISPLAY " << (c.waylandDisplay != nullptr ? c.waylandDisplay : "unset");
  }
}

}  // namespace
