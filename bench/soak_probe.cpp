// Preloaded into the unchanged program by scripts/soak (LD_PRELOAD): counts
// the frames it shows (buffer swaps) and the random numbers it draws, in a
// small shared file that the script reads while the program runs. Every
// spawn draws four random numbers and the first walker three, so the
// spawns are (draws - 3) / 4.

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "bench/support/next_definition.h"

namespace {

struct Counters {
  long long frames;
  long long randomDraws;
};

Counters fallback{};
Counters* counters = &fallback;

__attribute__((constructor)) void openCounters() {
  const char* path = std::getenv("QUILLAN_SOAK_COUNTERS");
  if (path == nullptr) {
    return;
  }
  const int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || ftruncate(fd, sizeof(Counters)) != 0) {
    return;
  }
  void* shared = mmap(nullptr, sizeof(Counters), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (shared != MAP_FAILED) {
    counters = static_cast<Counters*>(shared);
  }
}

}  // namespace

extern "C" {

void glfwSwapBuffers(GLFWwindow* window) {
  static const auto real = nextDefinition<void (*)(GLFWwindow*)>("glfwSwapBuffers");
  real(window);
  ++counters->frames;
}

int rand() {
  static const auto real = nextDefinition<int (*)()>("rand");
  ++counters->randomDraws;
  return real();
}

}  // extern "C"
