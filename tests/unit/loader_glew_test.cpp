// The GLEW loader's check (platform/common/loader_glew.cpp) that every entry point the
// program calls was loaded.

#include <GL/glew.h>
#include <gtest/gtest.h>

#include "app/loader.h"

namespace {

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
