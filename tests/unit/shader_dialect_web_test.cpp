// The web's shader dialect (platform/web/shader_dialect_web.cpp), tested on the
// desktop as pure logic: its own binary, since each platform's dialect
// defines the same functions.

#include <string>

#include <gtest/gtest.h>

#include "render/shader.h"
#include "render/shader_dialect.h"

namespace {

std::string compiledFrom(const std::string& fileText) {
  return compilerSource(assembleShaderSource(fileText));
}

TEST(WebShaderDialect, TheVersionDirectiveComesFirstAndNothingElseChanges) {
  const struct {
    const char* what;
    std::string file;
    std::string source;
  } cases[] = {
      {"a version line is line 1", "#version 300 es\nvoid main() {}\n",
       "#version 300 es\nvoid main() {}"},
      {"only the assembly's line feed goes", "\n#version 300 es\n", "\n#version 300 es"},
      {"one line", "void main() {}", "void main() {}"},
      {"empty file", "", ""},
      {"one empty line", "\n", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(compiledFrom(c.file), c.source) << c.what;
  }
  EXPECT_EQ(compilerSource("no leading line feed"), "no leading line feed");
}

TEST(WebShaderDialect, PrintsOnlyALogWithTextInIt) {
  // WebGL reports an empty log as length 1, its terminating NUL.
  EXPECT_FALSE(infoLogPrinted(0));
  EXPECT_FALSE(infoLogPrinted(1));
  EXPECT_TRUE(infoLogPrinted(2));
  EXPECT_TRUE(infoLogPrinted(300));
}

}  // namespace
