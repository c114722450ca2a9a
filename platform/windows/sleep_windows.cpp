#include "app/sleep.h"

#include <windows.h>  // first: timeapi.h needs its types

#include <timeapi.h>

namespace {

// Windows wakes sleepers on its timer's ticks, about 15.6 ms apart unless a
// program asks for finer ones: a 10 ms sleep would last 15.6 ms and stretch
// every frame. The period of 1 ms is asked for at the first sleep and given
// back when the program ends.
struct FineTimerPeriod {
  FineTimerPeriod() { timeBeginPeriod(1); }
  ~FineTimerPeriod() { timeEndPeriod(1); }
  FineTimerPeriod(const FineTimerPeriod&) = delete;
  FineTimerPeriod& operator=(const FineTimerPeriod&) = delete;
};

}  // namespace

void sleepMs(int ms) {
  static const FineTimerPeriod period;
  // Sleep(0) gives up the rest of the time slice, as the other platforms'
  // zero sleeps do.
  Sleep(static_cast<DWORD>(ms));
}

void endSpentFrame() {}
