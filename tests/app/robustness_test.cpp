// The real program under a changing window and a storm of keys, seen from
// outside through a trace of what it drew.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/runner.h"
#include "tests/support/trace.h"
#include "tests/support/x11.h"

namespace {

// The aspect ratio the projection of a draw was made with. A sphere is
// scaled alike in x, y and z and the view and model only turn and move it,
// so the rows of its MVP's upper-left 3x3 are those of the projection,
// scaled alike: row y over row x is the aspect.
float aspectOf(const std::array<float, 16>& mvp) {
  const auto rowLength = [&](int row) { return std::hypot(mvp[row], mvp[4 + row], mvp[8 + row]); };
  return rowLength(1) / rowLength(0);
}

TEST(Robustness, TheViewportFollowsTheWindowDownToOnePixelAndBack) {
  const std::string trace = makeTempDir() + "/run.trace";
  ProgramRun run({{QUILLAN_BINARY}, QUILLAN_SOURCE_DIR, {}, trace});  // traced, frames counted
  ASSERT_NE(run.window, 0ul);
  ASSERT_TRUE(run.waitForFrame(3));  // a few frames at the first size
  const std::vector<std::pair<int, int>> sizes = {{1, 1}, {320, 200}, {1200, 300}, {1024, 768}};
  for (const auto& [width, height] : sizes) {
    runCommand({"xdotool", "windowsize", "--sync", std::to_string(run.window),
                std::to_string(width), std::to_string(height)});
    ASSERT_TRUE(run.waitForFrame(run.frames() + 5));
  }
  ASSERT_EQ(run.endWith("q", 60.0), std::optional<int>(0));

  // The viewport of each frame, with repeats dropped.
  // The projection keeps its 4/3 whatever the window's shape: the picture
  // stretches with the window.
  const TracedRun traced = readTrace(trace);
  std::vector<std::pair<int, int>> seen;
  int spheres = 0;
  for (const TracedFrame& frame : traced.frames) {
    const std::pair<int, int> size(frame.viewportWidth, frame.viewportHeight);
    if (seen.empty() || seen.back() != size) {
      seen.push_back(size);
    }
    for (size_t draw = 0; draw < frame.matrices.size(); ++draw) {
      if (frame.positionBuffers[draw] == traced.sphere) {
        ++spheres;
        ASSERT_NEAR(aspectOf(frame.matrices[draw]), 4.0f / 3.0f, 1e-4f)
            << "in a " << size.first << "x" << size.second << " viewport";
      }
    }
  }
  EXPECT_GT(spheres, 0);
  std::vector<std::pair<int, int>> expected = {{1024, 768}};
  expected.insert(expected.end(), sizes.begin(), sizes.end());
  EXPECT_EQ(seen, expected);
}

TEST(Robustness, AStormOfKeysLeavesModeAndSelectionConsistent) {
  const std::string trace = makeTempDir() + "/run.trace";
  ProgramRun run({{QUILLAN_BINARY}, QUILLAN_SOURCE_DIR, {}, trace});  // traced, frames counted
  ASSERT_NE(run.window, 0ul);
  ASSERT_TRUE(run.waitForFrame(230));  // a few walkers to choose from
  // Thousands of presses and releases of C and V, with and without
  // modifiers, 1 ms apart; V 2003 times, so the storm ends in the overview.
  const std::vector<std::string> keys = {
      "c", "v", "shift+c", "ctrl+v", "alt+c", "shift+ctrl+v", "c", "super+c"};
  std::vector<std::string> storm;
  int vPresses = 0;
  for (int i = 0; vPresses < 2003; ++i) {
    const std::string& key = keys[i % keys.size()];
    storm.push_back(key);
    vPresses += key.back() == 'v';
  }
  ASSERT_GT(storm.size(), 5000u);
  // In bursts of 200 keys, each awaited by what the program has seen: once
  // a burst has reached the X server, the next frame's event polling takes
  // in all that is queued, and four frames on the program has drawn with
  // it. So a slow machine makes the storm longer, never a failure.
  constexpr size_t kBurst = 200;
  for (size_t first = 0; first < storm.size(); first += kBurst) {
    std::vector<std::string> command = {
        "xdotool", "windowfocus", "--sync", std::to_string(run.window), "key", "--delay", "1"};
    const size_t end = std::min(storm.size(), first + kBurst);
    command.insert(command.end(), storm.begin() + first, storm.begin() + end);
    ASSERT_EQ(runCommand(command, 120).status, 0) << "keys " << first << " to " << end;
    ASSERT_TRUE(run.waitForFrame(run.frames() + 4)) << "no frames after key " << end;
  }
  ASSERT_EQ(run.endWith("q", 60.0), std::optional<int>(0));

  const TracedRun traced = readTrace(trace);
  ASSERT_GT(traced.frames.size(), 10u);
  for (size_t i = 0; i < traced.frames.size(); ++i) {
    const FrameView view = viewOf(traced.frames[i], traced.sphere);
    ASSERT_TRUE(view.wholeFigures) << "frame " << i;
    // One selected walker, no more: headless in first person and free
    // look, under the marker in the overview, like the others in the chase.
    ASSERT_EQ(view.marked, view.look == 'C' ? 0 : 1) << "frame " << i;
  }
  const FrameView last = viewOf(traced.frames.back(), traced.sphere);
  EXPECT_EQ(last.look, 'O');
}

}  // namespace
