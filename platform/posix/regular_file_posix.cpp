#include "render/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Up to `size` bytes from `fd`, fewer if the file ends sooner (it shrank),
// or nothing on a read error.
std::optional<std::string> readUpTo(int fd, size_t size) {
  std::string bytes(size, '\0');
  size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, bytes.data() + done, size - done);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace

std::optional<std::string> readRegularFile(const char* path, size_t maxBytes) {
  // A device or a pipe is never even opened: opening some devices does
  // something of its own.
  struct stat info {};
  if (stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  // Non-blocking, in case the path was swapped for a pipe since: opening a
  // pipe that nobody writes to would otherwise wait for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    return std::nullopt;
  }
  std::optional<std::string> bytes;
  // The size is checked before anything is allocated for it.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
      static_cast<unsigned long long>(info.st_size) <= maxBytes) {
    bytes = readUpTo(fd, static_cast<size_t>(info.st_size));
  }
  close(fd);
  return bytes;
}
