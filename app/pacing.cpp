#include "app/pacing.h"

#include <cerrno>
#include <ctime>

std::optional<int> frameSleepMs(double frameStart, double now) {
  const double remaining = kFrameBudgetMs - (now - frameStart) * 1000.0;  // ms
  if (remaining > 0.0) {
    return static_cast<int>(remaining);
  }
  return std::nullopt;
}

void paceFrame(double frameStart, double (*clock)(), void (*sleep)(int ms)) {
  if (const std::optional<int> ms = frameSleepMs(frameStart, clock())) {
    sleep(*ms);
  }
}

void sleepMs(int ms) {
  timespec request{ms / 1000, (ms % 1000) * 1000000L};
  timespec remaining{};
  // nanosleep, unlike a zero sleep_for, makes the system call even for 0.
  while (nanosleep(&request, &remaining) != 0 && errno == EINTR) {
    request = remaining;
  }
}
