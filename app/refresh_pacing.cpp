#include "app/refresh_pacing.h"

StepSchedule firstStep(double nowMs, double dueInMs) {
  return {nowMs + dueInMs - kFrameBudgetMs, 1};
}

StepSchedule nextStep(StepSchedule last, double (*clockMs)(), double (*waitForRefreshMs)()) {
  const double dueMs = last.dueMs + kFrameBudgetMs;
  if (last.stepsThisRefresh < kMaxStepsPerRefresh && clockMs() >= dueMs) {
    return {dueMs, last.stepsThisRefresh + 1};
  }
  double refreshMs = waitForRefreshMs();
  while (refreshMs < dueMs) {
    refreshMs = waitForRefreshMs();
  }
  // A lag longer than one refresh can draw is dropped, but only down to
  // what it can: the steps due by the refresh still run in it, so a slow
  // display gets kMaxStepsPerRefresh steps at each of its refreshes.
  const double caughtUpMs = refreshMs - (kMaxStepsPerRefresh - 1) * kFrameBudgetMs;
  return {refreshMs - dueMs > kMaxLagMs ? caughtUpMs : dueMs, 1};
}
