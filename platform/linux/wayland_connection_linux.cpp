#include "app/wayland_connection.h"

#include <dlfcn.h>

namespace {

using GetError = int (*)(wl_display*);
using Roundtrip = int (*)(wl_display*);

// The client library as the window library loaded it (or linked it; this
// program does not link it itself), or null when it is not loaded.
void* loadedClientLibrary() { return dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD); }

}  // namespace

bool waylandConnectionLost(wl_display* display) {
  if (display == nullptr) {
    return false;
  }
  void* client = loadedClientLibrary();
  if (client == nullptr) {
    return false;
  }
  const auto getError = reinterpret_cast<GetError>(dlsym(client, "wl_display_get_error"));
  const auto roundtrip = reinterpret_cast<Roundtrip>(dlsym(client, "wl_display_roundtrip"));
  // A write that found the socket closed records no error; only a read
  // does, and a round trip reads. One more is cheap on a live connection.
  const bool lost = getError != nullptr && roundtrip != nullptr &&
                    (getError(display) != 0 || roundtrip(display) == -1);
  dlclose(client);
  return lost;
}

bool waylandConnectionInError(wl_display* display) {
  // Looked up at the first frame, long after the window library loaded the
  // client library, and kept: the handle holds it loaded to the end.
  static void* const client = loadedClientLibrary();
  static const auto getError =
      client == nullptr ? nullptr
                        : reinterpret_cast<GetError>(dlsym(client, "wl_display_get_error"));
  return display != nullptr && getError != nullptr && getError(display) != 0;
}
