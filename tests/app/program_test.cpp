// The real program in a real window: what it prints, how it ends, how it
// answers its keys.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/display.h"
#include "tests/support/frames.h"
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
  const Child child = startChild({kBinary}, kSourceDir,
                                 {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}});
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

// A traced run of the program with its frames counted, so that keys can be
// sent after the frames they are meant to follow.
struct ProgramTrace {
  ProgramRun run;
  std::string trace;
  FrameCount count;
};

ProgramTrace startTraced() {
  ProgramTrace traced{{}, makeTempDir() + "/run.trace", newFrameCount()};
  traced.run.child =
      startTracedChild(traced.trace, kBinary, kSourceDir, traced.count.environment());
  traced.run.windowId = waitForWindow("Quillan", 30.0);
  return traced;
}

// A key reaches the program in the event polling after a frame, and the
// frame after that shows it: four frames on, it surely has.
void pressAndWait(const ProgramTrace& traced, const std::string& key) {
  const int before = traced.count.frames();
  pressKey(traced.run.windowId, key);
  EXPECT_TRUE(traced.count.waitFor(before + 4)) << "no frames after " << key;
}

// A traced run ended with Q once frame `frame` has been drawn: what it drew
// and how it shut down.
TracedRun traceUntilFrame(int frame) {
  const ProgramTrace run = startTraced();
  EXPECT_NE(run.run.windowId, 0ul) << "no window appeared";
  EXPECT_TRUE(run.count.waitFor(frame)) << "no frame " << frame;
  pressKey(run.run.windowId, "q");
  EXPECT_EQ(waitChild(run.run.child, 60.0), std::optional<int>(0));
  return readTrace(run.trace);
}

// The keys, seen from outside: a traced run shows the camera mode and the
// selection in what each frame draws.
TEST(ProgramKeys, VAndCChangeWhatIsDrawnAndAHeldVActsOnce) {
  const ProgramTrace run = startTraced();
  ASSERT_NE(run.run.windowId, 0ul);
  ASSERT_TRUE(run.count.waitFor(110));  // a second walker comes in frame 100
  const int beforeHold = run.count.frames();
  holdKey(run.run.windowId, "v", 1.5);  // long enough for the keyboard to auto-repeat
  ASSERT_TRUE(run.count.waitFor(beforeHold + 4));
  pressAndWait(run, "v");
  pressAndWait(run, "c");
  pressAndWait(run, "v");
  pressKey(run.run.windowId, "q");
  ASSERT_EQ(waitChild(run.run.child, 60.0), std::optional<int>(0));

  const TracedRun traced = readTrace(run.trace);
  ASSERT_NE(traced.sphere, 0u);
  ASSERT_GT(traced.frames.size(), 110u);
  // First person with slot 0 selected (its head hidden); held V: free
  // look, which draws the same; V: chase, every head drawn; C: slot 1,
  // unseen in the chase view; V: the overview, the marker over slot 1.
  const std::vector<FrameView> expected = {{'F', 0, 0}, {'C', -1, 0}, {'O', 1, 0}};
  const std::vector<FrameView> seen = distinctViews(traced);
  EXPECT_EQ(seen, expected) << describe(seen);  // with the number of walkers
}

// The first new walker is made in frame 100, after that frame's walkers are
// drawn, and is first drawn in frame 101.
TEST(ProgramSpawns, TheFirstNewWalkerIsFirstDrawnInFrame101) {
  const TracedRun traced = traceUntilFrame(105);
  ASSERT_GT(traced.frames.size(), 101u);
  for (size_t frame = 1; frame <= 101; ++frame) {
    EXPECT_EQ(viewOf(traced.frames[frame - 1], traced.sphere).walkers, frame <= 100 ? 1 : 2)
        << "frame " << frame;
  }
}

// At shutdown the six shared buffers go while the context is still
// current, before the window and its context are destroyed.
TEST(ProgramShutdown, DeletesTheSixBuffersWhileTheContextIsCurrent) {
  const TracedRun traced = traceUntilFrame(5);
  EXPECT_EQ(traced.deletedWhileCurrent.size(), 6u);
  EXPECT_TRUE(traced.deletedAfterRelease.empty());
}

// The generator is seeded from the clock: runs started a second or more
// apart make other walkers (three runs all alike by chance: about 1e-8).
TEST(ProgramSeed, RunsStartedSecondsApartMakeDifferentWalkers) {
  std::vector<std::vector<std::array<float, 16>>> firstFrames;
  for (int run = 0; run < 3; ++run) {
    const auto started = std::chrono::steady_clock::now();
    const TracedRun trace = traceUntilFrame(2);
    ASSERT_FALSE(trace.frames.empty());
    firstFrames.push_back(trace.frames[0].matrices);
    std::this_thread::sleep_until(started + std::chrono::milliseconds(1100));
  }
  EXPECT_FALSE(firstFrames[0] == firstFrames[1] && firstFrames[1] == firstFrames[2])
      << "three runs drew the same first walker";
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
