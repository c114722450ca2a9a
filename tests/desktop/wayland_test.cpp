// The program as a native Wayland client, with no X display of its own: on
// a weston that shows its output in a window on an Xvfb of the test's own
// (weston's headless output has no seat, on which GLFW 3.4 fails). GLFW 3.3
// needs its Wayland build, unpacked beside the build tree (the machine's own
// library left alone); GLFW 3.4 has Wayland built in. The shell shows no
// panel: its clock's text leaves pixels as transparent as the cleared ones,
// and it redraws each minute.

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/loader_lines.h"
#include "tests/support/picture.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

namespace {

const std::string kBinary = QUILLAN_BINARY;
const std::string kSourceDir = QUILLAN_SOURCE_DIR;
const std::string kWaylandGlfw = WAYLAND_GLFW_DIR;  // the unpacked package, or "" for none

// The folder holding the Wayland build of libglfw.so.3, or "".
std::string waylandLibraryFolder() {
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(kWaylandGlfw, error)) {
    if (entry.path().filename() == "libglfw.so.3") {
      return entry.path().parent_path().string();
    }
  }
  return "";
}

// Standard error without the lines in which the EGL library and Mesa
// report, at start-up, which drivers they tried on the way to the one that
// serves: newer ones (weston 16, Mesa 26) try zink first and say so, and
// Mesa 26 ends each "libEGL warning:" with an empty line, which goes with
// it. The program's own lines (GLFW's descriptions, the loader's), any
// other empty line and the GL errors MESA_DEBUG reports are kept.
std::string otherThanDriverChoiceLines(const std::string& err) {
  std::string rest;
  bool afterWarning = false;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    std::string line = err.substr(at, end - at);
    std::string lower = line;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool warning = line.rfind("libEGL warning: ", 0) == 0;
    const bool driverChoice =
        warning || lower.find("zink") != std::string::npos || (afterWarning && line == "\n");
    if (!driverChoice) {
      rest += line;
    }
    afterWarning = warning;
    at = end;
  }
  return rest;
}

TEST(DriverChoiceLines, OnlyTheDriverTriesAndTheEmptyLineAfterAWarningGo) {
  const struct {
    std::string err, kept;
  } cases[] = {
      {"", ""},
      {"libEGL warning: egl: failed to create dri2 screen\n", ""},
      // Mesa 26: each warning, then an empty line.
      {"libEGL warning: MESA-LOADER: failed to open zink\n\nlibEGL warning: egl: failed\n\n", ""},
      {"MESA: error: ZINK: failed to choose pdev\nGL error\n", "GL error\n"},
      // Only the one empty line right after a warning.
      {"libEGL warning: x\n\n\n", "\n"},
      {"\nWayland: the connection to the compositor was lost\n",
       "\nWayland: the connection to the compositor was lost\n"},
      {"libEGL warning: x\nline\n\n", "line\n\n"},
      {"a warning from libEGL warning: x\n", "a warning from libEGL warning: x\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(otherThanDriverChoiceLines(c.err), c.kept) << c.err;
  }
}

// Whether a client can connect to the socket: its file appears when the
// compositor binds it, a moment before it listens.
bool acceptsClients(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    return false;
  }
  path.copy(address.sun_path, path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool connected =
      fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) {
    close(fd);
  }
  return connected;
}

void stop(const Child& child) {
  kill(-child.pid, SIGTERM);  // its group: weston's own helper clients too
  waitChild(child, 30.0);
}

// Where the program's background was cleared, seen through the compositor.
// The clear color's alpha is 0: weston 10's pixman renderer copies the
// window as it is, so the screenshot (which keeps the output's alpha) is
// transparent exactly there; weston 14's output on X is opaque, and there
// the cleared pixels have the clear color.
bool cleared(const Picture& p, int x, int y) {
  return p.alpha(x, y) == 0 || (p.alpha(x, y) == 255 && isBackground(p.at(x, y)));
}

struct Cleared {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
};

Cleared clearedArea(const Picture& p) {
  Cleared box{p.width, p.height, -1, -1};
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (cleared(p, x, y)) {
        box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x), std::max(box.y1, y)};
      }
    }
  }
  return box;
}

// The wires: drawn over the cleared background, they are the pixels inside
// it that are not cleared.
int wirePixels(const Picture& p, const Cleared& box) {
  return countPixels(p, box.x0, box.y0, box.width(), box.height(),
                     [&](int x, int y) { return !cleared(p, x, y); });
}

