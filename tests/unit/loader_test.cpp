#include "app/loader.h"

#include <GL/glew.h>

#include <gtest/gtest.h>

namespace {

struct LoaderCase {
  unsigned int result;
  bool contextCurrent;
  bool entryPointsLoaded;
  bool accepted;
};

const LoaderCase kCases[] = {
    // GLEW_OK goes on as it always has.
    {kLoaderOk, true, true, true},
    {kLoaderOk, false, false, true},
    // No GLX display (an EGL context): only with a current context and
    // every entry point loaded.
    {kLoaderNoGlxDisplay, true, true, true},
    {kLoaderNoGlxDisplay, false, true, false},
    {kLoaderNoGlxDisplay, true, false, false},
    {kLoaderNoGlxDisplay, false, false, false},
    // Every other failure ends start-up, whatever else holds.
    {GLEW_ERROR_NO_GL_VERSION, true, true, false},
    {GLEW_ERROR_GL_VERSION_10_ONLY, true, true, false},
    {GLEW_ERROR_GLX_VERSION_11_ONLY, true, true, false},
    {5, true, true, false},
    {0xffffffffu, true, true, false},
};

TEST(Loader, OnlyGlewOkAndNoGlxDisplayWithAWorkingContextGoOn) {
  for (const LoaderCase& c : kCases) {
    EXPECT_EQ(loaderResultAccepted(c.result, c.contextCurrent, c.entryPointsLoaded), c.accepted)
        << "result " << c.result << ", context current " << c.contextCurrent
        << ", entry points loaded " << c.entryPointsLoaded;
  }
}

}  // namespace
