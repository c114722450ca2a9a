/*
 * Checks assembleShaderSource on file texts held in strings, comparing the whole result for each
 * case.
 */
#include <string>

#include <gtest/gtest.h>

#include "render/shader.h"

namespace {

std::string assembled(const std::string& fileText) { return assembleShaderSource(fileText); }

// A final line feed ends the last line and starts no new one, so "a\n\n" is two lines, "a" and an
// empty one, and gives "\na\n".
TEST(ShaderSource, PutsALineFeedBeforeEveryLineOfTheFile) {
  // Long enough to show a line cut or split by a small fixed buffer.
  const std::string longLine(64 * 1024, 'x');
  const struct {
    const char* what;
    std::string file;
    std::string source;
  } cases[] = {
      {"empty file", "", ""},
      {"one empty line", "\n", "\n"},
      {"two lines with the final line feed", "first\nsecond\n", "\nfirst\nsecond"},
      {"two lines without it", "first\nsecond", "\nfirst\nsecond"},
      {"an empty middle line stays", "a\n\nb\n", "\na\n\nb"},
      {"only one final line feed is dropped", "a\n\n", "\na\n"},
      {"a version line becomes line 2", "#version 330 core\nvoid main() {}\n",
       "\n#version 330 core\nvoid main() {}"},
      {"a line of 64 KiB", longLine + "\nend\n", "\n" + longLine + "\nend"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(assembled(c.file), c.source) << c.what;
  }
}

}  // namespace
