#pragma once

#include <cmath>

#include <glm/vec3.hpp>
#include <gtest/gtest.h>

// Whether every coordinate of actual lies within tolerance of expected's.
inline ::testing::AssertionResult near(glm::vec3 actual, glm::vec3 expected,
                                       float tolerance = 1e-4f) {
  for (int i = 0; i < 3; ++i) {
    if (!(std::fabs(actual[i] - expected[i]) <= tolerance)) {
      return ::testing::AssertionFailure()
             << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not ("
             << expected.x << ", " << expected.y << ", " << expected.z << ") within "
             << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}
