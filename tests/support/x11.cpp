/*
 * Finds windows and sends them input by running xdotool, and talks to the X server directly for
 * close requests and window manager properties. Both kinds of lookup go through searchUntil, which
 * repeats searchOnce and lets a callback decide when an answer is good enough. The functions that
 * use Xlib open their own connection and close it again, so no display handle is shared between
 * calls.
 */
#include "tests/support/x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>

namespace {

std::string id(unsigned long windowId) { return std::to_string(windowId); }

constexpr int kSearchPollMs = 100;

// One search: the ids of the mapped windows named exactly `name` (none, an
// empty text), or nullopt when the search itself failed. xdotool ends with
// status 1 both when no window matches and when an X error ends it; only
// the first says nothing on standard error.
std::optional<std::string> searchOnce(const std::string& name, double timeoutSeconds) {
  // xdotool takes the name as a regular expression. The anchors rule out longer titles, but
  // characters such as "." or "(" in `name` keep their special meaning.
  const CommandResult found = runCommand(
      {"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"}, timeoutSeconds);
  // A search that runs out of time has status -1 and so counts as failed, not as "no window".
  if (found.status == 0 || (found.status == 1 && found.err.empty())) {
    return found.out;
  }
  return std::nullopt;
}

// Searches until a search finishes and `settled` takes its answer, or until
// timeoutSeconds have passed. Each search is bounded by the time left.
void searchUntil(const std::string& name, double timeoutSeconds,
                 const std::function<bool(const std::optional<std::string>&)>& settled) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  waitUntil(
      [&] {
        const double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        // A search gets at least 1 s, so the last one can run past the deadline, and at most 30 s,
        // so a hung one does not use up a long wait. With 120 s left the bound is 30, with 0.2 s
        // left it is 1.
        return settled(searchOnce(name, std::clamp(left, 1.0, 30.0)));
      },
      timeoutSeconds, kSearchPollMs);
}

unsigned long waitForWindowWhile(const std::string& name, double timeoutSeconds,
                                 const Child* program) {
  unsigned long window = 0;
  searchUntil(name, timeoutSeconds, [&](const std::optional<std::string>& found) {
    if (found && !found->empty()) {
      // xdotool prints one id per line and strtoul stops at the line break, so this takes the
      // first.
      window = std::strtoul(found->c_str(), nullptr, 10);
      return true;
    }
    // Reached after an empty answer and after a failed search alike. Returning true for an ended
    // program stops the wait with `window` still 0.
    return program != nullptr && !stillRunning(*program);
  });
  return window;
}

}  // namespace

unsigned long waitForWindow(const std::string& name, double timeoutSeconds) {
  return waitForWindowWhile(name, timeoutSeconds, nullptr);
}

unsigned long waitForWindowOf(const Child& program, const std::string& name,
                              double timeoutSeconds) {
  return waitForWindowWhile(name, timeoutSeconds, &program);
}

std::optional<bool> windowShown(const std::string& name, double timeoutSeconds) {
  std::optional<bool> shown;
  searchUntil(name, timeoutSeconds, [&](const std::optional<std::string>& found) {
    if (found) {
      // Here an empty answer settles the search too, as false; only a failed search is repeated.
      shown = !found->empty();
    }
    return shown.has_value();
  });
  return shown;
}

void pressKey(unsigned long windowId, const std::string& key) {
  // --sync holds back the key until the window has the focus; without it the key could go to the
  // window focused before.
  runCommand({"xdotool", "windowfocus", "--sync", id(windowId), "key", key});
}

void holdKey(unsigned long windowId, const std::string& key, double seconds) {
  // One xdotool process does the whole chain, so the hold has to fit within runCommand's default
  // 30 s, or it is killed before keyup.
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
  // Format 32 means the data is read as the longs in data.l.
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the X server sends the event to the client that created the window.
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
  // Xlib expects format 32 property data as an array of longs, which matches the size of a Window,
  // so the id can be passed by its address.
  const auto* value = reinterpret_cast<const unsigned char*>(&check);
  XChangeProperty(x, check, name, XA_WINDOW, 32, PropModeReplace, value, 1);
  XChangeProperty(x, root, name, XA_WINDOW, 32, PropModeReplace, value, 1);
  // Closing the connection destroys the check window, while the property on the root window stays
  // and now names a window that is gone.
  XCloseDisplay(x);
}

bool rootHasWindowManagerCheck(const std::string& display) {
  Display* x = XOpenDisplay(display.c_str());
  if (x == nullptr) {
    return false;
  }
  const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
  int count = 0;
  // A root window without properties gives a null list and a count of 0, so the loop is skipped
  // and the result is false.
  Atom* names = XListProperties(x, DefaultRootWindow(x), &count);
  bool found = false;
  for (int i = 0; i < count; ++i) {
    found = found || names[i] == check;
  }
  if (names != nullptr) {
    XFree(names);
  }
  XCloseDisplay(x);
  return found;
}
