#pragma once

#include <string>

// Driving a real window on the test display from outside its program.

// The id of the first mapped window named exactly `name`, waiting up to
// timeoutSeconds for it to appear; 0 if none did.
unsigned long waitForWindow(const std::string& name, double timeoutSeconds);

// Gives the window the keyboard focus and types one key (an X keysym name
// such as "q", "Escape" or "shift+c").
void pressKey(unsigned long windowId, const std::string& key);

// Holds a key down for the given time, then lets it go.
void holdKey(unsigned long windowId, const std::string& key, double seconds);

// Moves the pointer to a position relative to the window's top-left corner.
void movePointer(unsigned long windowId, int x, int y);

// Asks the window to close, as a window manager does for its close button
// (a WM_DELETE_WINDOW client message).
void requestClose(unsigned long windowId);

// What a window manager that was killed leaves on `display`: its check
// window named in the root window's _NET_SUPPORTING_WM_CHECK, and gone with
// the manager's connection.
void leaveStaleWindowManagerCheck(const std::string& display);

// Whether the root window of `display` has a _NET_SUPPORTING_WM_CHECK.
bool rootHasWindowManagerCheck(const std::string& display);
