/*
 * Checks loadShaderProgram against the real GL driver, by the exact text it prints and the state
 * of the program it returns. For each test SetUp requires the shared GL window and picks paths in
 * a scratch folder, so a test decides what the loader meets by writing a source there or leaving
 * it out. The load helper then runs the loader with standard output sent to a file and hands back
 * both the text and the program name.
 */
#include <GL/glew.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "render/shader.h"
#include "tests/support/gl_context.h"
#include "tests/support/loader_lines.h"
#include "tests/support/process.h"

namespace {

// What fn writes to standard output.
std::string capturedStdout(const std::function<void()>& fn) {
  const std::string path = makeTempDir() + "/stdout";
  // Text already buffered must leave before descriptor 1 is switched, or it would land in the
  // capture file.
  std::fflush(stdout);
  const int saved = dup(1);
  std::FILE* file = std::fopen(path.c_str(), "w");
  dup2(fileno(file), 1);
  fn();
  // Flushed while descriptor 1 still points at the file; after the restore, anything left in the
  // buffer would go to the real output and be missing from the result.
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::fclose(file);
  return readFile(path);
}

std::string shaderFile(const char* name) {
  return readFile(std::string(QUILLAN_SOURCE_DIR "/Shaders/") + name);
}

class ShaderLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes GoogleTest skip the test body, so no GL call runs without a
    // context.
    ASSERT_NE(testWindow(), nullptr);
    folder_ = makeTempDir();
    vertexPath_ = folder_ + "/shader.vert";
    fragmentPath_ = folder_ + "/shader.frag";
  }

  unsigned int load(std::string& output) {
    unsigned int program = 0;
    output = capturedStdout(
        [&] { program = loadShaderProgram(vertexPath_.c_str(), fragmentPath_.c_str()); });
    return program;
  }

  std::string folder_, vertexPath_, fragmentPath_;
};

TEST_F(ShaderLoader, GoodFilesGiveThreeLinesAndALinkedProgram) {
  writeFile(vertexPath_, shaderFile("VertexShader.vertexshader"));
  writeFile(fragmentPath_, shaderFile("FragmentShader.fragmentshader"));
  std::string output;
  const unsigned int program = load(output);
  EXPECT_EQ(output, compilingLine(vertexPath_) + compilingLine(fragmentPath_) + kLinkingLine);
  ASSERT_NE(program, 0u);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  EXPECT_EQ(linked, GL_TRUE);
  // The location is -1 for a uniform the linked program does not use, so 0 or more shows that MVP
  // survived linking.
  EXPECT_GE(glGetUniformLocation(program, "MVP"), 0);
  EXPECT_EQ(glGetAttribLocation(program, "vertexPosition_modelspace"), 0);
  EXPECT_EQ(glGetAttribLocation(program, "vertexColor"), 1);

  // Both shaders stay attached to the linked program, already flagged for
  // deletion: they go with it and leave nothing behind.
  GLuint shaders[2] = {0, 0};
  GLsizei attached = 0;
  glGetAttachedShaders(program, 2, &attached, shaders);
  ASSERT_EQ(attached, 2);
  for (const GLuint shader : shaders) {
    GLint flagged = GL_FALSE;
    glGetShaderiv(shader, GL_DELETE_STATUS, &flagged);
    EXPECT_EQ(flagged, GL_TRUE) << "shader " << shader;
  }
}

TEST_F(ShaderLoader, CompileErrorsPrintTheDriversLogVerbatimAndStillGiveAProgram) {
  const std::string broken = "#version 330 core\nvoid main() { gl_Position = nonsense; }\n";
  writeFile(vertexPath_, broken);
  writeFile(fragmentPath_, shaderFile("FragmentShader.fragmentshader"));

  // The log the driver gives for this source, asked for directly.
  const std::string source = assembleShaderSource(broken);
  const char* text = source.c_str();
  const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The length counts the terminating null, so 1 would mean an empty log.
  ASSERT_GT(length, 1);
  std::string log(static_cast<size_t>(length), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  // Cuts the terminating null, which would otherwise sit in the middle of the expected text built
  // below.
  log.resize(log.find('\0'));
  glDeleteShader(shader);
  EXPECT_NE(log.find("0:3("), std::string::npos) << "line 2 of the file is line 3 of the source";

  std::string output;
  const unsigned int program = load(output);
  EXPECT_NE(program, 0u);
  const std::string start =
      compilingLine(vertexPath_) + log + "\n" + compilingLine(fragmentPath_) + kLinkingLine;
  // Only the start is compared, because the wording of the link log that follows is the driver's
  // own.
  EXPECT_EQ(output.substr(0, start.size()), start);
  EXPECT_GT(output.size(), start.size()) << "the failed link leaves a log too";
}

TEST_F(ShaderLoader, AVertexFileThatCannotBeOpenedPrintsOneLineAndGivesZero) {
  writeFile(fragmentPath_, shaderFile("FragmentShader.fragmentshader"));
  // The missing file has to come first, since the directory made in the second pass stays. On
  // Linux a directory can be opened for reading and fails only when read, so it is a case of its
  // own.
  for (const bool directory : {false, true}) {  // missing, or a directory in its place
    if (directory) {
      runCommand({"mkdir", vertexPath_});
    }
    std::string output;
    EXPECT_EQ(load(output), 0u) << directory;
    EXPECT_EQ(output, cannotOpenLine(vertexPath_)) << directory;
  }
}

TEST_F(ShaderLoader, MissingFragmentFileIsOnlyTheDriversBusiness) {
  writeFile(vertexPath_, shaderFile("VertexShader.vertexshader"));
  std::string output;
  EXPECT_NE(load(output), 0u);
  EXPECT_EQ(output.find("Impossible"), std::string::npos);
  const size_t vertex = output.find(compilingLine(vertexPath_));
  const size_t fragment = output.find(compilingLine(fragmentPath_));
  const size_t linking = output.find(kLinkingLine);
  EXPECT_EQ(vertex, 0u);
  EXPECT_EQ(fragment, compilingLine(vertexPath_).size()) << "the vertex shader compiled cleanly";
  // Must stop the test here: npos is the largest size_t and would pass the comparison below.
  ASSERT_NE(linking, std::string::npos);
  EXPECT_GT(linking, fragment);
}

}  // namespace
