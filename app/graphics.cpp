#include "app/graphics.h"

#include <GL/glew.h>  // before GLFW, which would otherwise pull in the system gl.h
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>

#include "app/glfw_platform.h"
#include "app/keyboard.h"
#include "app/loader.h"
#include "app/window_manager_check.h"
#include "app/window_queries.h"
#include "render/shader.h"

GLFWwindow* window = nullptr;
unsigned int shaderProgram = 0;
int mvpLocation = 0;

namespace {
constexpr int kWindowWidth = 1024;  // px
constexpr int kWindowHeight = 768;  // px
constexpr int kSamples = 16;        // asked for; the driver grants what it can
}  // namespace

void errorCallback(int /*error*/, const char* description) { std::fputs(description, stderr); }

void initGraphics() {
  glfwSetErrorCallback(errorCallback);
  clearStaleWindowManagerCheck();  // which would stop the window library in glfwCreateWindow
  chooseWindowPlatform();
  const bool initialised = glfwInit();
  closeWindowManagerCheck();  // only now, with the library's own connection made
  if (!initialised) {
    std::exit(1);  // the library has said why through errorCallback
  }
  // No version or profile hint: the driver's default context is a
  // compatibility one, which the attribute set-up without a vertex array
  // object needs.
  glfwWindowHint(GLFW_SAMPLES, kSamples);
  window = glfwCreateWindow(kWindowWidth, kWindowHeight, "Quillan", nullptr, nullptr);
  if (window == nullptr) {
    glfwTerminate();
    std::exit(1);
  }
  glfwMakeContextCurrent(window);
  glfwSetKeyCallback(window, keyCallback);

  glewExperimental = GL_TRUE;
  const GLenum loaderResult = glewInit();
  if (!loaderResultAccepted(loaderResult, glfwGetCurrentContext() == window,
                            programEntryPointsLoaded())) {
    std::fprintf(stderr, "Failed to initialize GLEW\n");
    glfwTerminate();
    std::exit(1);
  }

  shaderProgram = loadShaderProgram("Shaders/VertexShader.vertexshader",
                                    "Shaders/FragmentShader.fragmentshader");
  mvpLocation = glGetUniformLocation(shaderProgram, "MVP");

  setFixedRenderState();
  glUseProgram(shaderProgram);  // the one program, current for the whole run
}

void endIfWindowSystemLost() {
  if (windowSystemLost()) {
    // Nothing is left to tidy up with a library that has lost its display.
    std::fputs("Wayland: the connection to the compositor was lost\n", stderr);
    std::exit(1);
  }
}

void setFixedRenderState() {
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);  // the wires' alpha makes them see-through
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glClearColor(0.2f, 0.2f, 0.2f, 0.0f);
}

void clearFrame() {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The framebuffer's size, not the window's: on high-density screens the
  // two differ and only the framebuffer's fills the window.
  int width = 0;
  int height = 0;
  framebufferSize(window, &width, &height);
  glViewport(0, 0, width, height);
}
