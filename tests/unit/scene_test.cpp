#include "app/scene.h"

#include <gtest/gtest.h>

#include "render/camera.h"

namespace {

struct CursorCase {
  double x, y;
  glm::ivec2 pixel;
};

// Positions inside, on the edges of and outside the window, whole and
// fractional: a position is in the pixel it lies in, also left of and
// above the window, where truncation toward zero would give pixel 0.
// clang-format off
const CursorCase kCursorCases[] = {
    {0.0, 0.0, {0, 0}},
    {0.5, 383.75, {0, 383}},
    {1023.9, 767.999, {1023, 767}},
    {-0.5, 384.0, {-1, 384}},
    {512.0, -0.25, {512, -1}},
    {-1.0, -1.0, {-1, -1}},
    {-20.5, -0.001, {-21, -1}},
    {2048.5, 1536.25, {2048, 1536}},
};
// clang-format on

TEST(Scene, TheCursorIsInThePixelItLiesInOnEitherSideOfTheWindow) {
  for (const CursorCase& c : kCursorCases) {
    EXPECT_EQ(cursorPixel(c.x, c.y), c.pixel) << "cursor at " << c.x << ", " << c.y;
  }
}

// Half a pixel left of the window, free look steers as at pixel -1: a
// shade further left than at pixel 0, the left edge.
TEST(Scene, HalfAPixelLeftOfTheWindowFreeLookGivesTheViewForMinusOne) {
  const CameraPose atHalf =
      cameraPose(CameraMode::FreeLook, 30.0f, 4.0f, 0.25f, cursorPixel(-0.5, 384.0));
  const CameraPose atMinusOne =
      cameraPose(CameraMode::FreeLook, 30.0f, 4.0f, 0.25f, glm::ivec2(-1, 384));
  const CameraPose atZero =
      cameraPose(CameraMode::FreeLook, 30.0f, 4.0f, 0.25f, glm::ivec2(0, 384));
  EXPECT_EQ(viewMatrix(atHalf), viewMatrix(atMinusOne));
  EXPECT_NE(viewMatrix(atHalf), viewMatrix(atZero));
}

}  // namespace
