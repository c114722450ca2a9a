// Reading a shader file on Linux: what the path names is looked at before
// anything is opened, and a file gives the bytes it holds, however many its
// size promised.

#include "render/regular_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "render/shader.h"
#include "tests/support/process.h"

namespace {

// An inotify watch for opens of one path. The kernel queues the event
// inside open itself, so once a call has returned, its opens are there to
// read: no wait is needed to see them, nor to see that none came.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& path)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
        watch_(fd_ < 0 ? -1 : inotify_add_watch(fd_, path.c_str(), IN_OPEN)) {}
  ~OpenWatch() {
    if (fd_ >= 0) {
      close(fd_);
    }
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool watching() const { return watch_ >= 0; }

  // The opens since the last call.
  int opens() {
    int count = 0;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      if (got <= 0) {
        return errno == EAGAIN ? count : -1;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        count += (event->mask & IN_OPEN) != 0;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_;
  int watch_;
};

// A named pipe with no writer, and a terminal of this process's own (the
// far end of a pseudo-terminal, which no other process opens): a shader
// path that names either is refused before it is opened, since opening some
// devices does something by itself.
TEST(RegularFile, APipeOrADeviceIsRefusedWithoutBeingOpened) {
  const std::string pipe = makeTempDir() + "/VertexShader.vertexshader";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(grantpt(terminal), 0);
  ASSERT_EQ(unlockpt(terminal), 0);
  const char* device = ptsname(terminal);
  ASSERT_NE(device, nullptr);

  for (const std::string& path : {pipe, std::string(device)}) {
    OpenWatch watch(path);
    ASSERT_TRUE(watch.watching()) << path;
    EXPECT_EQ(readRegularFile(path.c_str(), kMaxShaderFileBytes), std::nullopt) << path;
    EXPECT_EQ(watch.opens(), 0) << path << " was opened";
    // The watch does see an open of it.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    close(fd);
    EXPECT_EQ(watch.opens(), 1) << path << ": the watch missed an open";
  }
  close(terminal);
}

// A file that holds fewer bytes than its size said when it was opened, as
// a file cut short while it is read does: only the bytes it holds come
// back, with nothing after them, the same as for a file that short all
// along. The kernel's attribute files are such files every time (each says
// it has a page), where a file cut by another process would be cut at
// another moment in each run.
TEST(RegularFile, AFileThatHoldsLessThanItsSizeGivesWhatItHolds) {
  const char* path = "/sys/devices/system/cpu/online";
  struct stat info {};
  ASSERT_EQ(stat(path, &info), 0) << path;
  ASSERT_TRUE(S_ISREG(info.st_mode)) << path;
  std::ifstream file(path, std::ios::binary);
  const std::string held((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(held.empty()) << path;
  ASSERT_GT(static_cast<size_t>(info.st_size), held.size()) << path << " holds its size";

  const std::optional<std::string> bytes = readRegularFile(path, kMaxShaderFileBytes);
  ASSERT_TRUE(bytes.has_value()) << path;
  EXPECT_EQ(bytes->find('\0'), std::string::npos) << "NUL bytes after what it holds";
  EXPECT_EQ(*bytes, held);
}

}  // namespace
