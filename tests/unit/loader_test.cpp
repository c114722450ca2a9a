#include "app/loader.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

namespace {

struct LoaderCase {
  unsigned int result;
  bool contextCurrent;
  bool entryPointsLoaded;
  bool accepted;
};

const LoaderCase kCases[] = {
    // GLEW_OK goes on as it always has.
    {kLoaderOk, true, true, true},
    {kLoaderOk, false, false, true},
    // No GLX display (an EGL context): only with a current context and
    // every entry point loaded.
    {kLoaderNoGlxDisplay, true, true, true},
    {kLoaderNoGlxDisplay, false, true, false},
    {kLoaderNoGlxDisplay, true, false, false},
    {kLoaderNoGlxDisplay, false, false, false},
    // Every other failure ends start-up, whatever else holds.
    {GLEW_ERROR_NO_GL_VERSION, true, true, false},
    {GLEW_ERROR_GL_VERSION_10_ONLY, true, true, false},
    {GLEW_ERROR_GLX_VERSION_11_ONLY, true, true, false},
    {5, true, true, false},
    {0xffffffffu, true, true, false},
};

TEST(Loader, OnlyGlewOkAndNoGlxDisplayWithAWorkingContextGoOn) {
  for (const LoaderCase& c : kCases) {
    EXPECT_EQ(loaderResultAccepted(c.result, c.contextCurrent, c.entryPointsLoaded), c.accepted)
        << "result " << c.result << ", context current " << c.contextCurrent
        << ", entry points loaded " << c.entryPointsLoaded;
  }
}

// The entry points the program calls beyond OpenGL 1.1, as GLEW holds
// them: pointers that glewInit fills in, or leaves null when the driver has
// no such function.
struct EntryPoint {
  const char* name;
  void** pointer;
};

const EntryPoint kEntryPoints[] = {
    {"glCreateShader", reinterpret_cast<void**>(&glCreateShader)},
    {"glShaderSource", reinterpret_cast<void**>(&glShaderSource)},
    {"glCompileShader", reinterpret_cast<void**>(&glCompileShader)},
    {"glGetShaderiv", reinterpret_cast<void**>(&glGetShaderiv)},
    {"glGetShaderInfoLog", reinterpret_cast<void**>(&glGetShaderInfoLog)},
    {"glDeleteShader", reinterpret_cast<void**>(&glDeleteShader)},
    {"glCreateProgram", reinterpret_cast<void**>(&glCreateProgram)},
    {"glAttachShader", reinterpret_cast<void**>(&glAttachShader)},
    {"glLinkProgram", reinterpret_cast<void**>(&glLinkProgram)},
    {"glGetProgramiv", reinterpret_cast<void**>(&glGetProgramiv)},
    {"glGetProgramInfoLog", reinterpret_cast<void**>(&glGetProgramInfoLog)},
    {"glGetUniformLocation", reinterpret_cast<void**>(&glGetUniformLocation)},
    {"glUseProgram", reinterpret_cast<void**>(&glUseProgram)},
    {"glUniformMatrix4fv", reinterpret_cast<void**>(&glUniformMatrix4fv)},
    {"glGenBuffers", reinterpret_cast<void**>(&glGenBuffers)},
    {"glBindBuffer", reinterpret_cast<void**>(&glBindBuffer)},
    {"glBufferData", reinterpret_cast<void**>(&glBufferData)},
    {"glDeleteBuffers", reinterpret_cast<void**>(&glDeleteBuffers)},
    {"glEnableVertexAttribArray", reinterpret_cast<void**>(&glEnableVertexAttribArray)},
    {"glVertexAttribPointer", reinterpret_cast<void**>(&glVertexAttribPointer)},
    {"glDisableVertexAttribArray", reinterpret_cast<void**>(&glDisableVertexAttribArray)},
};

// Without a context nothing is loaded here; the test fills the pointers in
// itself (with an address that is never called) and empties them again.
TEST(Loader, TheEntryPointsCountAsLoadedOnlyWhenEveryOneIs) {
  static int somewhere = 0;
  const auto setAll = [](void* value) {
    for (const EntryPoint& e : kEntryPoints) {
      *e.pointer = value;
    }
  };
  setAll(nullptr);
  EXPECT_FALSE(programEntryPointsLoaded()) << "none loaded";
  setAll(&somewhere);
  EXPECT_TRUE(programEntryPointsLoaded()) << "all loaded";
  for (const EntryPoint& missing : kEntryPoints) {
    *missing.pointer = nullptr;
    EXPECT_FALSE(programEntryPointsLoaded()) << "all but " << missing.name << " loaded";
    *missing.pointer = &somewhere;
  }
  setAll(nullptr);
}

}  // namespace
