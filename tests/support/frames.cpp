/*
 * Polls the count file that the preloaded counter rewrites, so a test can wait for frames.
 */
#include "tests/support/frames.h"

#include <chrono>
#include <cstdlib>
#include <thread>

EnvChanges FrameCount::environment(EnvChanges env) const {
  env = preloading(QUILLAN_FRAME_COUNTER, env);
  env["QUILLAN_FRAME_COUNT"] = path;
  return env;
}

// A missing or empty file reads as 0, so waiting may begin before the first frame.
int FrameCount::frames() const { return std::atoi(readFile(path).c_str()); }

bool FrameCount::waitFor(int frame, double stallSeconds) const {
  const auto stall = std::chrono::duration<double>(stallSeconds);
  int last = frames();
  auto lastNewFrame = std::chrono::steady_clock::now();
  // Each new count restarts the stall clock: with 120 s allowed, a frame every 100 s keeps the
  // wait alive.
  while (last < frame) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int now = frames();
    if (now != last) {
      last = now;
      lastNewFrame = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - lastNewFrame > stall) {
      return false;
    }
  }
  return true;
}

FrameCount newFrameCount() { return {makeTempDir() + "/frames"}; }
