// The real program under a real window manager (openbox) on an Xvfb display
// of the test's own: how the manager sees the window, keyboard focus,
// maximize, minimize and Alt+F4.

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/loader_lines.h"
#include "tests/support/picture.h"
#include "tests/support/process.h"
#include "tests/support/runner.h"
#include "tests/support/trace.h"
#include "tests/support/x11.h"
#include "tests/support/xvfb.h"

namespace {

const std::string kBinary = QUILLAN_BINARY;
const std::string kSourceDir = QUILLAN_SOURCE_DIR;

// How long openbox may take to do what it is asked (focus, maximize,
// minimize, restore): a minute, since on a loaded 2-core machine its
// animations and the program's slowed frames take many seconds; a manager
// that never does it fails the test in that time.
constexpr double kManagerSeconds = 60.0;

std::string hexId(unsigned long windowId) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%08lx", windowId);
  return text;
}

// A window's place and size on the screen, and whether it is mapped.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

Geometry geometryOf(unsigned long windowId) {
  const CommandResult info = runCommand({"xwininfo", "-id", std::to_string(windowId)});
  Geometry g;
  const auto field = [&](const std::string& name) {
    const size_t at = info.out.find(name);
    return at == std::string::npos ? -1 : std::atoi(info.out.c_str() + at + name.size());
  };
  g.x = field("Absolute upper-left X:");
  g.y = field("Absolute upper-left Y:");
  g.width = field("Width:");
  g.height = field("Height:");
  g.viewable = info.out.find("Map State: IsViewable") != std::string::npos;
  return g;
}

unsigned long focusedWindow() {
  return std::strtoul(runCommand({"xdotool", "getwindowfocus"}).out.c_str(), nullptr, 10);
}

// Keys typed into whichever window has the keyboard focus, as a user types.
void typeKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> args = {"xdotool", "key", "--delay", "300"};
  args.insert(args.end(), keys.begin(), keys.end());
  runCommand(args);
}

// Standard error without the tracer's own lines.
std::string otherThanTracerLines(const std::string& err) {
  std::string rest;
  size_t at = 0;
  while (at < err.size()) {
    size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    if (err.compare(at, 10, "apitrace: ") != 0) {
      rest += err.substr(at, end - at);
    }
    at = end;
  }
  return rest;
}

class UnderOpenbox : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = startXvfb();
    ASSERT_FALSE(server_.display.empty()) << "could not start Xvfb";
    setenv("DISPLAY", server_.display.c_str(), 1);
    // Its stock configuration, none from the user's home.
    openbox_ =
        startChild({"/usr/bin/openbox", "--sm-disable"}, ".", {{"XDG_CONFIG_HOME", makeTempDir()}});
    ASSERT_TRUE(waitUntil(
        [] {
          return runCommand({"wmctrl", "-m"}).out.find("Name: Openbox") != std::string::npos;
        },
        60.0))
        << "openbox did not start: " << readFile(openbox_.errPath);
  }
  void TearDown() override {
    program_.reset();
    if (openbox_.pid > 0) {
      kill(openbox_.pid, SIGTERM);
      waitChild(openbox_, 30.0);
    }
    stopXvfb(server_);
  }

  // The program, traced, and its window once the manager has mapped it.
  void startProgram() {
    trace_ = makeTempDir() + "/run.trace";
    LaunchPlan plan;
    plan.command = {kBinary};
    plan.cwd = kSourceDir;
    plan.env = {{"MESA_DEBUG", "1"}};
    plan.trace = trace_;
    program_ = std::make_unique<ProgramRun>(plan);
    windowId_ = program_->window;
  }

  // Waits for `frames` more frames.
  void drawFrames(int frames) const {
    EXPECT_TRUE(program_->waitForFrame(program_->frames() + frames)) << "the frames stopped";
  }

  XvfbServer server_;
  Child openbox_;
  std::unique_ptr<ProgramRun> program_;  // ends the run, if still going, before openbox goes
  std::string trace_;
  unsigned long windowId_ = 0;
};

TEST_F(UnderOpenbox, TheWindowIsQuillanGetsTheKeysAndAltF4EndsTheRun) {
  startProgram();
  ASSERT_NE(windowId_, 0ul);

  // The manager's list: the window's id, desktop, class, host and title.
  const CommandResult list = runCommand({"wmctrl", "-lx"});
  const size_t line = list.out.find(hexId(windowId_));
  ASSERT_NE(line, std::string::npos) << "openbox does not manage it: " << list.out;
  const std::string entry = list.out.substr(line, list.out.find('\n', line) - line);
  EXPECT_NE(entry.find(" Quillan.Quillan "), std::string::npos) << entry;
  EXPECT_EQ(entry.substr(entry.size() - 8), " Quillan") << entry;

  EXPECT_TRUE(waitUntil([&] { return focusedWindow() == windowId_; }, kManagerSeconds))
      << "the window did not get the keyboard focus";
  drawFrames(3);
  typeKeys({"v", "v"});  // to the focused window: free look, then the chase view
  drawFrames(4);         // the frame after the last key shows it
  typeKeys({"alt+F4"});  // openbox's own key: it closes the focused window
  ASSERT_EQ(program_->waitForEnd(60.0), std::optional<int>(0)) << "Alt+F4 did not end the run";
  EXPECT_EQ(program_->out(), normalLoaderLines());
  EXPECT_EQ(otherThanTracerLines(program_->err()), "")
      << "nothing on standard error, GL errors included";

  const TracedRun traced = readTrace(trace_);
  const std::vector<FrameView> expected = {{'F', 0, 0}, {'C', -1, 0}};
  const std::vector<FrameView> seen = distinctViews(traced);
  EXPECT_EQ(seen, expected) << describe(seen);
}

