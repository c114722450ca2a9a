// The real program in a real window: what it prints, how it ends, how it
// answers its keys.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/display.h"
#include "tests/support/loader_lines.h"
#include "tests/support/process.h"
#include "tests/support/trace.h"
#include "tests/support/x11.h"

namespace {

const std::string kBinary = QUILLAN_BINARY;
const std::string kSourceDir = QUILLAN_SOURCE_DIR;
const std::string kLoaderLines = normalLoaderLines();

struct ProgramRun {
  Child child;
  unsigned long windowId = 0;
};

// Starts the program and waits for its window to be mapped.
ProgramRun startProgram(const std::string& cwd = kSourceDir, const std::vector<std::string>& args = {},
                 const EnvChanges& env = {{"MESA_DEBUG", "1"}}) {
  std::vector<std::string> argv = {kBinary};
  argv.insert(argv.end(), args.begin(), args.end());
  ProgramRun run;
  run.child = startChild(argv, cwd, env);
  run.windowId = waitForWindow("Quillan", 20.0);
  return run;
}

// Lets the program draw a few frames, then presses a key and expects it to
// end with status 0.
void expectEndsWith(const ProgramRun& run, const std::string& key) {
  ASSERT_NE(run.windowId, 0ul) << "no window appeared";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pressKey(run.windowId, key);
  EXPECT_EQ(waitChild(run.child, 20.0), std::optional<int>(0));
}

TEST(Program, StartsPrintsItsLoaderLinesAndQuitsOnQ) {
  const ProgramRun run = startProgram();
  expectEndsWith(run, "q");
  EXPECT_EQ(readFile(run.child.outPath), kLoaderLines);
  EXPECT_EQ(readFile(run.child.errPath), "") << "nothing on standard error, GL errors included";
}

TEST(Program, EscEndsTheRun) {
  const ProgramRun run = startProgram();
  expectEndsWith(run, "Escape");
  EXPECT_EQ(readFile(run.child.outPath), kLoaderLines);
}

TEST(Program, TheCloseButtonEndsTheRun) {
  const ProgramRun run = startProgram();
  ASSERT_NE(run.windowId, 0ul);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  requestClose(run.windowId);  // what a window manager's close button sends
  EXPECT_EQ(waitChild(run.child, 20.0), std::optional<int>(0));
}

TEST(Program, CommandLineArgumentsChangeNothing) {
  const ProgramRun run = startProgram(kSourceDir, {"--help", "-x", "Shaders/none", ""});
  expectEndsWith(run, "q");
  EXPECT_EQ(readFile(run.child.outPath), kLoaderLines);
  EXPECT_EQ(readFile(run.child.errPath), "");
}

TEST(Program, WithoutADisplayItEndsWithStatusOne) {
  const Child child = startChild({kBinary}, kSourceDir, {{"DISPLAY", std::nullopt}});
  EXPECT_EQ(waitChild(child, 20.0), std::optional<int>(1));
  EXPECT_EQ(readFile(child.errPath), "X11: The DISPLAY environment variable is missing");
  EXPECT_EQ(readFile(child.outPath), "");
}

TEST(Program, WithoutGlxItEndsWithStatusOne) {
  XvfbServer noGlx = startXvfb({"-extension", "GLX"});
  ASSERT_FALSE(noGlx.display.empty());
  const Child child = startChild({kBinary}, kSourceDir, {{"DISPLAY", noGlx.display}});
  EXPECT_EQ(waitChild(child, 20.0), std::optional<int>(1));
  stopXvfb(noGlx);
  EXPECT_EQ(readFile(child.errPath), "GLX: GLX extension not found");
  EXPECT_EQ(readFile(child.outPath), "");
}

// The keys, seen from outside: a traced run shows the camera mode and the
// selection in what each frame draws.
TEST(ProgramKeys, VAndCChangeWhatIsDrawnAndAHeldVActsOnce) {
  const std::string trace = makeTempDir() + "/keys.trace";
  ProgramRun run;
  run.child = startChild({"/usr/bin/apitrace", "trace", "-o", trace, kBinary}, kSourceDir);
  run.windowId = waitForWindow("Quillan", 30.0);
  ASSERT_NE(run.windowId, 0ul);
  std::this_thread::sleep_for(std::chrono::seconds(6));  // a second walker comes in frame 100
  holdKey(run.windowId, "v", 1.5);  // long enough for the keyboard to auto-repeat
  const auto settle = [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); };
  settle();
  pressKey(run.windowId, "v");
  settle();
  pressKey(run.windowId, "c");
  settle();
  pressKey(run.windowId, "v");
  settle();
  pressKey(run.windowId, "q");
  ASSERT_EQ(waitChild(run.child, 60.0), std::optional<int>(0));

  const TracedRun traced = readTrace(trace);
  ASSERT_NE(traced.sphere, 0u);
  ASSERT_GT(traced.frames.size(), 100u);
  // First person with slot 0 selected (its head hidden); held V: free
  // look, which draws the same; V: chase, every head drawn; C: slot 1,
  // unseen in the chase view; V: the overview, the marker over slot 1.
  const std::vector<FrameView> expected = {{'F', 0, 0}, {'C', -1, 0}, {'O', 1, 0}};
  const std::vector<FrameView> seen = distinctViews(traced);
  EXPECT_EQ(seen, expected) << describe(seen);  // with the number of walkers
}

class QuitInEveryMode : public ::testing::TestWithParam<int> {};

TEST_P(QuitInEveryMode, QEndsTheRunWithStatusZero) {
  const ProgramRun run = startProgram();
  ASSERT_NE(run.windowId, 0ul);
  for (int press = 0; press < GetParam(); ++press) {
    pressKey(run.windowId, "v");
  }
  expectEndsWith(run, "q");
  EXPECT_EQ(readFile(run.child.errPath), "");
}

INSTANTIATE_TEST_SUITE_P(CameraModes, QuitInEveryMode, ::testing::Values(0, 1, 2, 3));

}  // namespace
