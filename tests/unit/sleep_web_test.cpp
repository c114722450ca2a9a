#include <emscripten.h>

#include <gtest/gtest.h>

#include "app/pacing.h"
#include "app/refresh_pacing.h"
#include "app/sleep.h"

// The web's sleep for real, under node with the test display of
// tests/web/unit/fake_display.js: its refreshes counted, and whether the
// program runs inside one of their callbacks.

EM_JS(int, refreshesSoFar, (), { return globalThis.testDisplay.refreshes; });
EM_JS(int, runningInARefresh, (), { return globalThis.testDisplay.inRefresh ? 1 : 0; });
EM_JS(double, clockSeconds, (), { return performance.now() / 1000; });

namespace {

// Runs steps frames of the loop, each busy for workMs, paced as the program
// paces them; returns how long they took, in ms. From the third step on,
// the loop has waited for a refresh at least once, and goes on only inside
// a refresh's callback.
double runSteps(int steps, double workMs) {
  const double start = clockSeconds();
  for (int step = 0; step < steps; ++step) {
    const double frameStart = clockSeconds();
    while ((clockSeconds() - frameStart) * 1000.0 < workMs) {
    }
    paceFrame(frameStart, clockSeconds, sleepMs, endSpentFrame);
    if (step >= kMaxStepsPerRefresh - 1) {
      EXPECT_EQ(runningInARefresh(), 1) << "step " << step << " goes on outside a refresh";
    }
  }
  return (clockSeconds() - start) * 1000.0;
}

TEST(WebSleep, StepsWaitForTheRefreshesAndKeepTheirTimes) {
  const int refreshesBefore = refreshesSoFar();
  const int steps = 24;
  const double elapsedMs = runSteps(steps, 1.0);
  // Before the first refresh waited for, at most kMaxStepsPerRefresh steps
  // go on at once, and that refresh is at most kMaxLagMs behind their
  // schedule; every later step waits for its time.
  EXPECT_GE(elapsedMs, (steps - 2 * kMaxStepsPerRefresh) * kFrameBudgetMs);
  EXPECT_GE(refreshesSoFar() - refreshesBefore, steps / kMaxStepsPerRefresh);
}

TEST(WebSleep, FramesOverTheirBudgetStillGiveThePageARefreshEveryThirdStep) {
  const int refreshesBefore = refreshesSoFar();
  const int steps = 12;
  runSteps(steps, 20.0);  // each frame longer than its budget
  EXPECT_GE(refreshesSoFar() - refreshesBefore, steps / kMaxStepsPerRefresh);
}

}  // namespace
