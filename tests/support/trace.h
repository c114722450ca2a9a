#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/process.h"

// What a traced run of the program drew, frame by frame, read back from an
// apitrace trace file.

// The position buffer and the "MVP" matrix (column-major, as uploaded) of
// every draw between two buffer swaps, and the viewport the frame set.
struct TracedFrame {
  std::vector<unsigned int> positionBuffers;
  std::vector<std::array<float, 16>> matrices;
  int viewportWidth = -1;
  int viewportHeight = -1;
};

struct TracedRun {
  unsigned int sphere = 0;  // the first 8664-byte buffer made: the sphere's positions
  std::vector<TracedFrame> frames;
  // The buffers deleted while the window's context was current, and those
  // deleted after it had been released (made not current or destroyed).
  std::vector<unsigned int> deletedWhileCurrent;
  std::vector<unsigned int> deletedAfterRelease;
};

TracedRun readTrace(const std::string& tracePath);

// How a frame shows the camera mode and the selection, from the shapes each
// walker drew (walkers are drawn in slot order): in first person and free
// look the selected walker has no head, in the overview it has the marker,
// in the chase view it looks like the others.
struct FrameView {
  char look;     // 'F' first person or free look, 'C' chase, 'O' overview
  int selected;  // the selected walker's slot, or -1 when the frame does not tell
  int walkers;
  int marked = 0;            // walkers drawn without a head or with the marker
  bool wholeFigures = true;  // the draws split exactly into whole walkers
  bool operator==(const FrameView& o) const { return look == o.look && selected == o.selected; }
};

FrameView viewOf(const TracedFrame& frame, unsigned int sphere);

// The views of consecutive frames with repeats dropped.
std::vector<FrameView> distinctViews(const TracedRun& run);

std::string describe(const std::vector<FrameView>& views);

// For test failure messages: "O1" is the overview with slot 1 selected.
inline void PrintTo(const FrameView& view, std::ostream* out) {
  *out << view.look << view.selected;
}
