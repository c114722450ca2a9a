// The frame's view as the program computes it: from the camera mode, the
// walker in the selected slot and the cursor over the real window.

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

#include "app/graphics.h"
#include "app/scene.h"
#include "render/camera.h"
#include "tests/support/gl_context.h"
#include "walkers/walker.h"

namespace {

TEST(ComputeView, FollowsTheSelectedWalkerAndTheCursor) {
  window = testWindow();
  ASSERT_NE(window, nullptr);
  // Two walkers that differ in every way the camera reads.
  Walker* first = new Walker(0, 60.0f, 0.05f, 0);
  walkerRing.insert(first);
  const int firstSlot = walkerRing.getCursor();
  Walker* second = new Walker(0, 120.0f, 0.09f, 1);
  walkerRing.insert(second);
  const int secondSlot = walkerRing.getCursor();
  ASSERT_NE(firstSlot, secondSlot);
  // A walker moves only when drawn: the first 7 steps, the second 23, so
  // that each has come some way and bobs, the two by different amounts,
  // and neither's distance equals its bob.
  rebuildMeshSet();
  glUseProgram(testProgram());
  const glm::mat4 identity(1.0f);
  for (int step = 0; step < 23; ++step) {
    if (step < 7) {
      first->draw(identity, identity, true, false);
    }
    second->draw(identity, identity, true, false);
  }
  for (const Walker* w : {first, second}) {
    ASSERT_GT(w->getDistance(), 0.0f);
    ASSERT_GT(w->getBob(), 0.0f);
    ASSERT_NE(w->getDistance(), w->getBob());
  }
  ASSERT_NE(first->getDistance(), second->getDistance());
  ASSERT_NE(first->getBob(), second->getBob());
  const float firstDistance = first->getDistance();

  const glm::ivec2 cursor(612, 284);  // from the window's top-left corner
  glfwSetCursorPos(window, cursor.x, cursor.y);
  for (int mode = 0; mode < kCameraModes; ++mode) {
    for (const auto& [slot, walker] :
         {std::pair{firstSlot, first}, std::pair{secondSlot, second}}) {
      cameraMode = mode;
      selectedSlot = slot;
      EXPECT_EQ(computeView(),
                viewMatrix(cameraPose(static_cast<CameraMode>(mode), walker->getHeading(),
                                      walker->getDistance(), walker->getBob(), cursor)))
          << "mode " << mode << ", slot " << slot;
    }
  }
  EXPECT_EQ(first->getDistance(), firstDistance);  // the camera only reads the walker
  // The two walkers are seen from different places, and the cursor steers
  // the free look.
  cameraMode = static_cast<int>(CameraMode::FirstPerson);
  const glm::mat4 ofSecond = computeView();
  selectedSlot = firstSlot;
  EXPECT_NE(computeView(), ofSecond);
  cameraMode = static_cast<int>(CameraMode::FreeLook);
  const glm::mat4 steered = computeView();
  glfwSetCursorPos(window, kCursorCenterX, kCursorCenterY);
  EXPECT_NE(computeView(), steered);
  cameraMode = 0;
  selectedSlot = 0;
  glUseProgram(0);
}

}  // namespace
