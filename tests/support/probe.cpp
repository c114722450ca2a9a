// The probe preloaded into the unchanged program; what it is told and what
// it writes are in probe.h. It includes no GLFW or GL header, so that it
// builds with nothing but a C++ compiler (scripts/screenshots builds it so).

#include "tests/support/probe.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "bench/support/next_definition.h"

struct GLFWwindow;
struct GLFWmonitor;

namespace {

// The frame count file.
int frameCountFile = -1;
// Counted apart from the soak counters, because each output can be asked for without the other.
long long frames = 0;

// The soak counters, shared with the script that reads them.
struct SoakCounters {
  long long frames;
  long long randomDraws;
};
// Stands in until a file is mapped, so the hooks can count through `soak` without testing for
// null.
SoakCounters unshared{};
SoakCounters* soak = &unshared;

// The swap log.
constexpr int kMaxSwaps = 100000;
constexpr int kMaxMarks = 16;
struct Swap {
  long long time;
  long long draws;
  long long cpu;
  long long pollsInFrame;
};
struct Mark {
  const char* name;
  long long time;
};
Swap swaps[kMaxSwaps];
int swapCount = 0;
long long drawsSinceSwap = 0;
long long pollsSinceClear = 0;
long long polls = 0;
long long asksSinceSwap = 0;  // has the connection failed? asked since the last swap
long long unaskedPolls = 0;
long long swapLimit = 0;  // 0: never close the window
Mark marks[kMaxMarks];
int markCount = 0;
const char* logPath = nullptr;
bool logWritten = false;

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

// Each caller passes a static flag of its own, so a call made every frame uses up one of the
// kMaxMarks places, not all of them.
void markOnce(const char* name, bool& done) {
  if (!done) {
    done = true;
    mark(name);
  }
}

void writeLog() {
  if (logWritten || logPath == nullptr) {
    return;
  }
  logWritten = true;
  std::FILE* file = std::fopen(logPath, "w");
  if (file == nullptr) {
    return;
  }
  for (int i = 0; i < markCount; ++i) {
    std::fprintf(file, "mark %s %lld\n", marks[i].name, marks[i].time);
  }
  for (int i = 0; i < swapCount && i < kMaxSwaps; ++i) {
    std::fprintf(file, "swap %lld %lld %lld %lld\n", swaps[i].time, swaps[i].draws, swaps[i].cpu,
                 swaps[i].pollsInFrame);
  }
  std::fprintf(file, "polls %lld\n", polls);
  std::fprintf(file, "unasked %lld\n", unaskedPolls);
  std::fclose(file);
}

// On any failure `soak` stays on the unshared counters and the program runs on uncounted.
void mapSoakCounters(const char* path) {
  const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    return;
  }
  // O_TRUNC emptied the file; growing it again fills it with zeros, so both counts start at 0.
  // Without this step the mapping would lie past the end of the file and the first write to it
  // would raise SIGBUS.
  if (ftruncate(fd, sizeof(SoakCounters)) == 0) {
    void* shared = mmap(nullptr, sizeof(SoakCounters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (shared != MAP_FAILED) {
      soak = static_cast<SoakCounters*>(shared);
    }
  }
  // The mapping stays valid after the descriptor is closed.
  close(fd);
}

void writeFrameCount() {
  char line[24];
  // Twelve digits and the newline make 13 bytes, the same for frame 7 as for frame 70000, so
  // writing at offset 0 covers the old line exactly.
  const int n = std::snprintf(line, sizeof line, "%12lld\n", frames);
  if (pwrite(frameCountFile, line, static_cast<size_t>(n), 0) != n) {
    // After a failed or short write the count is given up: -1 makes glfwSwapBuffers skip this
    // function from then on.
    close(frameCountFile);
    frameCountFile = -1;
  }
}

// Runs while the library is loaded, before the program's main, so the settings are in place for
// the first hooked call.
__attribute__((constructor)) void probeLoaded() {
  mark(kMarkLoaded);
  logPath = std::getenv(kProbeOutVariable);
  if (const char* limit = std::getenv(kProbeSwapsVariable)) {
    swapLimit = std::atoll(limit);
  }
  if (const char* path = std::getenv(kSoakCountersVariable)) {
    mapSoakCounters(path);
  }
  if (const char* path = std::getenv(kFrameCountVariable)) {
    frameCountFile = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
}

// For a program that ends some other way (its window closed, Q).
__attribute__((destructor)) void probeUnloaded() { writeLog(); }

}  // namespace

extern "C" {

int glfwInit() {
  // The real function is looked up once, at the first call, and kept; the other hooks do the same.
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

unsigned int glewInit() {
  static const auto next = nextDefinition<unsigned int (*)()>("glewInit");
  mark(kMarkGlewInit);
  const unsigned int result = next();
  mark(kMarkGlewInitDone);
  return result;
}

void glEnable(unsigned int capability) {
  static const auto next = nextDefinition<void (*)(unsigned int)>("glEnable");
  static bool seen = false;
  markOnce(kMarkFirstEnable, seen);
  next(capability);
}

void glClear(unsigned int mask) {
  static const auto next = nextDefinition<void (*)(unsigned int)>("glClear");
  static bool seen = false;
  markOnce(kMarkFirstClear, seen);
  pollsSinceClear = 0;  // a frame begins
  next(mask);
}

void glDrawArrays(unsigned int mode, int first, int count) {
  static const auto next = nextDefinition<void (*)(unsigned int, int, int)>("glDrawArrays");
  ++drawsSinceSwap;
  next(mode, first, count);
}

void glfwSwapBuffers(GLFWwindow* window) {
  static const auto next = nextDefinition<void (*)(GLFWwindow*)>("glfwSwapBuffers");
  static const auto setShouldClose =
      nextDefinition<void (*)(GLFWwindow*, int)>("glfwSetWindowShouldClose");
  if (swapCount < kMaxSwaps) {
    swaps[swapCount] = {clockNs(CLOCK_MONOTONIC), drawsSinceSwap, clockNs(CLOCK_PROCESS_CPUTIME_ID),
                        pollsSinceClear};
  }
  ++swapCount;
  drawsSinceSwap = 0;
  asksSinceSwap = 0;
  next(window);
  ++frames;
  ++soak->frames;
  if (frameCountFile >= 0) {
    writeFrameCount();
  }
  if (swapLimit > 0 && swapCount == swapLimit) {
    setShouldClose(window, 1);
    writeLog();
  }
}

void glfwPollEvents() {
  static const auto next = nextDefinition<void (*)()>("glfwPollEvents");
  ++pollsSinceClear;
  ++polls;
  unaskedPolls += swapCount > 0 && asksSinceSwap == 0;
  next();
}

// The program asks whether the window system's connection failed through
// one of these: GLFW 3.4's platform first, then the Wayland display; GLFW
// 3.3's Wayland display, looked up at run time, which finds this one first
// (and in a build without Wayland none after it: no display).
int glfwGetPlatform() {
  static const auto next = nextDefinition<int (*)()>("glfwGetPlatform");
  ++asksSinceSwap;
  return next();
}

void* glfwGetWaylandDisplay() {
  using GetDisplay = void* (*)();
  static const auto next = reinterpret_cast<GetDisplay>(dlsym(RTLD_NEXT, "glfwGetWaylandDisplay"));
  ++asksSinceSwap;
  return next == nullptr ? nullptr : next();
}

int rand() {
  static const auto next = nextDefinition<int (*)()>("rand");
  ++soak->randomDraws;
  return next();
}

}  // extern "C"
