// Makes and destroys windows on the display without end, as Wine does all
// through its start-up, so that a window search meets windows that vanish
// in the middle of it: a new one every 3 ms, the oldest of the eight alive
// destroyed for it. That many make about half of xdotool's searches here
// die of BadWindow, and leave the other half to finish. After AFTER of them
// it maps one window named NAME, which stays, and goes on with the others
// until it is killed.
//   window_churn NAME AFTER
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

enum { kAlive = 8 };

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: window_churn NAME AFTER\n");
    return 2;
  }
  const long after = atol(argv[2]);
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "window_churn: no display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  Window alive[kAlive] = {0};
  for (long made = 0;; ++made) {
    const int slot = (int)(made % kAlive);
    if (alive[slot] != 0) {
      XDestroyWindow(display, alive[slot]);
    }
    alive[slot] = XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0);
    XStoreName(display, alive[slot], "churn");
    XMapWindow(display, alive[slot]);
    if (made == after) {
      const Window shown = XCreateSimpleWindow(display, root, 20, 20, 100, 100, 0, 0, 0);
      XStoreName(display, shown, argv[1]);
      XMapWindow(display, shown);
    }
    XSync(display, False);
    usleep(3000);  // us
  }
}
