#pragma once

#include "app/pacing.h"

// Steps of the frame loop drawn at a display's refreshes, where a page can
// show a picture only at a refresh: step k is due kFrameBudgetMs after step
// k - 1, whatever the refresh rate, and is drawn at the first refresh at or
// after its time, or at once when it is already due. So at 60, 120 or 144 Hz
// the loop still draws 80 steps a second, each advancing every walker once.

// Steps drawn one after another without waiting for a refresh, the first
// included: enough to keep up at refresh rates down to about 27 Hz, few
// enough that the page still gets its turn after a run of heavy steps.
constexpr int kMaxStepsPerRefresh = 3;

// A lag behind the schedule of more than this at a refresh is dropped, not
// raced through: after a hidden page, whose refreshes the browser pauses,
// the loop goes on from that refresh, with the kMaxStepsPerRefresh steps
// that one refresh draws when it is behind.
constexpr double kMaxLagMs = kMaxStepsPerRefresh * kFrameBudgetMs;  // ms

// The step the loop drew last.
struct StepSchedule {
  double dueMs;          // ms, on the clock the refreshes are timed by
  int stepsThisRefresh;  // drawn since the loop last waited, this one included
};

// The loop's first step, drawn before any refresh, whose successor is due
// dueInMs after nowMs.
StepSchedule firstStep(double nowMs, double dueInMs);

// Ends the step drawn last and returns the next one's schedule; the loop
// draws it as soon as this returns. It goes on at once if that step is due
// by clockMs() and fewer than kMaxStepsPerRefresh steps have been drawn
// since the last wait; otherwise it waits through waitForRefreshMs (which
// returns each refresh's time) until the first refresh at or after the
// step's time.
StepSchedule nextStep(StepSchedule last, double (*clockMs)(), double (*waitForRefreshMs)());
