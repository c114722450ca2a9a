/* Preloaded into the program by scripts/screenshots: time() answers the
 * moment QUILLAN_FIXED_TIME names (seconds since the epoch), so that the
 * walkers the program draws from its clock-seeded generator are the same
 * in every run, and so are the pictures. Without the variable it is the
 * real clock. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

time_t time(time_t* out) {
  const char* fixed = getenv("QUILLAN_FIXED_TIME");
  time_t now;
  if (fixed != NULL) {
    now = (time_t)strtoll(fixed, NULL, 10);
  } else {
    time_t (*real)(time_t*) = (time_t(*)(time_t*))dlsym(RTLD_NEXT, "time");
    now = real(NULL);
  }
  if (out != NULL) {
    *out = now;
  }
  return now;
}
