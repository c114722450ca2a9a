#pragma once

// The windowing platform asked of a window library that has more than one
// built in (GLFW 3.4 on Linux has X11 and Wayland).
enum class WindowPlatform {
  kX11,  // asked for outright
  kAny,  // the library's own pick, which tries Wayland first
};

// X11 unless a Wayland display is named (`waylandDisplay` is the value of
// WAYLAND_DISPLAY, or null when it is unset). Without a name, a Wayland
// attempt would only add the Wayland client library's complaints to
// standard error and change the library's "no display" message.
WindowPlatform windowPlatformFor(const char *waylandDisplay);

// Asks the window library for the platform windowPlatformFor picks from the
// environment. Called before glfwInit. Each window library has its own
// answer, as platform/.../glfw_platform_<library>.cpp.
void chooseWindowPlatform();

// Whether the window system's connection was lost: a Wayland compositor
// that went away, after which the window library only asks the window to
// close. Asks the compositor once more. Each window library has its own
// answer, beside chooseWindowPlatform.
bool windowSystemLost();

// Whether the connection has already recorded its loss (a Wayland read that
// failed), asking the compositor nothing: cheap enough for every frame.
// Polling the events of such a connection can spin for ever in the window
// library (events that were queued before the failure are never
// dispatched, and it waits for them to be), so the frame loop asks this
// first.
bool windowSystemFailed();
