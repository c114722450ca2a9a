// GoogleTest's main for the web build. Its result leaves through exit():
// once a test has slept, main has unwound to node's event loop and come
// back, and what it returns reaches no one.

#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::exit(RUN_ALL_TESTS());
}
