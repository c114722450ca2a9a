#pragma once

struct wl_display;

// Whether a Wayland client's connection has failed (the compositor went
// away, say), as the client library records it. False when the client
// library is not loaded. Linux only (app/wayland_connection_linux.cpp).
bool waylandConnectionFailed(wl_display* display);
