#include "tests/support/frames.h"

#include <cstdlib>

EnvChanges FrameCount::environment(EnvChanges env) const {
  env = preloading(QUILLAN_FRAME_COUNTER, env);
  env["QUILLAN_FRAME_COUNT"] = path;
  return env;
}

int FrameCount::frames() const { return std::atoi(readFile(path).c_str()); }

bool FrameCount::waitFor(int frame, double timeoutSeconds) const {
  return waitUntil([&] { return frames() >= frame; }, timeoutSeconds, 20);
}

FrameCount newFrameCount() { return {makeTempDir() + "/frames"}; }
