// Recording stand-ins for the multimedia timer's period calls, linked in
// place of winmm's into the timer period test: the sleep's requests land
// here instead of in Windows' timer. Under Wine the timer is the host's, so
// the frame period cannot show the request; this shows it.

#include "tests/windows/timer_period_recorder.h"

#include <windows.h>
// after windows.h, which it needs
#include <timeapi.h>

#include <cstdio>
#include <cstdlib>

std::vector<unsigned int>& beganPeriods() {
  static std::vector<unsigned int> periods;
  return periods;
}

std::vector<unsigned int>& endedPeriods() {
  static std::vector<unsigned int> periods;
  return periods;
}

namespace {

MMRESULT WINAPI recordBegin(UINT period) {
  beganPeriods().push_back(period);
  return TIMERR_NOERROR;
}

MMRESULT WINAPI recordEnd(UINT period) {
  endedPeriods().push_back(period);
  return TIMERR_NOERROR;
}

// The period must be given back when the program ends, which no test case
// sees: this runs after the sleep's own clean-up at exit (it is registered
// before any sleep) and fails the run when the period begun was not ended.
const bool checkedAtExit = [] {
  beganPeriods();  // constructed first, destroyed last
  endedPeriods();
  std::atexit([] {
    if (endedPeriods() != beganPeriods()) {
      std::fprintf(stderr, "the timer periods begun were not all ended at exit\n");
      std::fflush(stderr);
      std::_Exit(1);
    }
  });
  return true;
}();

}  // namespace

// The program's calls go through the import table's pointers, which these
// take the place of.
extern "C" {
decltype(&timeBeginPeriod) __imp_timeBeginPeriod = recordBegin;
decltype(&timeEndPeriod) __imp_timeEndPeriod = recordEnd;
}
