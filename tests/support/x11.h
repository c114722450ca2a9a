#pragma once

#include <optional>
#include <string>

#include "tests/support/process.h"

// Driving a real window on the test display from outside its program.
//
// Windows are looked up by xdotool, whose search dies of BadWindow when any
// window vanishes in the middle of it (Debian's xdotool 3.20160805), as
// Wine's windows do all through its start-up. A search that fails so is
// made again, every 100 ms, until the wait's own bound.

// The id of the first mapped window named exactly `name`, waiting up to
// timeoutSeconds for it to appear; 0 if none did.
unsigned long waitForWindow(const std::string& name, double timeoutSeconds);

// The same, the wait ending early, with 0, when `program` ends first.
unsigned long waitForWindowOf(const Child& program, const std::string& name, double timeoutSeconds);

// Whether a window named exactly `name` is mapped now; nullopt if no search
// could finish in timeoutSeconds.
std::optional<bool> windowShown(const std::string& name, double timeoutSeconds = 30);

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
