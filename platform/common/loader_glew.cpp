#include "app/loader.h"

#include <GL/glew.h>

// GLEW's own numbering of its results, and its entry points.

static_assert(kLoaderOk == GLEW_OK && kLoaderNoGlxDisplay == GLEW_ERROR_NO_GLX_DISPLAY);

// Whether GLEW has loaded every entry point the program calls beyond
// OpenGL 1.1 (whose functions the GL library exports itself): the shader,
// program, uniform, buffer and vertex attribute functions.
bool programEntryPointsLoaded() {
  // Two a line, as the list reads best.
  // clang-format off
  const bool loaded[] = {
      glCreateShader != nullptr,          glShaderSource != nullptr,
      glCompileShader != nullptr,         glGetShaderiv != nullptr,
      glGetShaderInfoLog != nullptr,      glDeleteShader != nullptr,
      glCreateProgram != nullptr,         glAttachShader != nullptr,
      glLinkProgram != nullptr,           glGetProgramiv != nullptr,
      glGetProgramInfoLog != nullptr,     glGetUniformLocation != nullptr,
      glUseProgram != nullptr,            glUniformMatrix4fv != nullptr,
      glGenBuffers != nullptr,            glBindBuffer != nullptr,
      glBufferData != nullptr,            glDeleteBuffers != nullptr,
      glEnableVertexAttribArray != nullptr, glVertexAttribPointer != nullptr,
      glDisableVertexAttribArray != nullptr,
  };
  // clang-format on
  for (const bool entryPoint : loaded) {
    if (!entryPoint) {
      return false;
    }
  }
  return true;
}
