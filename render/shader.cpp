#include "render/shader.h"

#include <GL/glew.h>

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "render/regular_file.h"
#include "render/shader_dialect.h"

std::string assembleShaderSource(std::string fileText) {
  // Line by line, a line feed before each line and none after the last, is
  // the text with a line feed in front and its one final line feed gone.
  if (fileText.empty()) {
    return fileText;
  }
  if (fileText.back() == '\n') {
    fileText.pop_back();
  }
  fileText.insert(fileText.begin(), '\n');
  return fileText;
}

namespace {

// The assembled source of a shader file, or nothing when it is not a
// regular file that can be read: a directory, a pipe, a device or a file
// too large for a shader counts as missing.
std::optional<std::string> readShaderFile(const char* path) {
  std::optional<std::string> bytes = readRegularFile(path, kMaxShaderFileBytes);
  if (!bytes) {
    return std::nullopt;
  }
  return assembleShaderSource(std::move(*bytes));
}

// Prints a shader's or a program's info log, if the driver keeps one.
template <typename GetLength, typename GetLog>
void printInfoLog(GLuint object, GetLength getLength, GetLog getLog) {
  GLint InfoLogLength = 0;
  getLength(object, GL_INFO_LOG_LENGTH, &InfoLogLength);
  if (infoLogPrinted(InfoLogLength)) {
    std::vector<char> ErrorMessage(static_cast<size_t>(InfoLogLength) + 1, '\0');
    getLog(object, InfoLogLength, nullptr, ErrorMessage.data());
    std::printf("%s\n", ErrorMessage.data());
  }
}

void compileShader(GLuint shader, const char* path, const std::string& code) {
  std::printf("Compiling shader : %s\n", path);
  const std::string source = compilerSource(code);
  const char* SourcePointer = source.c_str();
  glShaderSource(shader, 1, &SourcePointer, nullptr);
  glCompileShader(shader);
  printInfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
}

}  // namespace

unsigned int loadShaderProgram(const char* vertexFilePath, const char* fragmentFilePath) {
  const GLuint VertexShaderID = glCreateShader(GL_VERTEX_SHADER);
  const GLuint FragmentShaderID = glCreateShader(GL_FRAGMENT_SHADER);

  const std::optional<std::string> VertexShaderCode = readShaderFile(vertexFilePath);
  if (!VertexShaderCode) {
    std::printf(
        "Impossible to open %s. Are you in the right diRectStructory ? "
        "Don't forget to read the FAQ !\n",
        vertexFilePath);
    return 0;
  }
  // A fragment file that cannot be read leaves an empty source; the
  // driver's logs say the rest.
  const std::string FragmentShaderCode = readShaderFile(fragmentFilePath).value_or("");

  compileShader(VertexShaderID, vertexFilePath, *VertexShaderCode);
  compileShader(FragmentShaderID, fragmentFilePath, FragmentShaderCode);

  std::printf("Linking program\n");
  const GLuint ProgramID = glCreateProgram();
  glAttachShader(ProgramID, VertexShaderID);
  glAttachShader(ProgramID, FragmentShaderID);
  glLinkProgram(ProgramID);
  printInfoLog(ProgramID, glGetProgramiv, glGetProgramInfoLog);

  // The program keeps what it needs; the shaders go once it is linked.
  glDeleteShader(VertexShaderID);
  glDeleteShader(FragmentShaderID);
  return ProgramID;
}
