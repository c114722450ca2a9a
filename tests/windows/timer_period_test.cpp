#include <gtest/gtest.h>

#include <vector>

#include "app/sleep.h"
#include "tests/windows/timer_period_recorder.h"

namespace {

// The 1 ms period is asked for once, at the first sleep, and held for the
// rest of the run: Windows' default of about 15.6 ms would round every
// sleep up to it. It is given back at exit (checked by the recorder).
TEST(TimerPeriod, OneMillisecondIsAskedForAtTheFirstSleepAndHeldForTheRun) {
  EXPECT_TRUE(beganPeriods().empty()) << "asked for before any sleep";
  sleepMs(0);
  EXPECT_EQ(beganPeriods(), std::vector<unsigned int>{1});
  for (const int ms : {1, 2, 0, 1}) {
    sleepMs(ms);
  }
  EXPECT_EQ(beganPeriods(), std::vector<unsigned int>{1}) << "asked for again";
  EXPECT_TRUE(endedPeriods().empty()) << "given back during the run";
}

}  // namespace
