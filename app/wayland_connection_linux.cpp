#include "app/wayland_connection.h"

#include <dlfcn.h>

bool waylandConnectionFailed(wl_display* display) {
  // The window library loads the client library, or links it; either way
  // it is asked as it is loaded, and this program does not link it itself.
  void* client = dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD);
  if (client == nullptr || display == nullptr) {
    return false;
  }
  using GetError = int (*)(wl_display*);
  using Roundtrip = int (*)(wl_display*);
  const auto getError = reinterpret_cast<GetError>(dlsym(client, "wl_display_get_error"));
  const auto roundtrip = reinterpret_cast<Roundtrip>(dlsym(client, "wl_display_roundtrip"));
  // A write that found the socket closed records no error; only a read
  // does, and a round trip reads. One more is cheap on a live connection.
  const bool failed = getError != nullptr && roundtrip != nullptr &&
                      (getError(display) != 0 || roundtrip(display) == -1);
  dlclose(client);
  return failed;
}
