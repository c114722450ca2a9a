// The window searches the tests wait with, on a display where windows come
// and go all the time, as they do while Wine starts: a search that a
// vanishing window ends is made again, so the window is found, and a window
// shown is never taken for none.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/support/process.h"
#include "tests/support/x11.h"
#include "tests/support/xvfb.h"

namespace {

// An Xvfb of the test's own, DISPLAY pointed at it while the test runs, and
// tests/support/window_churn.c making and destroying windows on it, the one
// named `name` mapped after `after` others.
struct ChurningDisplay {
  XvfbServer server = startXvfb();
  std::string before = std::getenv("DISPLAY") != nullptr ? std::getenv("DISPLAY") : "";
  Child churn;
  ChurningDisplay(const std::string& name, long after) {
    if (!server.display.empty()) {
      setenv("DISPLAY", server.display.c_str(), 1);
      churn = startChild({QUILLAN_WINDOW_CHURN, name, std::to_string(after)}, ".");
    }
  }
  ChurningDisplay(const ChurningDisplay&) = delete;
  ChurningDisplay& operator=(const ChurningDisplay&) = delete;
  ~ChurningDisplay() {
    if (churn.pid > 0) {
      kill(-churn.pid, SIGKILL);
      waitChild(churn, 10);
    }
    stopXvfb(server);
    setenv("DISPLAY", before.c_str(), 1);
  }
};

// About 1,500 windows made and destroyed first: a few seconds of searches
// that die of BadWindow about half the time.
TEST(WindowSearch, FindsAWindowThatComesWhileOthersVanish) {
  const ChurningDisplay display("Quillan", 1500);
  ASSERT_FALSE(display.server.display.empty());
  EXPECT_NE(waitForWindowOf(display.churn, "Quillan", 120), 0ul) << readFile(display.churn.errPath);
  EXPECT_TRUE(stillRunning(display.churn)) << readFile(display.churn.errPath);
}

// A window shown is seen shown in every look, and one never made in none.
TEST(WindowSearch, SaysWhetherAWindowIsShownWhileOthersVanish) {
  const ChurningDisplay display("Quillan", 0);
  ASSERT_FALSE(display.server.display.empty());
  ASSERT_NE(waitForWindowOf(display.churn, "Quillan", 120), 0ul);
  for (int look = 0; look < 20; ++look) {
    EXPECT_EQ(windowShown("Quillan"), std::optional<bool>(true)) << "look " << look;
    EXPECT_EQ(windowShown("Quillan - error"), std::optional<bool>(false)) << "look " << look;
  }
  EXPECT_TRUE(stillRunning(display.churn)) << readFile(display.churn.errPath);
}

}  // namespace
