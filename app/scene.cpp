/*
 * Joins the key-driven camera mode and selection to the walker ring for the frame loop.
 * computeView reads the selected walker before drawWalkers advances it, so the view comes from the
 * state before that advance. spawnStep follows, with counters that carry the schedule between
 * frames.
 */
#include "app/scene.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cmath>

#include "app/graphics.h"
#include "app/window_queries.h"
#include "walkers/walker.h"

int cameraMode = static_cast<int>(CameraMode::FirstPerson);
int selectedSlot = 0;
WalkerRing walkerRing(notSelected);
int framesSinceSpawn = 0;
int spawnInterval = kFirstSpawnInterval;

namespace {
// The camera the keys have chosen.
CameraMode chosenCamera() { return static_cast<CameraMode>(cameraMode); }
}  // namespace

void createFirstWalker() {
  // initGraphics must have set mvpLocation by now, since its value is passed here.
  Walker* first = makeRandomWalker(mvpLocation);
  // Matches selectedSlot's initial 0; the C key later moves flag and slot together.
  first->setSelected(true);
  walkerRing.insert(first);
}

glm::ivec2 cursorPixel(double x, double y) {
  return glm::ivec2(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

glm::mat4 computeView() {
  const Walker* walker = walkerRing.get(selectedSlot);
  double cursorX = 0.0;
  double cursorY = 0.0;
  cursorInWindow(window, &cursorX, &cursorY);
  if (walker == nullptr) {
    return glm::mat4(1.0f);  // cannot happen while slot 0 is filled at start-up
  }
  return viewMatrix(cameraPose(chosenCamera(), walker->getHeading(), walker->getDistance(),
                               walker->getBob(), cursorPixel(cursorX, cursorY)));
}

void drawWalkers(const glm::mat4& projection, const glm::mat4& view) {
  drawRing(walkerRing, chosenCamera(), projection, view);
}

void spawnStep() { spawnWhenDue(walkerRing, framesSinceSpawn, spawnInterval, mvpLocation); }
