#pragma once

#include <vector>

// The periods (ms) given to timeBeginPeriod and timeEndPeriod, in order,
// by a test binary linked with the recorder in place of winmm.
std::vector<unsigned int>& beganPeriods();
std::vector<unsigned int>& endedPeriods();
