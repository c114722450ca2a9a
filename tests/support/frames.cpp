#include "tests/support/frames.h"

#include <chrono>
#include <cstdlib>
#include <thread>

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
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(timeoutSeconds);
  while (frames() < frame) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

FrameCount newFrameCount() { return {makeTempDir() + "/frames"}; }
