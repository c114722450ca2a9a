// The real program started the way users' machines and launchers start
// it: shader files that are a pipe, a device, a file that keeps growing or
// one far larger than any shader, standard output or error closed or read
// by a reader that goes away, an X display on which a window manager was
// killed, and a server that resets when its last client leaves. In each
// the program must neither hang nor die of a signal; here it starts
// normally every time, and Q ends the run with status 0.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "render/shader.h"
#include "tests/support/frames.h"
#include "tests/support/loader_lines.h"
#include "tests/support/process.h"
#include "tests/support/runner.h"
#include "tests/support/x11.h"
#include "tests/support/xvfb.h"

namespace {

constexpr bool kSanitized = QUILLAN_SANITIZED;

// What stands in place of the vertex shader file.
enum class VertexFile {
  kShipped,     // the program's own
  kPipe,        // a named pipe that nobody writes to
  kUrandom,     // a link to /dev/urandom
  kGrowing,     // the program's own and a long comment, growing once it is being read
  kManyErrors,  // a vertex shader whose compile log is over 8 KiB
  kSparse4GiB,  // a sparse file of 4 GiB: no disk, but far more than any shader
};

struct LaunchCase {
  const char* name;
  VertexFile vertex;
  // What the shell does to the program's descriptors as it becomes the
  // program ("" for nothing): `>&-` closes standard output.
  const char* redirect;
  // A reader of standard output that goes away ("" for none): `true` at
  // once, `head -c 10` after ten bytes.
  const char* reader;
  bool memoryLimited;    // a regression that reads without end must not take the machine's memory
  bool cacheUnmakeable;  // Mesa's shader cache folder cannot be made: Mesa warns on standard error
  bool staleWindowManagerCheck;
  std::optional<std::string> out;  // nothing when standard output is closed
  std::string err;
};

void PrintTo(const LaunchCase& c, std::ostream* out) { *out << c.name; }

const std::string kStaleCheckLine =
    "The window manager that set _NET_SUPPORTING_WM_CHECK on the root window has ended; its "
    "stale check is removed.\n";

const LaunchCase kCases[] = {
    {"vertex_file_is_a_pipe", VertexFile::kPipe, "", "", false, false, false,
     cannotOpenLine(kVertexShaderFile), ""},
    {"vertex_file_links_to_dev_urandom", VertexFile::kUrandom, "", "", true, false, false,
     cannotOpenLine(kVertexShaderFile), ""},
    {"vertex_file_grows_while_read", VertexFile::kGrowing, "", "", true, false, false,
     normalLoaderLines(), ""},
    // Refused by its size before anything is read or allocated for it.
    {"vertex_file_is_a_sparse_4_gib", VertexFile::kSparse4GiB, "", "", true, false, false,
     cannotOpenLine(kVertexShaderFile), ""},
    {"stdout_closed_with_a_long_compile_log", VertexFile::kManyErrors, " >&-", "", false, false,
     false, std::nullopt, ""},
    {"stderr_closed", VertexFile::kShipped, " 2>&-", "", false, true, false, normalLoaderLines(),
     ""},
    // The lines written after the reader went are lost; the window and the
    // status are not.
    {"stdout_read_by_a_reader_gone_at_once", VertexFile::kShipped, "", "true", false, false, false,
     "", ""},
    {"stdout_read_by_a_reader_gone_during_the_compile_log", VertexFile::kManyErrors, "",
     "head -c 10", false, false, false, std::string("Compiling "), ""},
    {"stale_window_manager_check", VertexFile::kShipped, "", "", false, false, true,
     normalLoaderLines(), kStaleCheckLine},
};

std::string shipped(const std::string& file) {
  return readFile(std::string(QUILLAN_SOURCE_DIR) + "/" + file);
}

std::string manyErrors() {
  std::string source =
      "#version 330 core\n"
      "layout(location = 0) in vec3 position;\n"
      "uniform mat4 MVP;\n"
      "void main() {\n"
      "  gl_Position = MVP * vec4(position, 1.0);\n";
  for (int i = 0; i < 200; ++i) {
    source += "  gl_Position.x += undeclared_" + std::to_string(i) + ";\n";
  }
  return source + "}\n";
}

// Whether process `pid` has `path` open and has read from it.
bool beingRead(pid_t pid, const std::string& path) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(proc + "/fd", error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable) != path) {
      continue;
    }
    const std::string info = readFile(proc + "/fdinfo/" + entry.path().filename().string());
    return info.rfind("pos:", 0) == 0 && std::atoll(info.c_str() + 4) > 0;
  }
  return false;
}

