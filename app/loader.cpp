/*
 * Judges a finished glewInit from its arguments alone, making no GL call.
 */
#include "app/loader.h"

bool loaderResultAccepted(unsigned int result, bool contextCurrent, bool entryPointsLoaded) {
  if (result == kLoaderOk) {
    return true;
  }
  return result == kLoaderNoGlxDisplay && contextCurrent && entryPointsLoaded;
}
