#include "app/refresh_pacing.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A display that refreshes every periodMs from time 0, but shows no
// refresh from pauseFromMs to pauseToMs (a hidden page), and a loop whose
// steps each take stepMs, one of them (slowStep) slowStepMs instead.
struct Rig {
  double periodMs;
  double stepMs = 1.0;
  double pauseFromMs = 0.0;
  double pauseToMs = 0.0;
  int slowStep = -1;
  double slowStepMs = 0.0;
};

struct DrawnStep {
  double startMs;
  double dueMs;
  int refresh;  // the number of the refresh the loop waited for last (0: none yet)
};

Rig rig;
double now = 0.0;     // ms
int refreshes = 0;    // waited for
int nextRefresh = 0;  // its number: the refresh at nextRefresh * periodMs

double fakeClock() { return now; }

// The first refresh after now, as a browser's next animation frame.
double fakeRefresh() {
  auto time = [] { return nextRefresh * rig.periodMs; };
  while (time() <= now || (time() > rig.pauseFromMs && time() < rig.pauseToMs)) ++nextRefresh;
  now = time();
  ++refreshes;
  return now;
}

// The loop as the program runs it, for its steps started before untilMs:
// the first at 0, each one paced through nextStep.
std::vector<DrawnStep> run(const Rig& s, double untilMs) {
  rig = s;
  now = 0.0;
  refreshes = 0;
  nextRefresh = 0;
  std::vector<DrawnStep> steps;
  StepSchedule schedule{};
  while (now < untilMs) {
    const int index = static_cast<int>(steps.size());
    steps.push_back({now, index == 0 ? 0.0 : schedule.dueMs, refreshes});
    now += index == s.slowStep ? s.slowStepMs : s.stepMs;
    // The first step's sleep is what the frame budget leaves.
    schedule = index == 0
                   ? nextStep(firstStep(now, kFrameBudgetMs - s.stepMs), fakeClock, fakeRefresh)
                   : nextStep(schedule, fakeClock, fakeRefresh);
  }
  return steps;
}

// How many steps each refresh the loop waited for drew, in order.
std::vector<int> stepsPerRefresh(const std::vector<DrawnStep>& steps) {
  std::vector<int> counts(steps.back().refresh + 1, 0);
  for (const DrawnStep& step : steps) ++counts[step.refresh];
  return std::vector<int>(counts.begin() + 1, counts.end());
}

TEST(RefreshPacing, AtSixtyHertzTheRefreshesDrawOneOneTwoStepsInTurn) {
  const std::vector<DrawnStep> steps = run({1000.0 / 60.0}, 200.0);
  // Steps due 12.5 ms apart, refreshes 16.7 ms apart: the third refresh
  // (50 ms) draws the step due at 37.5 and, at once, the one due at 50.
  const std::vector<int> refreshOfStep = {0, 1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9};
  ASSERT_GE(steps.size(), refreshOfStep.size());
  for (std::size_t k = 0; k < refreshOfStep.size(); ++k) {
    EXPECT_EQ(steps[k].refresh, refreshOfStep[k]) << "step " << k;
  }
}

TEST(RefreshPacing, EveryRefreshRateDrawsEightyStepsASecondEachAtItsTimeOrTheNextRefresh) {
  for (const double hertz : {30.0, 60.0, 75.0, 120.0, 144.0}) {
    const double periodMs = 1000.0 / hertz;
    const std::vector<DrawnStep> steps = run({periodMs}, 4000.0);
    // 4 s at 80 a second, but for those due since the last refresh in it.
    EXPECT_NEAR(steps.size(), 320.0, std::ceil(periodMs / kFrameBudgetMs)) << hertz << " Hz";
    for (std::size_t k = 0; k < steps.size(); ++k) {
      // On a fixed schedule: no step stretched, none dropped.
      ASSERT_DOUBLE_EQ(steps[k].dueMs, k * kFrameBudgetMs) << hertz << " Hz, step " << k;
      // Never early, and at the first refresh at or after its time (or
      // right after the step before, drawn there).
      ASSERT_GE(steps[k].startMs, steps[k].dueMs) << hertz << " Hz, step " << k;
      ASSERT_LT(steps[k].startMs, steps[k].dueMs + periodMs + 2.0 * rig.stepMs)
          << hertz << " Hz, step " << k;
    }
    const std::vector<int> counts = stepsPerRefresh(steps);
    const int most = *std::max_element(counts.begin(), counts.end());
    EXPECT_EQ(most, static_cast<int>(std::ceil(periodMs / kFrameBudgetMs))) << hertz << " Hz";
  }
}

TEST(RefreshPacing, HeavyStepsDrawAtMostThreeARefreshSoThePageStillGetsItsTurns) {
  // Every step takes 20 ms, more than its budget: each one is due when the
  // one before ends, and the page gets a refresh after every third.
  const std::vector<DrawnStep> steps = run({1000.0 / 60.0, 20.0}, 2000.0);
  const std::vector<int> counts = stepsPerRefresh(steps);
  ASSERT_GT(counts.size(), 10u);
  for (const int count : counts) EXPECT_EQ(count, kMaxStepsPerRefresh);
}

