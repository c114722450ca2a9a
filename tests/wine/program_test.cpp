// The Windows build's program, unzipped as a user would and run under Wine
// on an Xvfb display of its own: its window, its console lines (the Windows
// console ends them with CRLF), its keys and how it ends.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/loader_lines.h"
#include "tests/support/picture.h"
#include "tests/support/process.h"
#include "tests/support/runner.h"
#include "tests/support/x11.h"
#include "tests/support/xvfb.h"

namespace {

const std::string kZip = QUILLAN_WINDOWS_ZIP;
const std::string kPrefix = QUILLAN_WINEPREFIX;

std::string withCrlf(const std::string& text) {
  std::string result;
  for (const char c : text) {
    result += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  return result;
}

// Unpacks the zip into a fresh folder and returns the program's folder in
// it, the one folder the zip holds.
std::string unpack() {
  const std::string folder = makeTempDir();
  const Child tar = startChild({"/usr/bin/cmake", "-E", "tar", "xf", kZip}, folder);
  EXPECT_EQ(waitChild(tar, 60.0), std::optional<int>(0)) << readFile(tar.errPath);
  std::vector<std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    entries.push_back(entry.path().string());
  }
  EXPECT_EQ(entries.size(), 1u) << "the zip holds one folder";
  const std::string program = entries.empty() ? folder : entries.front();
  for (const char* file : {"quillan.exe", "Shaders/VertexShader.vertexshader",
                           "Shaders/FragmentShader.fragmentshader", "README.md", "LICENSE.txt",
                           "THIRD-PARTY-NOTICES.txt"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(program + "/" + file)) << file;
  }
  return program;
}

// The program under Wine. No frame count reaches us from under Wine: what
// the tests wait for, they see in pictures of the window.
RunSpec wineSpec(const std::string& folder) {
  RunSpec spec;
  spec.command = {"/usr/bin/wine", "quillan.exe"};
  spec.cwd = folder;
  spec.countFrames = false;
  spec.windowSeconds = 90;
  return spec;
}

// Wine's server goes with the test's display: the next test starts its own
// on its own display.
void stopWineServer() { runCommand({"wineserver", "-k"}, 30); }

struct Size {
  int width = 0;
  int height = 0;
};

Size windowSize(unsigned long windowId) {
  const CommandResult geometry =
      runCommand({"xdotool", "getwindowgeometry", "--shell", std::to_string(windowId)});
  Size size;
  const size_t width = geometry.out.find("WIDTH=");
  const size_t height = geometry.out.find("HEIGHT=");
  if (width != std::string::npos && height != std::string::npos) {
    size = {std::atoi(geometry.out.c_str() + width + 6),
            std::atoi(geometry.out.c_str() + height + 7)};
  }
  return size;
}

Picture take(unsigned long windowId, const std::string& path) {
  EXPECT_EQ(runCommand({"import", "-window", std::to_string(windowId), path}).status, 0);
  return load(path);
}

// Whether the window shows the program's drawing (its clear color over
// most of it) and, with `moving`, the loop going on: a later picture that
// differs, the walkers having moved. Waited for as long as a busy machine
// needs.
bool drawing(unsigned long windowId, const std::string& path, bool moving = true) {
  Picture first;
  return waitUntil([&] {
    const Picture p = take(windowId, path);
    if (p.width == 0 || backgroundPixels(p) <= p.width * p.height / 2) {
      return false;
    }
    if (!moving || (first.width == p.width && differingPixels(first, p) > 0)) {
      return true;
    }
    first = p;
    return false;
  }, 60.0);
}

// Walker-colored pixels in the middle third of the picture, across and
// down: where the chase camera keeps the selected walker, and where the
// first-person camera, looking ahead out of its head, sees none of it (only
// its hands swing in at the sides).
int walkerPixelsInTheMiddle(const Picture& p) {
  return countPixels(p, p.width / 3, p.height / 3, 2 * p.width / 3 - p.width / 3,
                     2 * p.height / 3 - p.height / 3,
                     [&](int x, int y) { return isWire(p.at(x, y)); });
}

class WineProgram : public ::testing::Test {
 protected:
  void TearDown() override { stopWineServer(); }
};

// How a run is ended: a key, or the window's close button.
struct Ending {
  const char* name;
  const char* key;  // nullptr: the close button
};
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class WineProgramEnds : public WineProgram, public ::testing::WithParamInterface<Ending> {};

TEST_P(WineProgramEnds, OpensItsWindowPrintsTheLoaderLinesAndEndsWithStatusZero) {
  ProgramRun run(wineSpec(unpack()));
  ASSERT_NE(run.window, 0ul) << "no window appeared; stdout: " << run.out();
  const Size size = windowSize(run.window);
  EXPECT_EQ(size.width, 1024);
  EXPECT_EQ(size.height, 768);
  ASSERT_TRUE(drawing(run.window, makeTempDir() + "/window.png"));
  if (GetParam().key != nullptr) {
    pressKey(run.window, GetParam().key);
  } else {
    requestClose(run.window);  // what a window manager's close button sends
  }
  // Without a window manager Wine takes about two seconds to let the window
  // go after the program has asked to close it.
  EXPECT_EQ(run.waitForEnd(60.0), std::optional<int>(0));
  EXPECT_EQ(run.out(), withCrlf(normalLoaderLines()));
  EXPECT_EQ(run.err(), "");
}

INSTANTIATE_TEST_SUITE_P(Wine, WineProgramEnds,
                         ::testing::Values(Ending{"q", "q"}, Ending{"Esc", "Escape"},
                                           Ending{"close_button", nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WineProgram, WithoutShadersItSaysImpossibleToOpenAndRunsUntilQ) {
  const std::string folder = unpack();
  runCommand({"rm", "-r", folder + "/Shaders"});
  ProgramRun run(wineSpec(folder));
  ASSERT_NE(run.window, 0ul) << run.out();
  // It goes on clearing its window, with nothing drawn, until Q.
  ASSERT_TRUE(drawing(run.window, makeTempDir() + "/window.png", /*moving=*/false));
  ASSERT_EQ(waitpid(run.child.pid, nullptr, WNOHANG), 0) << "it ended on its own";
  pressKey(run.window, "q");
  EXPECT_EQ(run.waitForEnd(60.0), std::optional<int>(0));
  EXPECT_EQ(run.out(), withCrlf(cannotOpenLine(kVertexShaderFile)));
}

// V from the first-person camera, which looks out of the one walker's head,
// to the chase camera, which shows it; V twice more to the overview with its
// marker; C moves the marker to the next walker once there is one.
TEST_F(WineProgram, VAndCChangeThePicture) {
  const std::string shots = makeTempDir();
  ProgramRun run(wineSpec(unpack()));
  ASSERT_NE(run.window, 0ul) << run.out();
  // The first picture drawn, before the second walker, which could cross
  // the view ahead, comes in.
  ASSERT_TRUE(drawing(run.window, shots + "/first-person.png", /*moving=*/false));
  const Picture firstPerson = load(shots + "/first-person.png");
  // Each view is waited for in the pictures themselves, for as long as a
  // busy machine needs.
  pressKey(run.window, "v");  // free look
  pressKey(run.window, "v");  // chase
  Picture chase;
  waitUntil([&] {
    chase = take(run.window, shots + "/chase.png");
    return walkerPixelsInTheMiddle(chase) > 500;
  }, 30.0);
  EXPECT_LT(walkerPixelsInTheMiddle(firstPerson), 20) << "pictures in " << shots;
  EXPECT_GT(walkerPixelsInTheMiddle(chase), 500) << "pictures in " << shots;

  pressKey(run.window, "v");  // overview
  std::vector<Box> markers;
  waitUntil([&] {
    markers = markersAboveFigures(take(run.window, shots + "/overview.png"));
    return markers.size() == 1;
  }, 30.0);
  ASSERT_EQ(markers.size(), 1u) << "pictures in " << shots;

  // The second walker comes in frame 100; until then C keeps the first. The
  // marker jumps from one walker to another at once; a walker itself drifts
  // only a few pixels between two pictures.
  const auto jumped = [](const std::vector<Box>& before, const std::vector<Box>& after) {
    return before.size() == 1 && after.size() == 1 &&
           (std::abs(after[0].x0 - before[0].x0) > 20 || std::abs(after[0].y0 - before[0].y0) > 20);
  };
  bool moved = false;
  for (int attempt = 0; attempt < 40 && !moved; ++attempt) {
    const std::vector<Box> before = markersAboveFigures(take(run.window, shots + "/before-c.png"));
    pressKey(run.window, "c");
    moved = waitUntil([&] {
      return jumped(before, markersAboveFigures(take(run.window, shots + "/after-c.png")));
    }, 1.0);
  }
  EXPECT_TRUE(moved) << "the marker stayed over the first walker (pictures in " << shots << ")";

  pressKey(run.window, "q");
  EXPECT_EQ(run.waitForEnd(60.0), std::optional<int>(0));
}

}  // namespace

// Every test its own Xvfb, and Wine's settings: the tests' prefix, no debug
// output, no installer prompts.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  XvfbServer server;
  setenv("WINEPREFIX", kPrefix.c_str(), 1);
  setenv("WINEARCH", "win64", 1);
  setenv("WINEDEBUG", "-all", 1);
  setenv("WINEDLLOVERRIDES", "mscoree=d;mshtml=d;winemenubuilder.exe=d", 1);
  if (!GTEST_FLAG_GET(list_tests)) {
    server = startXvfb();
    if (server.display.empty()) {
      std::fprintf(stderr, "could not start Xvfb\n");
      return 1;
    }
    setenv("DISPLAY", server.display.c_str(), 1);
    // A first run makes the prefix, and says so on standard error.
    if (!std::filesystem::exists(kPrefix + "/system.reg")) {
      runCommand({"wineboot", "--init"}, 300);
      runCommand({"wineserver", "--wait"}, 60);
    }
  }
  const int status = RUN_ALL_TESTS();
  stopXvfb(server);
  return status;
}
