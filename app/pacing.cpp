/*
 * Turns a frame's elapsed time into a sleep or a call to spent.
 */
#include "app/pacing.h"

std::optional<int> frameSleepMs(double frameStart, double now) {
  const double remaining = kFrameBudgetMs - (now - frameStart) * 1000.0;  // ms
  // From 1.000 to 1.004 s leaves 8.5 ms, giving 8; at 1.012 it gives 0, still a sleep.
  if (remaining > 0.0) {
    return static_cast<int>(remaining);
  }
  return std::nullopt;
}

void paceFrame(double frameStart, double (*clock)(), void (*sleep)(int ms), void (*spent)()) {
  if (const std::optional<int> ms = frameSleepMs(frameStart, clock())) {
    sleep(*ms);
  } else {
    spent();
  }
}
