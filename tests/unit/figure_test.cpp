#include <cmath>
#include <vector>

#include <glm/trigonometric.hpp>
#include <gtest/gtest.h>

#include "render/draw.h"
#include "render/mesh.h"
#include "tests/support/draw_recorder.h"
#include "tests/support/fake_walkers.h"
#include "tests/support/near.h"
#include "walkers/walker.h"

namespace {

constexpr int kMvpLocation = 9;
const glm::mat4 kIdentity(1.0f);

// The centre of each mesh in its own model space.
glm::vec3 meshCentre(unsigned int positions) {
  return positions == kFakeSphere ? kSphereRadii : kEllipsoidRadii;
}

// Where a drawn shape's centre lands, with projection and view the identity.
glm::vec3 centreOf(const DrawCall& call) {
  return glm::vec3(call.mvp * glm::vec4(meshCentre(call.positionBuffer), 1.0f));
}

// The direction a shape's own +y (its length) points in.
glm::vec3 lengthAxisOf(const DrawCall& call) {
  return glm::normalize(glm::vec3(call.mvp[1]));
}

class Figure : public ::testing::Test {
 protected:
  void SetUp() override {
    useFakeMeshSet();
    recordedDraws().clear();
  }

  // One draw of the walker, with projection and view the identity.
  std::vector<DrawCall> drawOnce(Walker& walker, bool showSelectedHead, bool showMarker) {
    recordedDraws().clear();
    walker.draw(kIdentity, kIdentity, showSelectedHead, showMarker);
    return recordedDraws();
  }
};

TEST_F(Figure, DrawsFourteenThirteenOrFifteenShapes) {
  const struct {
    bool selected, showSelectedHead, showMarker;
    size_t shapes;
  } cases[] = {
      {false, false, false, 14}, {false, true, false, 14}, {false, true, true, 14},
      {true, false, false, 13},  {true, true, false, 14},  {true, true, true, 15},
  };
  for (const auto& c : cases) {
    Walker walker(kMvpLocation, 90.0f, 0.05f, 1);
    walker.setSelected(c.selected);
    const std::vector<DrawCall> draws = drawOnce(walker, c.showSelectedHead, c.showMarker);
    EXPECT_EQ(draws.size(), c.shapes) << c.selected << c.showSelectedHead << c.showMarker;
    EXPECT_EQ(walker.poseDepth(), 0u);
    for (const DrawCall& call : draws) {
      EXPECT_EQ(call.mode, kLineStrip);
      EXPECT_EQ(call.vertexCount, kStripVertices);
      EXPECT_EQ(call.mvpLocation, kMvpLocation);
      EXPECT_EQ(call.colorComponents, 4);
    }
  }
}

TEST_F(Figure, ShapesInTheirOrderWithTheirMeshesAndColors) {
  Walker walker(kMvpLocation, 0.0f, 0.05f, 0);  // yellow
  walker.setSelected(true);
  const std::vector<DrawCall> draws = drawOnce(walker, true, true);
  ASSERT_EQ(draws.size(), 15u);
  // head, marker, torso, then each limb from its root outward.
  const unsigned int S = kFakeSphere, E = kFakeEllipsoid;
  const std::vector<unsigned int> meshes = {S, S, E, E, E, S, E, E, S, E, E, E, E, E, E};
  for (size_t i = 0; i < draws.size(); ++i) {
    EXPECT_EQ(draws[i].positionBuffer, meshes[i]) << "shape " << i;
    EXPECT_EQ(draws[i].colorBuffer, i == 1 ? MeshSet::colorBuffers[2] : MeshSet::colorBuffers[0])
        << "shape " << i;
  }
}

TEST_F(Figure, HeadMarkerAndTorsoSitWhereTheBodyFramePutsThem) {
  Walker walker(kMvpLocation, 0.0f, 0.05f, 3);
  walker.setSelected(true);
  std::vector<DrawCall> draws = drawOnce(walker, true, true);
  const glm::vec3 origin(walker.getDistance(), walker.getBob(), 0.0f);  // heading 0
  EXPECT_TRUE(near(centreOf(draws[0]) - origin, {0.5f, 3.5f, 0.5f}));      // head
  EXPECT_TRUE(near(centreOf(draws[1]) - origin, {1.0f, 5.3f, 0.5f}));      // marker
  EXPECT_TRUE(near(centreOf(draws[2]) - origin, {0.45f, 1.5024f, 0.55f}));  // torso
  EXPECT_EQ(draws[1].colorBuffer, MeshSet::colorBuffers[2]);

  // Without the head, everything else hangs from the body frame: 3 lower.
  Walker same(kMvpLocation, 0.0f, 0.05f, 3);
  same.setSelected(true);
  const std::vector<DrawCall> headless = drawOnce(same, false, false);
  ASSERT_EQ(headless.size(), 13u);
  EXPECT_TRUE(near(centreOf(headless[0]) - origin, {0.45f, -1.4976f, 0.55f}));
  for (size_t i = 0; i < headless.size(); ++i) {
    EXPECT_TRUE(near(centreOf(headless[i]), centreOf(draws[i + 2]) - glm::vec3(0, 3, 0)))
        << "shape " << i;
  }
}

TEST_F(Figure, ShoulderAndHipOffsetsBySide) {
  Walker walker(kMvpLocation, 0.0f, 0.05f, 0);
  walker.pushPose(kIdentity);
  walker.drawArm(kIdentity, true, 180.0f, 82.5f);
  walker.drawArm(kIdentity, false, 180.0f, 82.5f);
  walker.drawLeg(kIdentity, true, 180.0f, -45.0f);
  walker.drawLeg(kIdentity, false, 180.0f, -45.0f);
  EXPECT_EQ(walker.poseDepth(), 1u);  // the limbs push and pop nothing
  const std::vector<DrawCall>& draws = recordedDraws();
  ASSERT_EQ(draws.size(), 12u);

  // With the arms hanging straight, each upper arm's frame starts 0.25 in
  // front of its shoulder; the right shoulder is 0.156 lower.
  const glm::vec3 leftArm(draws[0].mvp[3]);
  const glm::vec3 rightArm(draws[3].mvp[3]);
  EXPECT_TRUE(near(leftArm, {0.36f + 0.25f, -0.468f, -0.5f}));
  EXPECT_TRUE(near(rightArm, {0.36f + 0.25f, -0.624f, 1.1f}));
  EXPECT_NEAR(leftArm.y - rightArm.y, 0.156f, 1e-5f);

  // The thighs are not tilted about x: their centres keep the hip depth.
  EXPECT_NEAR(centreOf(draws[6]).z, 0.086f, 1e-5f);
  EXPECT_NEAR(centreOf(draws[9]).z, 1.054f, 1e-5f);
  EXPECT_NEAR(centreOf(draws[6]).z - 0.55f, -0.464f, 1e-5f);  // left of the torso centre
  EXPECT_NEAR(centreOf(draws[9]).z - 0.55f, 0.504f, 1e-5f);
}

TEST_F(Figure, LimbRotations) {
  const float cos30 = std::cos(glm::radians(30.0f));
  const float cos60 = std::cos(glm::radians(60.0f));
  Walker walker(kMvpLocation, 0.0f, 0.05f, 0);
  walker.pushPose(kIdentity);

  // Arms at 180: both hang down, spread 30 degrees out to their own side.
  walker.drawArm(kIdentity, true, 180.0f, 60.0f);
  walker.drawArm(kIdentity, false, 180.0f, 60.0f);
  // Legs at 240: the left thigh forward and down, the right backward.
  walker.drawLeg(kIdentity, true, 240.0f, 0.0f);
  walker.drawLeg(kIdentity, false, 240.0f, 0.0f);
  const std::vector<DrawCall>& draws = recordedDraws();
  EXPECT_TRUE(near(lengthAxisOf(draws[0]), {0.0f, -cos30, -0.5f}));
  EXPECT_TRUE(near(lengthAxisOf(draws[3]), {0.0f, -cos30, 0.5f}));
  EXPECT_TRUE(near(lengthAxisOf(draws[6]), {cos30, -cos60, 0.0f}));
  EXPECT_TRUE(near(lengthAxisOf(draws[9]), {-cos30, -cos60, 0.0f}));

  // The same elbow angle bends both forearms the same way relative to
  // their upper arms; the same swing turns the two sides oppositely.
  recordedDraws().clear();
  walker.drawArm(kIdentity, true, 200.0f, 90.0f);
  walker.drawArm(kIdentity, false, 200.0f, 90.0f);
  const glm::mat3 leftElbow = glm::inverse(glm::mat3(draws[0].mvp)) * glm::mat3(draws[1].mvp);
  const glm::mat3 rightElbow = glm::inverse(glm::mat3(draws[3].mvp)) * glm::mat3(draws[4].mvp);
  for (int c = 0; c < 3; ++c) {
    EXPECT_TRUE(near(leftElbow[c], rightElbow[c]));
  }
}

TEST_F(Figure, WalkersStrideAlongTheirHeading) {
  const struct {
    float heading;
    glm::vec3 direction;
  } cases[] = {{0.0f, {1, 0, 0}}, {90.0f, {0, 0, -1}}};
  for (const auto& c : cases) {
    Walker walker(kMvpLocation, c.heading, 0.07f, 2);
    std::vector<DrawCall> draws;
    for (int n = 1; n <= 200; ++n) {
      draws = drawOnce(walker, true, false);
      ASSERT_EQ(walker.poseDepth(), 0u);
      // The head frame is the body frame lifted by 3.
      const glm::vec3 position = glm::vec3(draws[0].mvp[3]) - glm::vec3(0, 3, 0);
      const glm::vec3 expected = c.direction * (n * 0.07f) + glm::vec3(0, walker.getBob(), 0);
      ASSERT_TRUE(near(position, expected, 1e-3f)) << "heading " << c.heading << " draw " << n;
    }
  }
}

TEST_F(Figure, FirstDrawUsesTheStepItJustTook) {
  Walker walker(kMvpLocation, 30.0f, 0.09f, 1);
  const std::vector<DrawCall> draws = drawOnce(walker, true, false);
  EXPECT_EQ(walker.getDistance(), 0.09f);
  EXPECT_NEAR(walker.getBob(), std::fabs(std::sin(0.06f)) / 2, 1e-7f);
  const float h = glm::radians(30.0f);
  EXPECT_TRUE(near(glm::vec3(draws[0].mvp[3]) - glm::vec3(0, 3, 0),
                   {0.09f * std::cos(h), walker.getBob(), -0.09f * std::sin(h)}, 1e-6f));
}

}  // namespace
