// The desktop's shader dialect (platform/common/shader_dialect_desktop.cpp): the
// source goes to the compiler as assembled, and every log the driver keeps
// is printed.

#include <gtest/gtest.h>

#include <string>

#include "render/shader_dialect.h"

namespace {

TEST(DesktopShaderDialect, TheCompilerGetsTheSourceAsAssembled) {
  for (const std::string source : {"", "\n", "\n#version 330 core\nvoid main() {}"}) {
    EXPECT_EQ(compilerSource(source), source);
  }
}

TEST(DesktopShaderDialect, PrintsEveryLogTheDriverKeepsEvenAnEmptyOne) {
  // Length 0 is no log; 1 is a log of only its terminating NUL, which the
  // desktop prints all the same.
  const struct {
    int length;
    bool printed;
  } cases[] = {{0, false}, {1, true}, {2, true}, {300, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(infoLogPrinted(c.length), c.printed) << "length " << c.length;
  }
}

}  // namespace
