/*
 * Registers the display environment before RUN_ALL_TESTS, which sets it up.
 */
#include <gtest/gtest.h>

#include "tests/support/display.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  useTestDisplay();
  return RUN_ALL_TESTS();
}
