#pragma once

#include <optional>

// Every frame is given this long, measured from its start to the end of its
// event polling; what is left over is slept away.
constexpr double kFrameBudgetMs = 12.5;  // ms

// The sleep that ends a frame begun at frameStart and now at now (both in
// seconds on the same clock): the remaining budget truncated to whole
// milliseconds, 0 included, or nothing once the budget is spent.
std::optional<int> frameSleepMs(double frameStart, double now);

// Reads the clock once and sleeps as frameSleepMs says; a frame with no
// sleep due ends through spent instead.
void paceFrame(double frameStart, double (*clock)(), void (*sleep)(int ms), void (*spent)());