// Another program appending to the file far faster than anyone can read
// it: once the process whose id is in `pidFile` has begun to read `path`,
// the file grows by 1 GiB of zeros a millisecond, up to 1 TiB (a sparse
// file: no disk is written). Reading begins only after opening, so the
// size at opening is the file's own.
void growOnceRead(const std::string& path, const std::string& pidFile,
                  const std::atomic<bool>& stop) {
  pid_t pid = 0;
  while (!stop && (pid = std::atoi(readFile(pidFile).c_str())) == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  while (!stop && !beingRead(pid, path)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat info {};
  ASSERT_EQ(fstat(fd, &info), 0);
  constexpr off_t kStep = off_t{1} << 30;  // bytes
  for (off_t size = info.st_size + kStep; !stop && size < (off_t{1} << 40); size += kStep) {
    ASSERT_EQ(ftruncate(fd, size), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  close(fd);
}

class LaunchConditions : public ::testing::TestWithParam<LaunchCase> {
 protected:
  void TearDown() override {
    if (xvfb_.pid > 0) {
      setenv("DISPLAY", savedDisplay_.c_str(), 1);
      stopXvfb(xvfb_);
    }
  }
  // A display of the case's own, which the program and the keys go to.
  std::string ownDisplay() {
    savedDisplay_ = std::getenv("DISPLAY");
    xvfb_ = startXvfb();
    setenv("DISPLAY", xvfb_.display.c_str(), 1);
    return xvfb_.display;
  }

  XvfbServer xvfb_;
  std::string savedDisplay_;
};

TEST_P(LaunchConditions, NoHangNoSignalAndQEndsTheRun) {
  const LaunchCase& c = GetParam();
  const std::string folder = makeTempDir();
  const std::string shaders = folder + "/Shaders";
  const std::string vertex = folder + "/" + kVertexShaderFile;
  const std::string pidFile = folder + "/pid";
  std::filesystem::create_directory(shaders);
  writeFile(folder + "/" + kFragmentShaderFile, shipped(kFragmentShaderFile));
  switch (c.vertex) {
    case VertexFile::kShipped:
      writeFile(vertex, shipped(kVertexShaderFile));
      break;
    case VertexFile::kPipe:
      ASSERT_EQ(mkfifo(vertex.c_str(), 0644), 0);
      break;
    case VertexFile::kUrandom:
      std::filesystem::create_symlink("/dev/urandom", vertex);
      break;
    case VertexFile::kGrowing: {
      // As long as a shader file may be, so that reading it takes as long
      // as it can: the growth can come while the program is still at it.
      const std::string program = shipped(kVertexShaderFile);
      writeFile(vertex,
                program + "//" + std::string(kMaxShaderFileBytes - program.size() - 3, ' ') + "\n");
      break;
    }
    case VertexFile::kSparse4GiB:
      writeFile(vertex, shipped(kVertexShaderFile));
      ASSERT_EQ(truncate(vertex.c_str(), off_t{4} << 30), 0);
      break;
    case VertexFile::kManyErrors:
      writeFile(vertex, manyErrors());
      break;
  }

  LaunchPlan plan;
  plan.cwd = folder;
  plan.windowSeconds = 60;
  // The shell notes its process id, which the program keeps, and becomes
  // the program; or, with a reader, runs it into the reader and ends with
  // the program's own status.
  std::string shell = "echo $$ >" + pidFile + " && exec \"$0\"" + c.redirect;
  if (c.reader[0] != '\0') {
    shell = "\"$0\" | " + std::string(c.reader) + "; exit \"${PIPESTATUS[0]}\"";
  }
  if (c.memoryLimited) {
    // Two raster threads keep the program's address space well under the
    // limit on any machine. AddressSanitizer reserves terabytes of address
    // space, so a sanitized program gets its resident-memory limit instead.
    plan.env["LP_NUM_THREADS"] = "2";
    if (kSanitized) {
      const char* asan = std::getenv("ASAN_OPTIONS");
      plan.env["ASAN_OPTIONS"] =
          std::string(asan != nullptr ? asan : "") + ":hard_rss_limit_mb=2048";
    } else {
      shell = "ulimit -v 2097152 && " + shell;  // KiB
    }
  }
  if (c.cacheUnmakeable) {
    // A folder under a regular file, which no one can make.
    writeFile(folder + "/not-a-folder", "");
    plan.env["MESA_SHADER_CACHE_DIR"] = folder + "/not-a-folder/cache";
  } else {
    plan.env["MESA_SHADER_CACHE_DISABLE"] = "true";
  }
  plan.command = {"/bin/bash", "-c", shell, QUILLAN_BINARY};
  // The frame counter's file, opened as the program loads, would take a
  // closed stream's number itself.
  plan.countFrames = c.redirect[0] == '\0';

  std::string display;
  if (c.staleWindowManagerCheck) {
    display = ownDisplay();
    ASSERT_FALSE(display.empty()) << "could not start Xvfb";
    leaveStaleWindowManagerCheck(display);
    ASSERT_TRUE(rootHasWindowManagerCheck(display));
  }

  std::atomic<bool> stop{false};
  std::thread grower;
  if (c.vertex == VertexFile::kGrowing) {
    grower = std::thread(growOnceRead, vertex, pidFile, std::cref(stop));
  }
  std::optional<int> status;
  std::string out;
  std::string err;
  {
    ProgramRun run(plan);
    status = run.endWith("q", 30.0);
    out = run.out();
    err = run.err();
  }
  stop = true;
  if (grower.joinable()) {
    grower.join();
  }

  EXPECT_EQ(status, std::optional<int>(0)) << "out: " << out << "\nerr: " << err;
  if (c.out) {
    EXPECT_EQ(out, *c.out);
  }
  EXPECT_EQ(err, c.err);
  if (c.staleWindowManagerCheck) {
    EXPECT_FALSE(rootHasWindowManagerCheck(display))
        << "the stale check is still on the root window";
  }
}

INSTANTIATE_TEST_SUITE_P(Program, LaunchConditions, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A start on a server that resets when its last client leaves, as xvfb-run
// and an xinit session start one, with the program its only client. A
// connection the program opened and closed before the window library made
// its own would reset the server under the library, which then fails to
// open the display. The test connects only once the program draws, so the
// program alone decides whether its start holds. Whatever a failed check
// leaves is ended on the way out: the program's group, then the server.
struct StartOnAResettingServer {
  XvfbServer server = startXvfb({}, WhenEmpty::kReset);
  FrameCount count = newFrameCount();
  Child child;

  StartOnAResettingServer() {
    if (!server.display.empty()) {
      child = startChild(
          {QUILLAN_BINARY}, QUILLAN_SOURCE_DIR,
          count.environment({{"DISPLAY", server.display}, {"MESA_SHADER_CACHE_DISABLE", "true"}}));
    }
  }
  ~StartOnAResettingServer() {
    if (child.pid > 0 && stillRunning(child)) {
      kill(-child.pid, SIGKILL);
      waitChild(child, 10);
    }
    stopXvfb(server);
  }
};

// How many sockets process `pid` has open.
int socketsOf(pid_t pid) {
  int sockets = 0;
  std::error_code error;
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  for (const auto& entry : std::filesystem::directory_iterator(fds, error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable).string().rfind("socket:", 0) == 0) {
      ++sockets;
    }
  }
  return sockets;
}

// About half of such starts failed when the check for a stale window
// manager closed its own connection before the library connected: twenty
// in a row, each on a fresh server, leave that no room.
TEST(ServerThatResets, TwentyStartsAsItsOnlyClientEachDrawAndEndWithQ) {
  const std::string savedDisplay = std::getenv("DISPLAY");
  for (int start = 1; start <= 20; ++start) {
    StartOnAResettingServer run;
    ASSERT_FALSE(run.server.display.empty()) << "could not start Xvfb";
    // Bounded by the frames, and over as soon as the program ends.
    ASSERT_TRUE(
        waitUntil([&] { return run.count.frames() >= 3 || !stillRunning(run.child); }, 120, 20));
    ASSERT_GE(run.count.frames(), 3)
        << "start " << start << ": the program ended before drawing, status "
        << waitChild(run.child, 10).value_or(-1) << "\nerr: " << readFile(run.child.errPath);
    // Once it draws, the check's connection is closed: the window library's
    // is the one socket the program holds.
    EXPECT_EQ(socketsOf(run.child.pid), 1) << "start " << start;
    setenv("DISPLAY", run.server.display.c_str(), 1);
    const unsigned long window = waitForWindowOf(run.child, "Quillan", 60);
    if (window != 0) {
      pressKey(window, "q");
    }
    setenv("DISPLAY", savedDisplay.c_str(), 1);
    ASSERT_NE(window, 0ul) << "start " << start;
    ASSERT_EQ(waitChild(run.child, 20), std::optional<int>(0)) << "start " << start;
    EXPECT_EQ(readFile(run.child.errPath), "") << "start " << start;
    EXPECT_EQ(readFile(run.child.outPath), normalLoaderLines()) << "start " << start;
  }
}

}  // namespace
