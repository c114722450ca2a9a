// A library preloaded into the unchanged program (LD_PRELOAD) that watches
// it from outside: it stands in for a few GLFW, GLEW and GL entry points the
// program calls through its PLT, notes the time, and hands every call on to
// the real function. What it notes and when it ends the program are in
// probe_log.h.

#include <GL/glew.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bench/probe_log.h"
#include "bench/support/next_definition.h"

namespace {

constexpr int kMaxSwaps = 100000;
constexpr int kMaxMarks = 16;

struct Swap {
  long long time;
  long long draws;
  long long cpu;
};

struct Mark {
  const char* name;
  long long time;
};

Swap swaps[kMaxSwaps];
int swapCount = 0;
long long drawsSinceSwap = 0;
long long swapLimit = 0;  // 0: never close the window
Mark marks[kMaxMarks];
int markCount = 0;
const char* outPath = nullptr;
bool written = false;

long long clockNs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void mark(const char* name) {
  if (markCount < kMaxMarks) {
    marks[markCount++] = {name, clockNs(CLOCK_MONOTONIC)};
  }
}

void markOnce(const char* name, bool& done) {
  if (!done) {
    done = true;
    mark(name);
  }
}

void writeLog() {
  if (written || outPath == nullptr) {
    return;
  }
  written = true;
  std::FILE* file = std::fopen(outPath, "w");
  if (file == nullptr) {
    return;
  }
  for (int i = 0; i < markCount; ++i) {
    std::fprintf(file, "mark %s %lld\n", marks[i].name, marks[i].time);
  }
  for (int i = 0; i < swapCount && i < kMaxSwaps; ++i) {
    std::fprintf(file, "swap %lld %lld %lld\n", swaps[i].time, swaps[i].draws, swaps[i].cpu);
  }
  std::fclose(file);
}

__attribute__((constructor)) void probeLoaded() {
  mark(kMarkLoaded);
  outPath = std::getenv(kProbeOutVariable);
  if (const char* limit = std::getenv(kProbeSwapsVariable)) {
    swapLimit = std::atoll(limit);
  }
}

// For a program that ends some other way (its window closed, Q).
__attribute__((destructor)) void probeUnloaded() { writeLog(); }

}  // namespace

extern "C" {

int glfwInit() {
  static const auto next = nextDefinition<int (*)()>("glfwInit");
  mark(kMarkGlfwInit);
  const int result = next();
  mark(kMarkGlfwInitDone);
  return result;
}

GLFWwindow* glfwCreateWindow(int width, int height, const char* title, GLFWmonitor* monitor,
                             GLFWwindow* share) {
  static const auto next =
      nextDefinition<GLFWwindow* (*)(int, int, const char*, GLFWmonitor*, GLFWwindow*)>(
          "glfwCreateWindow");
  mark(kMarkCreateWindow);
  GLFWwindow* window = next(width, height, title, monitor, share);
  mark(kMarkCreateWindowDone);
  return window;
}

GLenum glewInit() {
  static const auto next = nextDefinition<GLenum (*)()>("glewInit");
  mark(kMarkGlewInit);
  const GLenum result = next();
  mark(kMarkGlewInitDone);
  return result;
}

void glEnable(GLenum capability) {
  static const auto next = nextDefinition<void (*)(GLenum)>("glEnable");
  static bool seen = false;
  markOnce(kMarkFirstEnable, seen);
  next(capability);
}

void glClear(GLbitfield mask) {
  static const auto next = nextDefinition<void (*)(GLbitfield)>("glClear");
  static bool seen = false;
  markOnce(kMarkFirstClear, seen);
  next(mask);
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  static const auto next = nextDefinition<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  ++drawsSinceSwap;
  next(mode, first, count);
}

void glfwSwapBuffers(GLFWwindow* window) {
  static const auto next = nextDefinition<void (*)(GLFWwindow*)>("glfwSwapBuffers");
  static const auto setShouldClose =
      nextDefinition<void (*)(GLFWwindow*, int)>("glfwSetWindowShouldClose");
  if (swapCount < kMaxSwaps) {
    swaps[swapCount] = {clockNs(CLOCK_MONOTONIC), drawsSinceSwap,
                        clockNs(CLOCK_PROCESS_CPUTIME_ID)};
  }
  ++swapCount;
  drawsSinceSwap = 0;
  next(window);
  if (swapLimit > 0 && swapCount == swapLimit) {
    setShouldClose(window, 1);
    writeLog();
  }
}

}  // extern "C"
