#include "app/window_queries.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include "app/graphics.h"
#include "app/keyboard.h"

// The browser's GLFW has no key names (it throws), listens for the mouse
// over the canvas only and reports the window's size as its framebuffer's.
// The page (web/shell.html) knows better: it tracks the pointer over the
// whole document and sizes the canvas's drawing buffer itself.

// The browser's key codes already follow the layout: the key marked C on
// any layout arrives as C. No name can add to that.
const char* keyNameOnLayout(int /*key*/, int /*scancode*/) { return nullptr; }

// The page's pointer in the window's coordinates (Module.cursorInWindow).
EM_JS(double, pageCursorX, (), { return Module.cursorInWindow().x; });
EM_JS(double, pageCursorY, (), { return Module.cursorInWindow().y; });

void cursorInWindow(GLFWwindow* /*window*/, double* x, double* y) {
  *x = pageCursorX();
  *y = pageCursorY();
}

void framebufferSize(GLFWwindow* /*window*/, int* width, int* height) {
  emscripten_get_canvas_element_size("#canvas", width, height);
}

// The page's buttons: a press of the key they stand for (C, V or Q), as if
// it came from the keyboard.
extern "C" EMSCRIPTEN_KEEPALIVE void pressKeyFromPage(int key) {
  keyCallback(window, key, 0, kActionPress, 0);
}
