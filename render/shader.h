#pragma once

#include <istream>
#include <string>

// The source text handed to the compiler for a shader file: a line feed in
// front of every line the file holds. An empty file gives an empty source;
// line n of the file is line n + 1 of the source.
std::string assembleShaderSource(std::istream& file);

// Compiles the two files and links them into one program, printing the
// progress lines and the driver's logs on standard output. Returns 0, after
// one line of explanation, when the vertex file cannot be opened; otherwise
// the program's name, whether compiling and linking worked or not.
unsigned int loadShaderProgram(const char* vertexFilePath, const char* fragmentFilePath);
