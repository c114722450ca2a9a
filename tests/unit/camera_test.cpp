/*
 * Checks camera poses, view matrices and the projection against hand-worked numbers. Expected
 * points are mostly written as offsets from a walker, which fromWalker turns into world
 * coordinates, and compared through close with a tolerance that grows with distance. Exact
 * comparison is kept for results that should come out bit for bit the same.
 */
#include "render/camera.h"

#include <cmath>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "tests/support/near.h"

namespace {

constexpr CameraMode kFirstPerson = CameraMode::FirstPerson;
constexpr CameraMode kFreeLook = CameraMode::FreeLook;
constexpr CameraMode kChase = CameraMode::Chase;
constexpr CameraMode kOverview = CameraMode::Overview;
const glm::ivec2 kCentred(kCursorCenterX, kCursorCenterY);

struct WalkerState {
  float heading, distance, bob;
};

// A point given as offsets from the walker's origin: ahead along its
// heading, up, and to its right.
glm::vec3 fromWalker(const WalkerState& w, float ahead, float up, float right) {
  // Heading 0 faces +x with +z to the right; heading 90 faces -z with +x to the right.
  const float h = glm::radians(w.heading);
  const glm::vec3 forward(std::cos(h), 0.0f, -std::sin(h));
  const glm::vec3 rightSide(std::sin(h), 0.0f, std::cos(h));
  const glm::vec3 origin = w.distance * forward + glm::vec3(0.0f, w.bob, 0.0f);
  return origin + ahead * forward + glm::vec3(0.0f, up, 0.0f) + right * rightSide;
}

// Near enough, relative to the size of the expected point.
::testing::AssertionResult close(glm::vec3 actual, glm::vec3 expected) {
  // Float error grows with the coordinates, so a point 100 units out is allowed about 0.01 and one
  // at the origin 0.0001.
  return near(actual, expected, 1e-4f * (1.0f + glm::length(expected)));
}

// Headings on both sides of 90, a walker that has not moved yet, and one far enough out for
// rounding to show.
const WalkerState kWalkers[] = {
    {90.0f, 0.0f, 0.0f},
    {45.0f, 12.5f, 0.25f},
    {134.0f, 3.0f, 0.5f},
    {0.0f, 100.0f, 0.1f},
};

TEST(Camera, EachModeSitsWhereItsOffsetsFromTheWalkerSay) {
  const glm::ivec2 cursor(612, 284);  // 5 units right, 5 up in free look
  for (const WalkerState& w : kWalkers) {
    SCOPED_TRACE(::testing::Message()
                 << "heading " << w.heading << " distance " << w.distance << " bob " << w.bob);
    // The cursor is off centre here, yet the expected target does not shift: first person must
    // ignore it.
    CameraPose p = cameraPose(kFirstPerson, w.heading, w.distance, w.bob, cursor);
    EXPECT_TRUE(close(p.eye, fromWalker(w, 0.4f, 1.5f, 0.5f)));
    EXPECT_TRUE(close(p.center, fromWalker(w, 10.5f, -0.3f, 0.5f)));

    // A centred cursor aims at 0 up and 0 right, so (612 - 512) / 20 = 5 and (384 - 284) / 20 = 5
    // are the target's offsets themselves.
    p = cameraPose(kFreeLook, w.heading, w.distance, w.bob, cursor);
    EXPECT_TRUE(close(p.eye, fromWalker(w, 0.4f, 1.5f, 0.5f)));
    EXPECT_TRUE(close(p.center, fromWalker(w, 10.5f, 5.0f, 5.0f)));

    // The chase heights are absolute: the chase view does not bob.
    p = cameraPose(kChase, w.heading, w.distance, w.bob, cursor);
    // fromWalker adds the bob to the height, so it is taken off beforehand: with a bob of 0.25,
    // 5.25 + 0.25 gives 5.5 again.
    EXPECT_TRUE(close(p.eye, fromWalker(w, -6.5f, 5.5f - w.bob, 0.5f)));
    EXPECT_TRUE(close(p.center, fromWalker(w, 10.5f, -5.3f - w.bob, 0.5f)));
  }
}

TEST(Camera, OverviewIsTheSameWhateverTheWalkerAndCursor) {
  const glm::mat4 first = viewMatrix(cameraPose(kOverview, 90.0f, 0.0f, 0.0f, kCentred));
  EXPECT_EQ(first, glm::lookAt(glm::vec3(1.4f, 30.5f, 30.0f), glm::vec3(0.0f, 20.0f, 0.0f),
                               glm::vec3(0.0f, 1.0f, 0.0f)));
  for (const WalkerState& w : kWalkers) {
    for (const glm::ivec2 cursor : {kCentred, glm::ivec2(-5000, 9000), glm::ivec2(0, 0)}) {
      // Exact equality holds as long as neither walker nor cursor enters the calculation, even
      // with a cursor far outside the window.
      EXPECT_EQ(viewMatrix(cameraPose(kOverview, w.heading, w.distance, w.bob, cursor)), first);
    }
  }
}

TEST(Camera, CentredCursorLooksAShadeAboveAndLeftOfFirstPerson) {
  for (const WalkerState& w : kWalkers) {
    const CameraPose first = cameraPose(kFirstPerson, w.heading, w.distance, w.bob, kCentred);
    const CameraPose free = cameraPose(kFreeLook, w.heading, w.distance, w.bob, kCentred);
    EXPECT_EQ(free.eye, first.eye);
    // Zero distance and bob put the origin at zero, which makes fromWalker return a plain
    // direction, as a difference of two points needs. The target goes from -0.3 to 0 up and from
    // 0.5 to 0 right, hence 0.3 and -0.5.
    EXPECT_TRUE(close(free.center - first.center, fromWalker({w.heading, 0, 0}, 0, 0.3f, -0.5f)));
  }
}

TEST(Camera, TwentyPixelsMoveTheFreeLookTargetOneUnit) {
  const WalkerState w{60.0f, 4.0f, 0.2f};
  const glm::vec3 centred = cameraPose(kFreeLook, w.heading, w.distance, w.bob, kCentred).center;
  // Window y grows downward, so a smaller y steers up: (384 - 364) / 20 = 1. The far case gives
  // (20512 - 512) / 20 = 1000, showing that the offset is not clamped.
  const struct {
    glm::ivec2 cursor;
    float up, right;
  } cases[] = {
      {{532, 384}, 0.0f, 1.0f},             // 20 px right
      {{512, 364}, 1.0f, 0.0f},             // 20 px up
      {{492, 404}, -1.0f, -1.0f},           // 20 px left and down
      {{20512, -19616}, 1000.0f, 1000.0f},  // far outside the window: still steering
  };
  for (const auto& c : cases) {
    const CameraPose p = cameraPose(kFreeLook, w.heading, w.distance, w.bob, c.cursor);
    EXPECT_TRUE(close(p.center - centred, fromWalker({w.heading, 0, 0}, 0, c.up, c.right)))
        << c.cursor.x << ", " << c.cursor.y;
    // The target always lies ahead of the eye, so the view never turns vertical.
    EXPECT_TRUE(std::isfinite(viewMatrix(p)[0][0]));
  }
}

TEST(Camera, HeadingNinetyLeavesCameraLocalPointsUnturned) {
  const float d = 2.0f;
  const float b = 0.3f;
  // With d = 2 this is -2.5, which puts the first person eye at z = -2.4, the same as 0.4 ahead of
  // a walker 2 units along -z.
  const float baseDepth = -0.5f - d;
  const CameraPose p = cameraPose(kFirstPerson, 90.0f, d, b, kCentred);
  // These comparisons are exact, so rounding from a turn, or sums taken in another order, can
  // break them.
  EXPECT_EQ(p.eye, glm::vec3(0.5f, b + 1.5f, baseDepth + 0.1f));
  EXPECT_EQ(p.center, glm::vec3(0.5f, b - 0.3f, baseDepth - 10.0f));
  const CameraPose chase = cameraPose(kChase, 90.0f, d, b, kCentred);
  EXPECT_EQ(chase.eye, glm::vec3(0.5f, 5.5f, baseDepth + 7.0f));
  EXPECT_EQ(chase.center, glm::vec3(0.5f, -5.3f, baseDepth - 10.0f));
}

TEST(Camera, ProjectionIsEightyDegreesAtFourThirds) {
  // 1.3333334f is the float nearest to 4/3, so an aspect computed as 4.0f / 3.0f matches it
  // exactly.
  EXPECT_EQ(makeProjection(), glm::perspective(glm::radians(80.0f), 1.3333334f, 0.1f, 1000.0f));
}

}  // namespace
