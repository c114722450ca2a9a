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
  return {refreshMs - dueMs > kMaxLagMs ? refreshMs : dueMs, 1};
}
