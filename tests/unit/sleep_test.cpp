#include "app/sleep.h"

#include <chrono>

#include <gtest/gtest.h>

namespace {

// A sleep may overrun on a busy machine, never fall short: only the lower
// bound is checked.
TEST(Pacing, SleepMsSleepsAtLeastThatManyMilliseconds) {
  for (const int ms : {1, 12, 30}) {
    const auto start = std::chrono::steady_clock::now();
    sleepMs(ms);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ms))
        << ms << " ms";
  }
}

}  // namespace
