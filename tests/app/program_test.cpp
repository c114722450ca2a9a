// The real program in a real window: what it prints, how it ends, how it
// answers its keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "render/camera.h"
#include "tests/support/display.h"
#include "tests/support/draw_recorder.h"
#include "tests/support/loader_lines.h"
#include "tests/support/probe.h"
#include "tests/support/process.h"
#include "tests/support/runner.h"
#include "tests/support/trace.h"
#include "tests/support/x11.h"
#include "walkers/ring.h"
#include "walkers/walker.h"

namespace {

const std::string kBinary = QUILLAN_BINARY;
const std::string kSourceDir = QUILLAN_SOURCE_DIR;
const std::string kLoaderLines = normalLoaderLines();

// The program in the source folder, its window waited for.
LaunchPlan programPlan(const std::vector<std::string>& args = {}) {
  LaunchPlan plan;
  plan.command = {kBinary};
  plan.command.insert(plan.command.end(), args.begin(), args.end());
  plan.cwd = kSourceDir;
  plan.env = {{"MESA_DEBUG", "1"}};
  return plan;
}

TEST(Program, StartsPrintsItsLoaderLinesAndQuitsOnQ) {
  ProgramRun run(programPlan());
  ASSERT_NE(run.window, 0ul) << "no window appeared";
  EXPECT_EQ(run.endWith("q"), std::optional<int>(0));
  EXPECT_EQ(run.out(), kLoaderLines);
  EXPECT_EQ(run.err(), "") << "nothing on standard error, GL errors included";
}

TEST(Program, EscEndsTheRun) {
  ProgramRun run(programPlan());
  ASSERT_NE(run.window, 0ul) << "no window appeared";
  EXPECT_EQ(run.endWith("Escape"), std::optional<int>(0));
  EXPECT_EQ(run.out(), kLoaderLines);
}

TEST(Program, TheCloseButtonEndsTheRun) {
  ProgramRun run(programPlan());
  ASSERT_NE(run.window, 0ul);
  ASSERT_TRUE(run.waitForFrame(3));
  requestClose(run.window);  // what a window manager's close button sends
  EXPECT_EQ(run.waitForEnd(), std::optional<int>(0));
}

TEST(Program, CommandLineArgumentsChangeNothing) {
  ProgramRun run(programPlan({"--help", "-x", "Shaders/none", ""}));
  ASSERT_NE(run.window, 0ul) << "no window appeared";
  EXPECT_EQ(run.endWith("q"), std::optional<int>(0));
  EXPECT_EQ(run.out(), kLoaderLines);
  EXPECT_EQ(run.err(), "");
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

// The order of each frame's end: the buffers swap, the window library is
// asked whether the window system's connection failed, then the events are
// polled, once. Under Xvfb a poll before the swap shows nothing different
// on the screen, and a connection that never fails shows no question asked
// too late; the probe sees the order.
TEST(ProgramFrames, EachFrameSwapsAsksAfterTheConnectionThenPollsTheEventsOnce) {
  LaunchPlan plan = programPlan();
  const std::string log = makeTempDir() + "/probe.log";
  plan.env[kProbeOutVariable] = log;
  ProgramRun run(plan);
  ASSERT_NE(run.window, 0ul);
  ASSERT_TRUE(run.waitForFrame(20));
  ASSERT_EQ(run.endWith("q"), std::optional<int>(0));

  // The probe's log: per swap, the polls of its frame before it; then the
  // polls of the whole run, and those that came before the question.
  std::istringstream lines(readFile(log));
  std::vector<long long> pollsBeforeSwap;
  long long polls = -1;
  long long unasked = -1;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    long long time = 0, draws = 0, cpu = 0, before = -1;
    if (kind == "swap" && fields >> time >> draws >> cpu >> before) {
      pollsBeforeSwap.push_back(before);
    } else if (kind == "polls") {
      fields >> polls;
    } else if (kind == "unasked") {
      fields >> unasked;
    }
  }
  ASSERT_GE(pollsBeforeSwap.size(), 20u) << readFile(log);
  std::vector<size_t> pollingFirst;  // the frames that polled before their swap
  for (size_t frame = 0; frame < pollsBeforeSwap.size(); ++frame) {
    if (pollsBeforeSwap[frame] != 0) {
      pollingFirst.push_back(frame + 1);
    }
  }
  EXPECT_TRUE(pollingFirst.empty()) << pollingFirst.size() << " of " << pollsBeforeSwap.size()
                                    << " frames polled before their swap, from frame "
                                    << (pollingFirst.empty() ? 0 : pollingFirst[0]);
  // One poll after every swap, the last one the poll that took in Q.
  EXPECT_EQ(polls, static_cast<long long>(pollsBeforeSwap.size()));
  // A failed connection's events cannot be polled: the question comes first.
  EXPECT_EQ(unasked, 0) << unasked << " of " << polls << " polls came before the question";
}

// A traced run ended with Q once frame `frame` has been drawn: what it drew
// and how it shut down.
TracedRun traceUntilFrame(int frame) {
  const std::string trace = makeTempDir() + "/run.trace";
  ProgramRun run({{kBinary}, kSourceDir, {}, trace});  // traced, frames counted
  EXPECT_NE(run.window, 0ul) << "no window appeared";
  EXPECT_TRUE(run.waitForFrame(frame)) << "no frame " << frame;
  EXPECT_EQ(run.endWith("q", 60.0), std::optional<int>(0));
  return readTrace(trace);
}

// The keys, seen from outside: a traced run shows the camera mode and the
// selection in what each frame draws.
TEST(ProgramKeys, VAndCChangeWhatIsDrawnAndAHeldVActsOnce) {
  const std::string trace = makeTempDir() + "/run.trace";
  ProgramRun run({{kBinary}, kSourceDir, {}, trace});  // traced, frames counted
  ASSERT_NE(run.window, 0ul);
  ASSERT_TRUE(run.waitForFrame(110));  // a second walker comes in frame 100
  const int beforeHold = run.frames();
  holdKey(run.window, "v", 1.5);  // long enough for the keyboard to auto-repeat
  ASSERT_TRUE(run.waitForFrame(beforeHold + 4));
  for (const char* key : {"v", "c", "v"}) {
    EXPECT_TRUE(run.press(key)) << "no frames after " << key;
  }
  ASSERT_EQ(run.endWith("q", 60.0), std::optional<int>(0));

  const TracedRun traced = readTrace(trace);
  ASSERT_NE(traced.sphere, 0u);
  ASSERT_GT(traced.frames.size(), 110u);
  // First person with slot 0 selected (its head hidden); held V: free
  // look, which draws the same; V: chase, every head drawn; C: slot 1,
  // unseen in the chase view; V: the overview, the marker over slot 1.
  const std::vector<FrameView> expected = {{'F', 0, 0}, {'C', -1, 0}, {'O', 1, 0}};
  const std::vector<FrameView> seen = distinctViews(traced);
  EXPECT_EQ(seen, expected) << describe(seen);  // with the number of walkers
}

// The matrices of every draw of frames 1 to `frames` when each frame's
// view is the first-person view from where the one walker of a run seeded
// with `seed` is `lag` steps before that frame's own: the program's own
// walker and camera, drawing through the recorder.
std::vector<std::vector<std::array<float, 16>>> firstPersonFrames(unsigned int seed, int frames,
                                                                  int lag) {
  std::srand(seed);
  const std::unique_ptr<Walker> walker(makeRandomWalker(0));
  walker->setSelected(true);
  const glm::mat4 projection = makeProjection();
  std::vector<glm::mat4> views;  // before each step
  std::vector<std::vector<std::array<float, 16>>> drawn;
  for (int frame = 1; frame <= frames; ++frame) {
    views.push_back(
        viewMatrix(cameraPose(CameraMode::FirstPerson, walker->getHeading(), walker->getDistance(),
                              walker->getBob(), glm::ivec2(kCursorCenterX, kCursorCenterY))));
    const glm::mat4 view = frame > lag ? views[frame - 1 - lag] : glm::mat4(1.0f);
    recordedDraws().clear();
    walker->draw(projection, view, false, false);
    drawn.emplace_back();
    for (const DrawCall& call : recordedDraws()) {
      std::array<float, 16> m{};
      std::copy(&call.mvp[0][0], &call.mvp[0][0] + 16, m.begin());
      drawn.back().push_back(m);
    }
  }
  return drawn;
}

// The largest difference between the matrices of two frames' draws, each
// relative to the larger of 1 and the value it departs from.
float largestDifference(const std::vector<std::array<float, 16>>& a,
                        const std::vector<std::array<float, 16>>& b) {
  if (a.size() != b.size()) {
    return INFINITY;
  }
  float largest = 0.0f;
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t k = 0; k < 16; ++k) {
      const float scale = std::max(1.0f, std::fabs(b[i][k]));
      largest = std::max(largest, std::fabs(a[i][k] - b[i][k]) / scale);
    }
  }
  return largest;
}

