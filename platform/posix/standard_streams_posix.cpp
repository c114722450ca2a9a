#include "app/standard_streams.h"

#include <fcntl.h>
#include <signal.h>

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

// A pipe whose reader has gone raises SIGPIPE at the next write, which
// would end the program with status 141; ignored, the write fails with
// EPIPE and is dropped. No child is ever started, so none inherits it.
void ignoreVanishedReaders() { signal(SIGPIPE, SIG_IGN); }
