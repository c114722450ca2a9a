#include "tests/support/display.h"

#include <cstdlib>

#include <gtest/gtest.h>

namespace {
class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("DISPLAY") != nullptr) {
      return;
    }
    server_ = startXvfb();
    ASSERT_FALSE(server_.display.empty()) << "could not start Xvfb";
    setenv("DISPLAY", server_.display.c_str(), 1);
  }
  void TearDown() override { stopXvfb(server_); }

 private:
  XvfbServer server_;
};
}  // namespace

void useTestDisplay() { ::testing::AddGlobalTestEnvironment(new DisplayEnvironment); }