// Each frame is drawn with the view from where the selected walker is at
// that frame, before it steps: in first person the eye rides one step
// behind the figure it is in. A run with a fixed clock makes known walkers,
// and every matrix of its first frames is held to what the program's own
// walker and camera give for that view. A view a frame behind (or the
// first frame's drawn with none) puts the walker a step further off.
TEST(ProgramFrames, EachFrameIsSeenFromWhereItsWalkerIsBeforeItsStep) {
  constexpr unsigned int kSeed = 1767225601;  // s
  constexpr int kFrames = 30;
  LaunchPlan plan = programPlan();
  plan.trace = makeTempDir() + "/run.trace";
  plan.env = preloading(QUILLAN_FIXED_CLOCK, plan.env);
  plan.env["QUILLAN_FIXED_TIME"] = std::to_string(kSeed);
  {
    ProgramRun run(plan);
    ASSERT_NE(run.window, 0ul);
    ASSERT_TRUE(run.waitForFrame(kFrames + 1));
    ASSERT_EQ(run.endWith("q", 60.0), std::optional<int>(0));
  }
  const TracedRun traced = readTrace(plan.trace);
  ASSERT_GE(traced.frames.size(), static_cast<size_t>(kFrames));

  // Far more than float rounding and the trace's printing, far less than
  // what the smallest step (0.02) moves.
  constexpr float kTolerance = 1e-4f;
  const auto expected = firstPersonFrames(kSeed, kFrames, 0);
  const auto oneBehind = firstPersonFrames(kSeed, kFrames, 1);
  ASSERT_GT(largestDifference(expected[1], oneBehind[1]), 100 * kTolerance)
      << "a view a frame behind would not show";
  std::vector<int> wrong;   // frames not drawn as expected
  std::vector<int> behind;  // of them, those drawn with the view a frame behind
  for (int frame = 1; frame <= kFrames; ++frame) {
    const auto& drawn = traced.frames[frame - 1].matrices;
    if (largestDifference(drawn, expected[frame - 1]) > kTolerance) {
      wrong.push_back(frame);
      if (largestDifference(drawn, oneBehind[frame - 1]) <= kTolerance) {
        behind.push_back(frame);
      }
    }
  }
  EXPECT_TRUE(wrong.empty()) << wrong.size() << " of " << kFrames
                             << " frames drawn otherwise, from "
                             << "frame " << (wrong.empty() ? 0 : wrong[0]) << "; " << behind.size()
                             << " of them with the view a frame behind";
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
  ProgramRun run(programPlan());
  ASSERT_NE(run.window, 0ul);
  for (int press = 0; press < GetParam(); ++press) {
    EXPECT_TRUE(run.press("v"));
  }
  EXPECT_EQ(run.endWith("q"), std::optional<int>(0));
  EXPECT_EQ(run.err(), "");
}

INSTANTIATE_TEST_SUITE_P(CameraModes, QuitInEveryMode, ::testing::Values(0, 1, 2, 3));

}  // namespace