// The pixels of the window's area on the screen that are neither the
// clear color nor a wire over it.
int foreignPixels(const Picture& screen, const Geometry& g) {
  return countPixels(screen, g.x, g.y, g.width, g.height, [&](int x, int y) {
    return !isBackground(screen.at(x, y)) && !isWire(screen.at(x, y));
  });
}

// A picture of the whole screen: a failed or overlong capture (killed after
// two minutes, far more than a loaded machine needs) gives an empty one.
Picture screenshot(const std::string& path) {
  runCommand({"import", "-window", "root", path}, 120.0);
  return load(path);
}

TEST_F(UnderOpenbox, MaximizeAndMinimizeAndBackTheLoopGoesOn) {
  const std::string dir = makeTempDir();
  startProgram();
  ASSERT_NE(windowId_, 0ul);
  const std::string id = std::to_string(windowId_);
  ASSERT_TRUE(waitUntil([&] { return focusedWindow() == windowId_; }, kManagerSeconds));
  // The overview: a fixed camera over the origin, where walkers keep
  // coming in, so the picture changes from one second to the next.
  typeKeys({"v", "v", "v"});
  drawFrames(4);

  runCommand({"wmctrl", "-i", "-r", id, "-b", "add,maximized_vert,maximized_horz"});
  Geometry maximized;
  ASSERT_TRUE(waitUntil(
      [&] {
        maximized = geometryOf(windowId_);
        return maximized.width > 1024 && maximized.height > 768;
      },
      kManagerSeconds))
      << "not maximized";
  drawFrames(5);  // frames at the new size
  const Picture big = screenshot(dir + "/maximized.png");
  ASSERT_GT(big.width, 0);
  // The picture fills the whole grown window: the clear color and wires
  // everywhere in it (a few pixels where wires of two colors cross aside).
  EXPECT_LT(foreignPixels(big, maximized), maximized.width * maximized.height / 100);

  runCommand({"wmctrl", "-i", "-r", id, "-b", "remove,maximized_vert,maximized_horz"});
  Geometry normal;
  ASSERT_TRUE(waitUntil(
      [&] {
        normal = geometryOf(windowId_);
        return normal.width == 1024 && normal.height == 768;
      },
      kManagerSeconds))
      << "not restored from maximized";
  drawFrames(5);

  runCommand({"xdotool", "windowminimize", id});
  ASSERT_TRUE(waitUntil([&] { return !geometryOf(windowId_).viewable; }, kManagerSeconds))
      << "not minimized";
  drawFrames(80);                          // a second of frames while minimized
  runCommand({"wmctrl", "-i", "-a", id});  // raises and restores it
  Geometry restored;
  // Back where it was, once openbox's restore animation is over.
  ASSERT_TRUE(waitUntil(
      [&] {
        restored = geometryOf(windowId_);
        return restored.viewable && restored.x == normal.x && restored.y == normal.y &&
               restored.width == 1024 && restored.height == 768;
      },
      kManagerSeconds))
      << "not restored from minimized: at " << restored.x << "," << restored.y << " "
      << restored.width << "x" << restored.height << ", was at " << normal.x << "," << normal.y;

  // Still drawing: the walkers move between two pictures 80 frames apart.
  drawFrames(5);
  const Picture first = screenshot(dir + "/restored1.png");
  drawFrames(80);
  const Picture second = screenshot(dir + "/restored2.png");
  ASSERT_EQ(first.rgba.size(), second.rgba.size());
  ASSERT_GT(first.width, 0);
  const int changed =
      differingPixels(first, second, restored.x, restored.y, restored.width, restored.height);
  EXPECT_GT(changed, 100) << "the picture stood still after the restore; window at " << restored.x
                          << "," << restored.y << " " << restored.width << "x" << restored.height;
  EXPECT_LT(foreignPixels(second, restored), restored.width * restored.height / 100);

  ASSERT_TRUE(waitUntil([&] { return focusedWindow() == windowId_; }, kManagerSeconds))
      << "no keyboard focus after the restore";
  typeKeys({"alt+F4"});
  ASSERT_EQ(program_->waitForEnd(60.0), std::optional<int>(0)) << "Alt+F4 did not end the run";

  // The viewport followed the window: its size, the maximized size, its
  // size again.
  const TracedRun traced = readTrace(trace_);
  std::vector<std::pair<int, int>> viewports;
  for (const TracedFrame& frame : traced.frames) {
    const std::pair<int, int> size = {frame.viewportWidth, frame.viewportHeight};
    if (viewports.empty() || viewports.back() != size) {
      viewports.push_back(size);
    }
  }
  const std::vector<std::pair<int, int>> expected = {
      {1024, 768}, {maximized.width, maximized.height}, {1024, 768}};
  EXPECT_EQ(viewports, expected);
}

}  // namespace
