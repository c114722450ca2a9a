#pragma once

// Removes a window manager's check that outlived its manager: the root
// window's _NET_SUPPORTING_WM_CHECK naming a window that is gone, or one
// that carries no such check of its own. A manager that is killed or
// crashes leaves it behind, and the window library then fails an
// assertion when it opens a window. Says so on standard error when it
// removes one. Called before glfwInit. Only an X display has one
// (platform/linux/window_manager_check_x11.cpp); elsewhere it does nothing
// (platform/common/window_manager_check_none.cpp).
//
// The check's connection to the display stays open until
// closeWindowManagerCheck, called once glfwInit has made the window
// library's own: a server started without -noreset (xvfb-run, an xinit
// session) resets when its last client leaves, and a library connecting
// during that reset fails to open the display.
void clearStaleWindowManagerCheck();
void closeWindowManagerCheck();
