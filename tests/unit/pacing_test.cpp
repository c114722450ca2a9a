#include "app/pacing.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct PacingCase {
  double elapsedMs;
  std::optional<int> sleepMs;
};

TEST(Pacing, SleepsWhatIsLeftOfTheBudgetInWholeMilliseconds) {
  const PacingCase cases[] = {
      {0.0, 12},  // 12.5 truncated
      {2.3, 10},  // 10.2 truncated
      {11.0, 1},
      {12.0, 0},  // under a millisecond left: the sleep is still requested
      {12.4999, 0},
      {12.5, std::nullopt},  // the budget is spent: no sleep at all
      {13.0, std::nullopt},
      {250.0, std::nullopt},
  };
  const double start = 1234.5;  // s, an arbitrary clock reading
  for (const PacingCase& c : cases) {
    EXPECT_EQ(frameSleepMs(start, start + c.elapsedMs / 1000.0), c.sleepMs)
        << "after " << c.elapsedMs << " ms";
  }
}

// The loop's pacing step with an injected clock, sleep and end of a spent
// frame.
double fakeNow = 0.0;
std::vector<int> sleeps;
int spentFrames = 0;
double fakeClock() { return fakeNow; }
void fakeSleep(int ms) { sleeps.push_back(ms); }
void fakeSpent() { ++spentFrames; }

TEST(Pacing, PaceFrameReadsTheClockOnceAndSleepsOnlyWithBudgetLeft) {
  sleeps.clear();
  spentFrames = 0;
  fakeNow = 0.0023;  // s
  paceFrame(0.0, fakeClock, fakeSleep, fakeSpent);
  fakeNow = 0.012;
  paceFrame(0.0, fakeClock, fakeSleep, fakeSpent);
  EXPECT_EQ(spentFrames, 0);
  fakeNow = 0.0125;
  paceFrame(0.0, fakeClock, fakeSleep, fakeSpent);
  fakeNow = 0.250;
  paceFrame(0.0, fakeClock, fakeSleep, fakeSpent);
  EXPECT_EQ(sleeps, (std::vector<int>{10, 0}));
  EXPECT_EQ(spentFrames, 2);  // once for each frame without a sleep, never with one
}

}  // namespace
