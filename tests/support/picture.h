#pragma once

// Pictures of the program's window, read through ImageMagick, and what the
// tests look for in their pixels: the clear color, the walkers' colors, the
// marker.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/process.h"

struct Rgb {
  int r, g, b;
};

// 8-bit RGBA, row after row from the top-left corner. A picture without
// alpha of its own reads as opaque.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  Rgb at(int x, int y) const {
    const size_t i = 4 * (static_cast<size_t>(y) * width + x);
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  int alpha(int x, int y) const { return rgba[4 * (static_cast<size_t>(y) * width + x) + 3]; }
};

// Reads a PNG through ImageMagick as a binary PAM of 8-bit RGBA.
inline Picture load(const std::string& png) {
  // In a folder of this process's own: cases running side by side read the
  // same pictures.
  const std::string pam = makeTempDir() + "/picture.pam";
  // sRGB first: ImageMagick 7 keeps a grey picture grey (GRAYSCALE_ALPHA)
  // whatever -type asks.
  EXPECT_EQ(runCommand({"convert", png, "-colorspace", "sRGB", "-depth", "8", "-type",
                        "TrueColorAlpha", "pam:" + pam})
                .status,
            0)
      << png;
  const std::string data = readFile(pam);
  Picture picture;
  int depth = 0;
  int maxValue = 0;
  int consumed = 0;
  if (std::sscanf(data.c_str(), "P7 WIDTH %d HEIGHT %d DEPTH %d MAXVAL %d TUPLTYPE RGB_ALPHA%n",
                  &picture.width, &picture.height, &depth, &maxValue, &consumed) != 4 ||
      depth != 4 || maxValue != 255 || consumed == 0) {
    ADD_FAILURE() << png << " is not an 8-bit picture";
    return {};
  }
  const size_t pixels = data.find("ENDHDR\n", static_cast<size_t>(consumed)) + 7;
  picture.rgba.assign(data.begin() + static_cast<std::ptrdiff_t>(pixels), data.end());
  EXPECT_EQ(picture.rgba.size(), static_cast<size_t>(4 * picture.width * picture.height));
  return picture;
}

// The pixels of a rectangle of the picture (clipped to it) for which
// test(x, y) holds.
inline int countPixels(const Picture& p, int x0, int y0, int width, int height,
                       const std::function<bool(int x, int y)>& test) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(p.height, y0 + height); ++y) {
    for (int x = std::max(0, x0); x < std::min(p.width, x0 + width); ++x) {
      n += test(x, y) ? 1 : 0;
    }
  }
  return n;
}

// The clear color, 0.2 gray.
inline bool isBackground(Rgb p) { return p.r == 51 && p.g == 51 && p.b == 51; }

// The walker colors; a wire over the gray, or stacked over wires of its own
// color, lands between the gray and the full color.
inline const std::array<std::array<float, 3>, 4> kColors = {{
    {255, 255, 0},  // yellow
    {77, 255, 0},   // green
    {255, 0, 0},    // red
    {77, 0, 255},   // blue-violet
}};

