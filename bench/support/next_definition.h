#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

// For a library preloaded into the program that stands in for some of the
// functions it calls: the next definition of a symbol after the preloaded
// one, that is the real function to hand the call on to.
template <typename Function>
Function nextDefinition(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "quillan probe: no %s to hand on to\n", name);
    std::abort();
  }
  return reinterpret_cast<Function>(symbol);
}
