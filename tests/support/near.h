/*
 * Compares two points coordinate by coordinate and reports both in full at the first one out of
 * tolerance.
 */
#pragma once

#include <cmath>

#include <gtest/gtest.h>
#include <glm/vec3.hpp>

// Whether every coordinate of actual lies within tolerance of expected's.
inline ::testing::AssertionResult near(glm::vec3 actual, glm::vec3 expected,
                                       float tolerance = 1e-4f) {
  for (int i = 0; i < 3; ++i) {
    // Written as a negated <= so that a NaN coordinate fails too.
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
      return ::testing::AssertionFailure()
             << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
             << expected.x << ", " << expected.y << ", " << expected.z << ") within " << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}
