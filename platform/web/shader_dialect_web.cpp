#include "render/shader_dialect.h"

// GLSL ES 3.00 for WebGL 2: the version directive must be the very first
// line, so the line feed the assembly puts before the file's first line
// goes. WebGL reports an empty log as one byte long (its NUL alone): there
// is nothing in it to print.

std::string compilerSource(const std::string& assembled) {
  if (!assembled.empty() && assembled.front() == '\n') {
    return assembled.substr(1);
  }
  return assembled;
}

bool infoLogPrinted(int InfoLogLength) { return InfoLogLength > 1; }
