#pragma once

struct GLFWwindow;

// What the program asks its window: a key's name on the current layout, the
// cursor and the framebuffer's size. The desktop asks the window library;
// the web page answers from the browser (platform/web/window_queries_web.cpp).

// The name of a key on the current keyboard layout, as lower-case text, or
// null when it has none.
const char* keyNameOnLayout(int key, int scancode);

// The cursor in the window's coordinates (pixels from its top-left corner,
// unclamped: outside the window too).
void cursorInWindow(GLFWwindow* window, double* x, double* y);

// The size of the framebuffer the window shows, in pixels.
void framebufferSize(GLFWwindow* window, int* width, int* height);
