// The link log the driver gives for a pair of shader files, compiled as the
// program's loader compiles them, on a hidden window of the display that
// DISPLAY names: written to standard output as the driver gives it, nothing
// when it gives none. Tests hold the program to it, whatever the driver's
// version says.
//   driver_link_log VERTEX-FILE FRAGMENT-FILE

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/glfw_platform.h"
#include "render/shader.h"
#include "render/shader_dialect.h"

namespace {

GLuint compiled(GLenum stage, const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::string fileText((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string source = compilerSource(assembleShaderSource(std::move(fileText)));
  const char* text = source.c_str();
  const GLuint shader = glCreateShader(stage);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  return shader;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: driver_link_log VERTEX-FILE FRAGMENT-FILE\n", stderr);
    return 2;
  }
  glfwSetErrorCallback([](int, const char* text) { std::fprintf(stderr, "GLFW: %s\n", text); });
  chooseWindowPlatform();
  if (!glfwInit()) {
    return 1;
  }
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  GLFWwindow* window = glfwCreateWindow(64, 64, "driver link log", nullptr, nullptr);
  if (window == nullptr) {
    return 1;
  }
  glfwMakeContextCurrent(window);
  glewExperimental = GL_TRUE;
  if (glewInit() != GLEW_OK) {
    return 1;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, compiled(GL_VERTEX_SHADER, argv[1]));
  glAttachShader(program, compiled(GL_FRAGMENT_SHADER, argv[2]));
  glLinkProgram(program);
  GLint length = 0;
  glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  if (length > 0) {
    std::vector<char> log(static_cast<size_t>(length) + 1, '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    std::fputs(log.data(), stdout);
  }
  glfwDestroyWindow(window);
  glfwTerminate();
  return 0;
}
