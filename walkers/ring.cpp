/*
 * Handles a walker's life from random creation to deletion. spawnWhenDue counts frames and passes
 * a new walker to insert, which finds a slot and has replaceCurrent delete the old occupant; the
 * cursor carries the position between insertions.
 */
#include "walkers/ring.h"

#include <cstdlib>

#include "render/camera.h"
#include "walkers/walker.h"

WalkerRing::WalkerRing(Predicate canReplace) : canReplace(canReplace) {}

WalkerRing::~WalkerRing() {
  for (Walker* walker : slots) {
    delete walker;
  }
}

void WalkerRing::insert(Walker* walker) {
  // The cursor starts at -1, so the first walker lands in slot 0; after slot 29 it wraps to 0.
  cursor = (cursor + 1) % kWalkerSlots;
  const int start = cursor;
  // An empty slot is taken without asking, so canReplace is never passed null here.
  while (slots[cursor] != nullptr && !canReplace(slots[cursor])) {
    cursor = (cursor + 1) % kWalkerSlots;
    if (cursor == start) {
      delete walker;  // every slot is refused: see the class comment
      return;
    }
  }
  replaceCurrent(walker);
}

void WalkerRing::replaceCurrent(Walker* walker) {
  delete slots[cursor];
  slots[cursor] = walker;
}

bool notSelected(const Walker* walker) { return !walker->isSelected(); }

Walker* makeRandomWalker(int mvpLocation) {
  const unsigned int colorIndex = static_cast<unsigned int>(std::rand() % 4);
  // Gives 0.020 to 0.119.
  const float speed = static_cast<float>(std::rand() % 100 + 20) / 1000.0f;  // a frame
  const float heading = static_cast<float>(std::rand() % 90 + 45);           // degrees
  return new Walker(mvpLocation, heading, speed, colorIndex);
}

void drawRing(WalkerRing& ring, CameraMode camera, const glm::mat4& projection,
              const glm::mat4& view) {
  for (int slot = 0; slot < kWalkerSlots; ++slot) {
    if (Walker* walker = ring.get(slot)) {
      const bool showMarker = camera == CameraMode::Overview;
      const bool showSelectedHead =
          camera != CameraMode::FirstPerson && camera != CameraMode::FreeLook;
      walker->draw(projection, view, showSelectedHead, showMarker);
    }
  }
}

void spawnWhenDue(WalkerRing& ring, int& frames, int& interval, int mvpLocation) {
  frames = frames + 1;
  // Tests equality, so frames must start below interval or the spawn is missed.
  if (frames == interval) {
    interval = std::rand() % 100 + 60;  // before the new walker's own three
    frames = 0;
    ring.insert(makeRandomWalker(mvpLocation));
  }
}
