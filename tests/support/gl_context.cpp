/*
 * Opens one window and GL context before the tests and shares them through testWindow. The mesh
 * set and the shader program are built on request, and both need that context to be current.
 */
#include "tests/support/gl_context.h"

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "app/glfw_platform.h"
#include "render/mesh.h"
#include "render/shader.h"
#include "tests/support/display.h"

namespace {

GLFWwindow* sharedWindow = nullptr;

class GlContextEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    glfwSetErrorCallback([](int, const char* text) { std::fprintf(stderr, "GLFW: %s\n", text); });
    chooseWindowPlatform();
    ASSERT_TRUE(glfwInit());
    glfwWindowHint(GLFW_SAMPLES, 0);  // exact pixels for the read-backs
    sharedWindow = glfwCreateWindow(1024, 768, "Quillan GL tests", nullptr, nullptr);
    ASSERT_NE(sharedWindow, nullptr);
    glfwMakeContextCurrent(sharedWindow);
    glewExperimental = GL_TRUE;
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
  }
  void TearDown() override {
    glfwDestroyWindow(sharedWindow);
    glfwTerminate();
  }
};

}  // namespace

GLFWwindow* testWindow() { return sharedWindow; }

// The buffers go first, while MeshSet still holds their names; zeroing the names beforehand would
// leave nothing to delete them by.
void forgetMeshSet() {
  deleteMeshSet();
  MeshSet::vertexCount = 0;
  MeshSet::spherePositions = MeshSet::ellipsoidPositions = 0;
  for (unsigned int& buffer : MeshSet::colorBuffers) {
    buffer = 0;
  }
}

void rebuildMeshSet() {
  forgetMeshSet();
  createMeshSet();
}

unsigned int testProgram() {
  // Built at the first call, not at load time, since no context exists before SetUp.
  static const unsigned int program =
      loadShaderProgram(QUILLAN_SOURCE_DIR "/Shaders/VertexShader.vertexshader",
                        QUILLAN_SOURCE_DIR "/Shaders/FragmentShader.fragmentshader");
  return program;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // GoogleTest sets environments up in order of registration and tears them down in reverse, so
  // the display is there before the window and outlives it.
  useTestDisplay();
  ::testing::AddGlobalTestEnvironment(new GlContextEnvironment);
  return RUN_ALL_TESTS();
}