// A weston showing its output in a window on an Xvfb of the test's own,
// and the environment a client of it needs.
class Wayland : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string libraryFolder = kWaylandGlfw.empty() ? "" : waylandLibraryFolder();
    ASSERT_TRUE(kWaylandGlfw.empty() || !libraryFolder.empty())
        << "no libglfw.so.3 under " << kWaylandGlfw;

    dir = makeTempDir();
    const std::string runtime = dir + "/runtime";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    const std::string socket = "quillan-test-" + std::to_string(getpid());
    wayland = {{"XDG_RUNTIME_DIR", runtime},
               {"XDG_CONFIG_HOME", dir},
               {"WAYLAND_DISPLAY", socket},
               {"DISPLAY", std::nullopt}};

    // No panel, and no fade-in whose frames would change the picture for the
    // program.
    const std::string config = dir + "/weston.ini";
    writeFile(config, "[shell]\npanel-position=none\nstartup-animation=none\n");

    xvfb = startXvfb();
    ASSERT_FALSE(xvfb.display.empty());
    EnvChanges westonEnv = wayland;
    westonEnv["WAYLAND_DISPLAY"] = std::nullopt;
    westonEnv["DISPLAY"] = xvfb.display;
    weston = startChild(
        {"/usr/bin/weston", "--backend=x11-backend.so", "--use-pixman", "--config=" + config,
         "--socket=" + socket, "--debug", "--width=1280", "--height=1024"},
        dir, westonEnv);
    // Its outputs and shell are set up before it serves its first client.
    const std::string socketPath = runtime + "/" + socket;
    const bool westonUp =
        waitUntil([&] { return acceptsClients(socketPath) || !stillRunning(weston); }, 60.0) &&
        stillRunning(weston);
    ASSERT_TRUE(westonUp) << "weston did not start: " << readFile(weston.errPath);

    programEnv = wayland;
    if (!libraryFolder.empty()) {
      programEnv["LD_LIBRARY_PATH"] = libraryFolder;
    }
    programEnv["MESA_DEBUG"] = "1";
  }
  void TearDown() override {
    if (weston.pid > 0) {
      stop(weston);
    }
    stopXvfb(xvfb);
  }

  std::string dir;
  EnvChanges wayland;
  EnvChanges programEnv;  // the program's: the Wayland one, the window library's build
  XvfbServer xvfb;
  Child weston;
};

TEST_F(Wayland, TheProgramRunsOnWestonAndDrawsItsWalkers) {
  // No key is sent, so the run ends by a signal: line buffering keeps what
  // the program printed before it.
  const Child program = startChild({"/usr/bin/stdbuf", "-oL", kBinary}, kSourceDir, programEnv);

  int shots = 0;
  const auto screenshot = [&]() -> Picture {
    const std::string shotDir = dir + "/shot" + std::to_string(shots++);
    std::filesystem::create_directory(shotDir);
    const Child shooter = startChild({"/usr/bin/weston-screenshooter"}, shotDir, wayland);
    if (waitChild(shooter, 30.0) != std::optional<int>(0)) {
      return {};
    }
    for (const auto& entry : std::filesystem::directory_iterator(shotDir)) {
      if (entry.path().extension() == ".png") {
        return load(entry.path().string());
      }
    }
    return {};
  };

  // The window is up once a 1024x768 area has been cleared and wires
  // drawn in it.
  Picture first;
  Cleared area;
  const bool drawn = waitUntil(
      [&] {
        if (!stillRunning(program)) {
          return true;
        }
        first = screenshot();
        area = clearedArea(first);
        return area.width() == 1024 && area.height() == 768 && wirePixels(first, area) > 200;
      },
      90.0);
  // The walkers walk: a later picture of the same area looks different.
  Picture later;
  int changed = 0;
  if (drawn && stillRunning(program)) {
    waitUntil(
        [&] {
          later = screenshot();
          changed = later.width != first.width
                        ? 0
                        : differingPixels(first, later, area.x0, area.y0, area.width(),
                                          area.height(), /*alphaToo=*/true);
          return changed > 100 || !stillRunning(program);
        },
        30.0);
  }
  const bool ranOn = stillRunning(program);
  stop(program);

  EXPECT_EQ(readFile(program.outPath), normalLoaderLines());
  EXPECT_EQ(otherThanDriverChoiceLines(readFile(program.errPath)), "")
      << "nothing on standard error, GL errors included";
  ASSERT_TRUE(ranOn) << "the program ended by itself";
  ASSERT_TRUE(drawn) << "no 1024x768 picture with walkers; cleared " << area.width() << "x"
                     << area.height() << " at " << area.x0 << "," << area.y0;
  ASSERT_EQ(later.width, first.width);
  EXPECT_EQ(clearedArea(later).x0, area.x0);
  EXPECT_EQ(clearedArea(later).y0, area.y0);
  EXPECT_GT(changed, 100) << "the picture did not change in 30 s";
}

// A compositor that goes away under the running program (crashed, killed,
// the session ended): the window library only asks the window to close, and
// the program says why and ends with status 1, not 0 as after Q.
TEST_F(Wayland, ACompositorThatGoesAwayEndsTheRunWithStatusOne) {
  const Child program = startChild({"/usr/bin/stdbuf", "-oL", kBinary}, kSourceDir, programEnv);
  // The loader's lines come once the window is open.
  ASSERT_TRUE(waitUntil(
      [&] { return readFile(program.outPath) == normalLoaderLines() || !stillRunning(program); },
      60.0));
  ASSERT_TRUE(stillRunning(program)) << readFile(program.errPath);
  kill(-weston.pid, SIGKILL);
  waitChild(weston, 30.0);
  weston.pid = -1;
  EXPECT_EQ(waitChild(program, 30.0), std::optional<int>(1));
  EXPECT_EQ(readFile(program.outPath), normalLoaderLines());
  EXPECT_EQ(otherThanDriverChoiceLines(readFile(program.errPath)),
            "Wayland: the connection to the compositor was lost\n");
}

}  // namespace
