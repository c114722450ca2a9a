#include "app/standard_streams.h"

#include <fcntl.h>

#include <cerrno>

void openClosedStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      // A new descriptor takes the lowest free number: this one, since the
      // ones below it are open by now. Without a null device it stays
      // closed; there is nothing better to put there.
      open("/dev/null", O_RDWR);
    }
  }
}
