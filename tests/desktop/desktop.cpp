/*
 * Turns a picture file into raw RGBA bytes with outside commands and counts the pixels that pass a
 * test. loadPicture writes the raw bytes beside the picture and reads them back; countPixels then
 * hands each pixel of a rectangle to a test such as isWireOverGray. waitUntil stands apart,
 * polling a condition against the steady clock.
 */
#include "tests/desktop/desktop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/support/process.h"

Picture loadPicture(const std::string& path) {
  const CommandResult size = runCommand({"identify", "-format", "%w %h", path});
  Picture picture;
  if (size.status != 0 ||
      std::sscanf(size.out.c_str(), "%d %d", &picture.width, &picture.height) != 2) {
    return {};
  }
  const std::string raw = path + ".rgba";
  if (runCommand({"convert", path, "-depth", "8", "rgba:" + raw}).status != 0) {
    return {};
  }
  const std::string data = readFile(raw);
  // at() checks no bounds, so the byte count must match the size exactly.
  if (data.size() != 4 * static_cast<size_t>(picture.width) * picture.height) {
    return {};
  }
  picture.rgba.assign(data.begin(), data.end());
  return picture;
}

bool waitUntil(const std::function<bool()>& done, double timeoutSeconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration<double>(timeoutSeconds);
  // The condition comes before the clock, so it is tried at least once, even with a zero timeout.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

const int kWalkerColors[4][3] = {
    {255, 255, 0},  // yellow
    {77, 255, 0},   // green
    {255, 0, 0},    // red
    {77, 0, 255},   // blue-violet
};

bool isWireOverGray(const std::uint8_t* p) {
  if (p[3] != 255) {
    return false;
  }
  for (const auto& color : kWalkerColors) {
    const float d[3] = {color[0] - 51.0f, color[1] - 51.0f, color[2] - 51.0f};
    const float v[3] = {p[0] - 51.0f, p[1] - 51.0f, p[2] - 51.0f};
    // The share of the way from gray to the color: (153, 153, 26) gives about 0.5 for yellow,
    // plain gray 0.
    const float t = (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) /
                    (d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    float off = 0;
    for (int i = 0; i < 3; ++i) {
      off += (v[i] - t * d[i]) * (v[i] - t * d[i]);
    }
    if (t > 0.2f && std::sqrt(off) <= 4.0f) {
      return true;
    }
  }
  return false;
}

int countPixels(const Picture& p, int x0, int y0, int width, int height,
                const std::function<bool(const std::uint8_t*)>& test) {
  int n = 0;
  // Clipped to the picture, so a rectangle wholly outside counts 0.
  for (int y = std::max(0, y0); y < std::min(p.height, y0 + height); ++y) {
    for (int x = std::max(0, x0); x < std::min(p.width, x0 + width); ++x) {
      n += test(p.at(x, y)) ? 1 : 0;
    }
  }
  return n;
}
