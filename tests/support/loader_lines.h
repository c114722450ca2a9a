#pragma once

#include <string>

// What the shader loader prints, for the tests to expect.

inline const std::string kVertexShaderFile = "Shaders/VertexShader.vertexshader";
inline const std::string kFragmentShaderFile = "Shaders/FragmentShader.fragmentshader";
inline const std::string kLinkingLine = "Linking program\n";

inline std::string compilingLine(const std::string& path) {
  return "Compiling shader : " + path + "\n";
}

inline std::string cannotOpenLine(const std::string& path) {
  return "Impossible to open " + path +
         ". Are you in the right diRectStructory ? Don't forget to read the FAQ !\n";
}

// A normal start: both files compile and link with empty logs.
inline std::string normalLoaderLines() {
  return compilingLine(kVertexShaderFile) + compilingLine(kFragmentShaderFile) + kLinkingLine;
}
