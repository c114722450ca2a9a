/*
 * Gets a display server for the whole test run through a GoogleTest environment, which keeps the
 * server record so TearDown can stop it.
 */
#include "tests/support/display.h"

#include <gtest/gtest.h>

namespace {
class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    server_ = ensureDisplay();
    ASSERT_FALSE(server_.display.empty()) << "could not start Xvfb";
  }
  void TearDown() override { stopXvfb(server_); }

 private:
  XvfbServer server_;
};
}  // namespace

void useTestDisplay() { ::testing::AddGlobalTestEnvironment(new DisplayEnvironment); }
