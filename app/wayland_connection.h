#pragma once

// What the Wayland client library knows of its connection. Linux only
// (platform/linux/wayland_connection_linux.cpp).

struct wl_display;

// Whether a Wayland client's connection is lost (the compositor went away,
// say): an error the client library has recorded, or one that a round trip
// to the compositor finds. False when the client library is not loaded.
bool waylandConnectionLost(wl_display* display);

// Whether the client library has recorded an error on the connection, at
// its last read: asks the compositor nothing, so it costs next to nothing
// and can be asked every frame. False when the client library is not
// loaded.
bool waylandConnectionInError(wl_display* display);
