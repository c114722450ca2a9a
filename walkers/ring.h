#pragma once

#include <array>

#include <glm/mat4x4.hpp>

#include "render/camera.h"

class Walker;

constexpr int kWalkerSlots = 30;
constexpr int kFirstSpawnInterval = 100;  // frames

// A fixed ring of walker slots that owns every walker in it. Each insertion
// goes to the slot after the one written last and deletes the walker there,
// unless canReplace refuses it; then the scan moves on one more slot. Slots
// fill in order 0, 1, 2, ... and are never emptied again.
//
// If the scan comes all the way round without finding a slot it may fill,
// the new walker is deleted at once: the ring owns what it is given, placed
// or not, so nothing leaks. The cursor is then back where the scan began.
class WalkerRing {
 public:
  using Predicate = bool (*)(const Walker* walker);

  explicit WalkerRing(Predicate canReplace);
  ~WalkerRing();  // deletes every walker, in slot order
  WalkerRing(const WalkerRing&) = delete;
  WalkerRing& operator=(const WalkerRing&) = delete;

  // The walker in slot 0 to 29, or null for an empty slot.
  Walker* get(int slot) const { return slots[slot]; }
  void insert(Walker* walker);
  void replaceCurrent(Walker* walker);
  int getCursor() const { return cursor; }

 private:
  int cursor = -1;  // the slot the last insertion wrote
  std::array<Walker*, kWalkerSlots> slots{};
  Predicate canReplace;
};

// The ring's rule for this program: only the selected walker is kept.
bool notSelected(const Walker* walker);

// A new walker (not yet owned) with a random color index, speed and heading,
// drawn from rand() in that order, drawing through the uniform at
// mvpLocation.
Walker* makeRandomWalker(int mvpLocation);

// Draws and so advances every walker of ring in slot order; the selected
// walker's head and the marker over it depend on the camera.
void drawRing(WalkerRing& ring, CameraMode camera, const glm::mat4& projection,
              const glm::mat4& view);

// Counts one frame; when the interval is reached, picks the next interval
// and inserts a new random walker into ring.
void spawnWhenDue(WalkerRing& ring, int& frames, int& interval, int mvpLocation);
