#pragma once

#include <cstddef>
#include <string>

// The largest shader file read, in bytes: far above any real shader, and
// small beside the program's own memory. A bigger file counts as one that
// cannot be opened.
constexpr std::size_t kMaxShaderFileBytes = 1 << 20;

// The source text handed to the compiler for a shader file's text: a line
// feed in front of every line the file holds (lines end at a line feed).
// An empty file gives an empty source; line n of the file is line n + 1 of
// the source. Made in place, without a copy of the text.
std::string assembleShaderSource(std::string fileText);

// Compiles the two files and links them into one program, printing the
// progress lines and the driver's logs on standard output. Returns 0, after
// one line of explanation, when the vertex file cannot be opened (or is
// larger than kMaxShaderFileBytes); otherwise
// the program's name, whether compiling and linking worked or not.
unsigned int loadShaderProgram(const char* vertexFilePath, const char* fragmentFilePath);
