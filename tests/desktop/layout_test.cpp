// The keys marked C, V and Q on keyboard layouts other than the US one,
// typed into the real program on an Xvfb display of the test's own.

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process.h"
#include "tests/support/runner.h"
#include "tests/support/trace.h"
#include "tests/support/xvfb.h"

namespace {

const std::string kBinary = QUILLAN_BINARY;
const std::string kSourceDir = QUILLAN_SOURCE_DIR;

struct Layout {
  const char* name;
  std::vector<std::string> setxkbmap;  // its arguments
  const char* keyInQsPlace;            // the keysym of the key where US has Q
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

const Layout kLayouts[] = {
    {"French", {"-layout", "fr"}, "a"},
    {"Dvorak", {"-layout", "us", "-variant", "dvorak"}, "apostrophe"},
};

class KeyboardLayout : public ::testing::TestWithParam<Layout> {
 protected:
  // An Xvfb of its own with the layout set. -noreset keeps the layout when
  // setxkbmap, its last client, disconnects.
  void SetUp() override {
    server_ = startXvfb({"-noreset"});
    ASSERT_FALSE(server_.display.empty()) << "could not start Xvfb";
    setenv("DISPLAY", server_.display.c_str(), 1);
    std::vector<std::string> args = {"setxkbmap"};
    args.insert(args.end(), GetParam().setxkbmap.begin(), GetParam().setxkbmap.end());
    ASSERT_EQ(runCommand(args).status, 0);
    // The layout holds for the clients that come after.
    const CommandResult query = runCommand({"setxkbmap", "-query"});
    ASSERT_NE(query.out.find(GetParam().setxkbmap[1]), std::string::npos) << query.out;
  }
  void TearDown() override { stopXvfb(server_); }

  XvfbServer server_;
};

// The key marked V three times, then C, then Q: each acts once, and the run
// ends with status 0. A traced run shows the camera mode and the selection
// in what each frame draws.
TEST_P(KeyboardLayout, TheKeysMarkedVAndCActOnceAndQEndsTheRun) {
  LaunchPlan plan;
  plan.command = {kBinary};
  plan.cwd = kSourceDir;
  plan.trace = makeTempDir() + "/keys.trace";
  ProgramRun run(plan);
  ASSERT_NE(run.window, 0ul);
  ASSERT_TRUE(run.waitForFrame(110));  // a second walker comes in frame 100
  for (const char* key : {"v", "v", "v", "c"}) {
    EXPECT_TRUE(run.press(key)) << "no frames after " << key;
  }
  ASSERT_EQ(run.endWith("q", 60.0), std::optional<int>(0)) << "Q did not end the run";

  const TracedRun traced = readTrace(plan.trace);
  ASSERT_NE(traced.sphere, 0u);
  // First person, slot 0 selected; V: free look, drawn the same; V: chase;
  // V: the overview, the marker over slot 0; C: the marker over slot 1.
  // A key that acted twice would show other modes or keep slot 0.
  const std::vector<FrameView> expected = {{'F', 0, 0}, {'C', -1, 0}, {'O', 0, 0}, {'O', 1, 0}};
  const std::vector<FrameView> seen = distinctViews(traced);
  EXPECT_EQ(seen, expected) << describe(seen);
}

// The key codes keep acting by their US places: the key where US has Q
// still ends the run.
TEST_P(KeyboardLayout, TheKeyInTheUsPlaceOfQStillEndsTheRun) {
  LaunchPlan plan;
  plan.command = {kBinary};
  plan.cwd = kSourceDir;
  ProgramRun run(plan);
  ASSERT_NE(run.window, 0ul);
  EXPECT_EQ(run.endWith(GetParam().keyInQsPlace, 30.0), std::optional<int>(0));
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyboardLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
