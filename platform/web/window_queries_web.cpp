#include "app/window_queries.h"

#include <emscripten.h>

#include "app/graphics.h"
#include "app/keyboard.h"

// The browser's GLFW has no key names (it throws), listens for the mouse
// over the canvas only and reports the window's size as its framebuffer's.
// The page (web/shell.html) knows better: it tracks the pointer over the
// whole document and sizes the canvas's drawing buffer itself.

// The browser's key codes already follow the layout: the key marked C on
// any layout arrives as C. No name can add to that.
const char* keyNameOnLayout(int /*key*/, int /*scancode*/) { return nullptr; }

// The page's pointer in the window's coordinates (Module.cursorInWindow),
// asked once for both: each asking reads the canvas's place on the page.
EM_JS(void, pageCursor, (double* x, double* y), {
  var cursor = Module.cursorInWindow();
  HEAPF64[x >> 3] = cursor.x;
  HEAPF64[y >> 3] = cursor.y;
});

void cursorInWindow(GLFWwindow* /*window*/, double* x, double* y) { pageCursor(x, y); }

// The canvas's drawing buffer, from the page's canvas itself rather than a
// look-up by its selector at every frame.
EM_JS(void, pageCanvasSize, (int* width, int* height), {
  HEAP32[width >> 2] = Module.canvas.width;
  HEAP32[height >> 2] = Module.canvas.height;
});

void framebufferSize(GLFWwindow* /*window*/, int* width, int* height) {
  pageCanvasSize(width, height);
}

// The page's buttons: a press of the key they stand for (C, V or Q), as if
// it came from the keyboard.
extern "C" EMSCRIPTEN_KEEPALIVE void pressKeyFromPage(int key) {
  keyCallback(window, key, 0, kActionPress, 0);
}
