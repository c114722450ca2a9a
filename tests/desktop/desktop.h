#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Shared by the tests of the program on other desktops: a Wayland
// compositor, keyboard layouts, a real window manager.

// A picture as 8-bit RGBA.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* at(int x, int y) const {
    return &rgba[4 * (static_cast<size_t>(y) * width + x)];
  }
};

// Reads a picture file through ImageMagick; empty if it cannot be read.
Picture loadPicture(const std::string& path);

// Calls `done` every 100 ms until it holds or timeoutSeconds have passed;
// returns whether it held.
bool waitUntil(const std::function<bool()>& done, double timeoutSeconds);

// The walker colors, as the program's color buffers hold them.
extern const int kWalkerColors[4][3];

// Whether an opaque pixel lies on the way from the clear color's 0.2 gray
// to one of the walker colors (a wire blended over the background).
bool isWireOverGray(const std::uint8_t* rgba);

// The pixels of the rectangle whose test holds.
int countPixels(const Picture& p, int x0, int y0, int width, int height,
                const std::function<bool(const std::uint8_t*)>& test);
