#pragma once

// The field the frame benchmarks draw: a full ring of walkers made as the
// program makes them, from a fixed seed, that have walked a while.

#include <cstdlib>

#include <glm/mat4x4.hpp>

#include "render/camera.h"
#include "walkers/ring.h"
#include "walkers/walker.h"

// The camera the frames are drawn from: the overview shows the whole field,
// so every walker and the marker are drawn and all of them are on screen.
constexpr CameraMode kBenchCameraMode = CameraMode::Overview;
constexpr unsigned int kBenchSeed = 20240601;
constexpr int kBenchWalkSteps = 120;  // frames walked before measuring

// Fills ring with `walkers` new walkers from makeRandomWalker (the first one
// selected) and has each of them take `steps` steps through drawRing from
// the given camera. Needs the MeshSet's names (real or made up) in place.
inline void buildScene(WalkerRing& ring, int walkers, CameraMode camera, int steps,
                       const glm::mat4& projection) {
  std::srand(kBenchSeed);
  for (int i = 0; i < walkers; ++i) {
    Walker* walker = makeRandomWalker(0);
    walker->setSelected(i == 0);
    ring.insert(walker);
  }
  for (int step = 0; step < steps; ++step) {
    drawRing(ring, camera, projection, glm::mat4(1.0f));
  }
}

// The pure part of computeView: the pose of the camera for the selected
// walker (slot 0) with the cursor at the window's middle, and its view.
inline glm::mat4 cameraView(const WalkerRing& ring, CameraMode camera) {
  const Walker* selected = ring.get(0);
  return viewMatrix(cameraPose(camera, selected->getHeading(), selected->getDistance(),
                               selected->getBob(), glm::ivec2(kCursorCenterX, kCursorCenterY)));
}

// The shapes drawRing draws in a frame: 14 a walker; the selected one
// loses its head in the two cameras that sit in it and gains the marker in
// the overview.
inline int shapesPerFrame(int walkers, CameraMode camera) {
  int shapes = 14 * walkers;
  if (camera == CameraMode::FirstPerson || camera == CameraMode::FreeLook) {
    shapes -= 1;
  } else if (camera == CameraMode::Overview) {
    shapes += 1;
  }
  return shapes;
}