// How far along the line from the gray to color k the pixel lies, or -1 if
// it is not on that line.
inline float towardsColor(Rgb p, int k) {
  const float d[3] = {kColors[k][0] - 51.0f, kColors[k][1] - 51.0f, kColors[k][2] - 51.0f};
  const float v[3] = {p.r - 51.0f, p.g - 51.0f, p.b - 51.0f};
  const float dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const float t = (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / dd;
  float off = 0;
  for (int i = 0; i < 3; ++i) {
    off += (v[i] - t * d[i]) * (v[i] - t * d[i]);
  }
  return std::sqrt(off) <= 4.0f ? t : -1.0f;
}

// A wire over the gray: some way from the gray towards a walker color.
inline bool isWire(Rgb p) {
  for (int k = 0; k < 4; ++k) {
    if (towardsColor(p, k) > 0.2f) {
      return true;
    }
  }
  return false;
}

inline int walkerColoredPixels(const Picture& p) {
  return countPixels(p, 0, 0, p.width, p.height, [&](int x, int y) { return isWire(p.at(x, y)); });
}

inline int backgroundPixels(const Picture& p) {
  return countPixels(p, 0, 0, p.width, p.height,
                     [&](int x, int y) { return isBackground(p.at(x, y)); });
}

// The pixels of a rectangle (clipped to both pictures) whose color, or with
// alphaToo its alpha as well, differs between two pictures.
inline int differingPixels(const Picture& a, const Picture& b, int x0, int y0, int width,
                           int height, bool alphaToo = false) {
  return countPixels(a, x0, y0, std::min(width, b.width - x0), std::min(height, b.height - y0),
                     [&](int x, int y) {
                       const Rgb p = a.at(x, y);
                       const Rgb q = b.at(x, y);
                       return p.r != q.r || p.g != q.g || p.b != q.b ||
                              (alphaToo && a.alpha(x, y) != b.alpha(x, y));
                     });
}

inline int differingPixels(const Picture& a, const Picture& b) {
  return differingPixels(a, b, 0, 0, a.width, a.height);
}

inline bool isRed(Rgb p) { return towardsColor(p, 2) > 0.3f; }

struct Box {
  int x0, y0, x1, y1;
  int pixels;
};

// Red blobs that could be the marker: compact and round, with a gap below
// them and something drawn below that (the marker floats 1.8 above the
// selected walker's head, as big as a head; seen from above, the gap is
// about half its height). A red walker's own head sits on its torso, and a
// red hand on its forearm, with no such gap; but in a crowd one may stand
// alone, and a figure behind may fill the marker's gap.
inline std::vector<Box> markersAboveFigures(const Picture& p) {
  auto red = [&](int x, int y) { return isRed(p.at(x, y)); };
  std::vector<char> seen(static_cast<size_t>(p.width) * p.height, 0);
  std::vector<Box> found;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (seen[y * p.width + x] || !red(x, y)) {
        continue;
      }
      Box box{x, y, x, y, 0};
      std::vector<std::pair<int, int>> stack = {{x, y}};
      seen[y * p.width + x] = 1;
      while (!stack.empty()) {
        const auto [cx, cy] = stack.back();
        stack.pop_back();
        box = {std::min(box.x0, cx), std::min(box.y0, cy), std::max(box.x1, cx),
               std::max(box.y1, cy), box.pixels + 1};
        const int next[4][2] = {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}};
        for (const auto& n : next) {
          if (n[0] >= 0 && n[1] >= 0 && n[0] < p.width && n[1] < p.height &&
              !seen[n[1] * p.width + n[0]] && red(n[0], n[1])) {
            seen[n[1] * p.width + n[0]] = 1;
            stack.push_back({n[0], n[1]});
          }
        }
      }
      const int w = box.x1 - box.x0 + 1;
      const int h = box.y1 - box.y0 + 1;
      const bool round = w >= 3 && h >= 3 && w <= 80 && h <= 80 && 2 * w >= 3 * h / 2 &&
                         2 * h >= 3 * w / 2 && 2 * box.pixels >= w * h;
      if (!round) {
        continue;
      }
      // Past the blob's soft edge, nothing drawn in the gap.
      int inTheGap = 0;
      for (int row = box.y1 + 2; row <= std::min(p.height - 1, box.y1 + 1 + h / 4); ++row) {
        for (int cx = box.x0; cx <= box.x1; ++cx) {
          inTheGap += !isBackground(p.at(cx, row));
        }
      }
      if (inTheGap > 0) {
        continue;
      }
      int drawnBelow = 0;
      for (int row = box.y1 + 2; row <= std::min(p.height - 1, box.y1 + 3 * h); ++row) {
        for (int cx = box.x0; cx <= box.x1; ++cx) {
          drawnBelow += !isBackground(p.at(cx, row));
        }
      }
      if (drawnBelow >= w) {
        found.push_back(box);
      }
    }
  }
  return found;
}

// The boxes of `found`, red blobs of one picture, around which `other` has
// almost nothing red (less than a third of the blob, within `margin` pixels
// of its box): in two pictures taken a few frames apart, what was not there
// in the other one. A walker moves only a pixel or two in a few frames, and
// a red head or hand with it.
inline std::vector<Box> notIn(const Picture& other, const std::vector<Box>& found, int margin) {
  std::vector<Box> alone;
  for (const Box& b : found) {
    const int red = countPixels(other, b.x0 - margin, b.y0 - margin, b.x1 - b.x0 + 1 + 2 * margin,
                                b.y1 - b.y0 + 1 + 2 * margin,
                                [&](int x, int y) { return isRed(other.at(x, y)); });
    if (3 * red < b.pixels) {
      alone.push_back(b);
    }
  }
  return alone;
}
