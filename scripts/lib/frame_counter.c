/* Preloaded into the program by scripts/screenshots: counts the frames it
 * presents and keeps the count in the file QUILLAN_FRAME_COUNT names, so a
 * script can wait for a frame drawn after a key instead of guessing how long
 * a frame takes. Every call is handed on to the window library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

typedef struct GLFWwindow GLFWwindow;

void glfwSwapBuffers(GLFWwindow* window) {
  static void (*real)(GLFWwindow*);
  static int fd = -2;
  static long frames;
  if (real == NULL) {
    real = (void (*)(GLFWwindow*))dlsym(RTLD_NEXT, "glfwSwapBuffers");
  }
  real(window);
  if (fd == -2) {
    const char* path = getenv("QUILLAN_FRAME_COUNT");
    fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
  }
  if (fd >= 0) {
    char line[24];
    /* Fixed width, rewritten in place: a reader never sees a shorter tail. */
    const int n = snprintf(line, sizeof line, "%12ld\n", ++frames);
    if (pwrite(fd, line, (size_t)n, 0) != n) {
      close(fd);
      fd = -1;
    }
  }
}
