/*
 * Drives and inspects X windows from outside their program. Keyboard, pointer and search requests
 * run xdotool as a child process, while close requests and the window manager property use Xlib on
 * a connection opened and closed within the call. If that connection cannot be opened, the call
 * has no effect, and the property query answers false.
 */
#include "tests/support/x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdlib>

#include "tests/support/process.h"

namespace {
std::string id(unsigned long windowId) { return std::to_string(windowId); }
}  // namespace

unsigned long waitForWindow(const std::string& name, double timeoutSeconds) {
  // The name goes into a regular expression, so its special characters keep their meaning; the
  // anchors demand a full match.
  const CommandResult found = runCommand(
      {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + name + "$"}, timeoutSeconds);
  return found.status == 0 ? std::strtoul(found.out.c_str(), nullptr, 10) : 0;
}

void pressKey(unsigned long windowId, const std::string& key) {
  // Waiting for the focus first keeps the key from going to another window.
  runCommand({"xdotool", "windowfocus", "--sync", id(windowId), "key", key});
}

void holdKey(unsigned long windowId, const std::string& key, double seconds) {
  // The whole hold must fit within runCommand's default 30 seconds.
  runCommand({"xdotool", "windowfocus", "--sync", id(windowId), "keydown", key, "sleep",
              std::to_string(seconds), "keyup", key});
}

void movePointer(unsigned long windowId, int x, int y) {
  runCommand(
      {"xdotool", "mousemove", "--window", id(windowId), std::to_string(x), std::to_string(y)});
}

void requestClose(unsigned long windowId) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return;
  }
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = windowId;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers to the client that created the window.
  XSendEvent(display, windowId, False, NoEventMask, &event);
  XCloseDisplay(display);  // flushes the event
}

void leaveStaleWindowManagerCheck(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) {
    return;
  }
  const Window root = DefaultRootWindow(x);
  const Window check = XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom name = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  const auto* value = reinterpret_cast<const unsigned char*>(&check);
  XChangeProperty(x, check, name, XA_WINDOW, 32, PropModeReplace, value, 1);
  XChangeProperty(x, root, name, XA_WINDOW, 32, PropModeReplace, value, 1);
  // Closing destroys the check window but not the root's property, provided the server does not
  // reset when its last client leaves.
  XCloseDisplay(x);
}

bool rootHasWindowManagerCheck(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) {
    return false;
  }
  const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  int count = 0;
  Atom* names = XListProperties(x, DefaultRootWindow(x), &count);
  bool found = false;
  for (int i = 0; i < count; ++i) {
    // The property's presence is enough, so a stale one naming a dead window counts too.
    found = found || names[i] == check;
  }
  if (names != nullptr) {
    XFree(names);
  }
  XCloseDisplay(x);
  return found;
}
