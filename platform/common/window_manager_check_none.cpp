#include "app/window_manager_check.h"

// Windows and the browser have no X root window to carry the check.
void clearStaleWindowManagerCheck() {}
void closeWindowManagerCheck() {}