TEST(RefreshPacing, AShortLagIsCaughtUpAndTheScheduleKept) {
  // One step of 30 ms: the two steps due meanwhile follow it at once.
  const std::vector<DrawnStep> steps = run({1000.0 / 60.0, 1.0, 0.0, 0.0, 10, 30.0}, 1000.0);
  EXPECT_NEAR(steps.size(), 80, 1);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    ASSERT_DOUBLE_EQ(steps[k].dueMs, k * kFrameBudgetMs) << "step " << k;
  }
  EXPECT_EQ(steps[11].refresh, steps[10].refresh);
  EXPECT_EQ(steps[12].refresh, steps[10].refresh);
  EXPECT_GT(steps[13].refresh, steps[10].refresh);
}

TEST(RefreshPacing, ALongerLagIsDroppedNotRacedThrough) {
  // No refresh for a second, as for a hidden page: the loop waits, and the
  // first refresh after it draws the three steps one refresh may, due up to
  // that refresh; the schedule goes on from there.
  const Rig hidden{1000.0 / 60.0, 1.0, 500.0, 1500.0};
  const std::vector<DrawnStep> steps = run(hidden, 2500.0);
  const auto resumed = std::find_if(steps.begin(), steps.end(), [&](const DrawnStep& s) {
    return s.startMs > hidden.pauseFromMs;
  });
  ASSERT_NE(resumed, steps.end());
  ASSERT_GT(std::distance(resumed, steps.end()), kMaxStepsPerRefresh);
  // Drawn at the first refresh after the pause, the last of its steps due
  // at that refresh.
  const double refreshMs = resumed->startMs;
  EXPECT_GE(refreshMs, hidden.pauseToMs);
  EXPECT_LT(refreshMs, hidden.pauseToMs + hidden.periodMs);
  EXPECT_DOUBLE_EQ(resumed->dueMs, refreshMs - (kMaxStepsPerRefresh - 1) * kFrameBudgetMs);
  for (int k = 1; k < kMaxStepsPerRefresh; ++k) {
    EXPECT_EQ(resumed[k].refresh, resumed->refresh) << "step " << k << " after the pause";
  }
  EXPECT_NE(resumed[kMaxStepsPerRefresh].refresh, resumed->refresh)
      << "the next step waits for its own time";
  for (auto step = resumed; step != steps.end(); ++step) {
    ASSERT_DOUBLE_EQ(step->dueMs, resumed->dueMs + (step - resumed) * kFrameBudgetMs);
  }
  // About 40 steps before the pause and 80 in the second after it (and the
  // two the first refresh draws ahead of it), not the 200 of 2.5 s: the
  // second of the pause is not made up.
  EXPECT_NEAR(steps.size(), 40 + 80 + 2, 3);
}

double onlyRefreshMs = 0.0;  // ms
double onlyRefresh() { return onlyRefreshMs; }

// A step due at 12.5 ms that waits for a refresh kMaxLagMs after its time
// or a hair either side of it: up to the bound, the lag is kept and the
// steps due meanwhile are raced through; only beyond it is it dropped.
TEST(RefreshPacing, ALagOfExactlyTheBoundIsRacedThroughNotDropped) {
  const double dueMs = kFrameBudgetMs;
  const double atBoundMs = dueMs + kMaxLagMs;
  struct LagCase {
    const char* name;
    double refreshMs;
    double scheduledMs;  // what nextStep gives the step
  };
  const LagCase cases[] = {
      {"just under the bound", std::nextafter(atBoundMs, 0.0), dueMs},
      {"at the bound", atBoundMs, dueMs},
      {"just over the bound", std::nextafter(atBoundMs, 2.0 * atBoundMs),
       std::nextafter(atBoundMs, 2.0 * atBoundMs) - (kMaxStepsPerRefresh - 1) * kFrameBudgetMs},
  };
  for (const LagCase& c : cases) {
    onlyRefreshMs = c.refreshMs;
    // The step before was the last one its refresh may draw: this one waits.
    const StepSchedule last{dueMs - kFrameBudgetMs, kMaxStepsPerRefresh};
    const StepSchedule next = nextStep(last, fakeClock, onlyRefresh);
    EXPECT_EQ(next.dueMs, c.scheduledMs) << c.name;
    EXPECT_EQ(next.stepsThisRefresh, 1) << c.name;
  }
}

TEST(RefreshPacing, ASlowDisplayDrawsThreeCheapStepsAtEachRefresh) {
  // Below about 27 Hz the schedule falls behind at every refresh, and its
  // lag is dropped each time; each refresh still draws the most steps one
  // may, however little time they take.
  for (const double hertz : {8.0, 12.0, 20.0}) {
    const std::vector<DrawnStep> steps = run({1000.0 / hertz, 0.5}, 3000.0);
    const std::vector<int> counts = stepsPerRefresh(steps);
    ASSERT_GT(counts.size(), 10u) << hertz << " Hz";
    // All but the last refresh, whose steps the run may cut short.
    for (std::size_t r = 0; r + 1 < counts.size(); ++r) {
      EXPECT_EQ(counts[r], kMaxStepsPerRefresh) << hertz << " Hz, refresh " << r + 1;
    }
  }
}

}  // namespace
