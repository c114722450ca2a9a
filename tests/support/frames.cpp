#include "tests/support/frames.h"

#include <cstdlib>

EnvChanges FrameCount::environment(EnvChanges env) const {
  const auto preload = env.find("LD_PRELOAD");
  const char* inherited = std::getenv("LD_PRELOAD");
  std::string libraries = QUILLAN_FRAME_COUNTER;
  if (preload != env.end()) {
    if (preload->second) {
      libraries += ":" + *preload->second;
    }
  } else if (inherited != nullptr && *inherited != '\0') {
    libraries += std::string(":") + inherited;
  }
  env["LD_PRELOAD"] = libraries;
  env["QUILLAN_FRAME_COUNT"] = path;
  return env;
}

int FrameCount::frames() const { return std::atoi(readFile(path).c_str()); }

bool FrameCount::waitFor(int frame, double timeoutSeconds) const {
  return waitUntil([&] { return frames() >= frame; }, timeoutSeconds, 20);
}

FrameCount newFrameCount() { return {makeTempDir() + "/frames"}; }
