/* Preloaded into traced runs of the program. GLFW 3.4 opens GLX through
 * GLVND's libGLX.so.0, a name apitrace does not wrap, so its GLX calls
 * (glXMakeCurrent, glXSwapBuffers, ...) would go unrecorded. This opens
 * libGL.so.1 in its place, which has the same entry points, through the
 * first dlopen in the process (apitrace's, which wraps that name). GLFW 3.3
 * opens libGL.so.1 itself: there every call is only handed on. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <string.h>

void* dlopen(const char* file, int flags) {
  static void* (*next)(const char*, int);
  if (next == NULL) {
    next = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
  }
  if (file != NULL && strcmp(file, "libGLX.so.0") == 0) {
    void* (*first)(const char*, int) = (void* (*)(const char*, int))dlsym(RTLD_DEFAULT, "dlopen");
    return first("libGL.so.1", flags);
  }
  return next(file, flags);
}
