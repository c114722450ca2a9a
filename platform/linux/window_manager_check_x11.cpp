#include "app/window_manager_check.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace {

// The check's connection, open from the check until the window library has
// connected (see the header), or null.
Display* checkConnection = nullptr;

// Errors are expected here (the named window may be gone) and are not
// Xlib's default handler's business, which would end the program.
int ignoreError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// The window that `window`'s _NET_SUPPORTING_WM_CHECK names, or None when
// it has none or `window` does not exist.
Window checkedWindow(Display* display, Window window, Atom check) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  Window named = None;
  if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &remaining, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1) {
    named = *reinterpret_cast<Window*>(data);
  }
  if (data != nullptr) {
    XFree(data);
  }
  return named;
}

}  // namespace

void clearStaleWindowManagerCheck() {
  Display* const display = XOpenDisplay(nullptr);
  checkConnection = display;
  if (display == nullptr) {
    return;  // the window library says what is wrong with the display
  }
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check != None) {
    // Held so that no manager starting now sets its check between the look
    // and the removal.
    XGrabServer(display);
    const Window root = DefaultRootWindow(display);
    const Window named = checkedWindow(display, root, check);
    if (named != None) {
      XErrorHandler previous = XSetErrorHandler(ignoreError);
      const bool stale = checkedWindow(display, named, check) == None;
      XSync(display, False);
      XSetErrorHandler(previous);
      if (stale) {
        XDeleteProperty(display, root, check);
        std::fprintf(stderr,
                     "The window manager that set _NET_SUPPORTING_WM_CHECK on the root window "
                     "has ended; its stale check is removed.\n");
      }
    }
    XUngrabServer(display);
    XFlush(display);  // the server is not left grabbed while the connection waits
  }
}

void closeWindowManagerCheck() {
  if (checkConnection != nullptr) {
    XCloseDisplay(checkConnection);
    checkConnection = nullptr;
  }
}
