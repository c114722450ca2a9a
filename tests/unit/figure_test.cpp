#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/trigonometric.hpp>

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
glm::vec3 lengthAxisOf(const DrawCall& call) { return glm::normalize(glm::vec3(call.mvp[1])); }

class Figure : public ::testing::Test {
 protected:
  void SetUp() override {
    useFakeMeshSet();
    recordedDraws().clear();
  }

  // The four limbs of a walker at heading 0 hung from the identity, as the
  // figure draws them: the twelve segments, left arm first.
  std::vector<DrawCall> drawLimbs(float armSwing, float leftElbow, float rightElbow, float legSwing,
                                  float leftKnee, float rightKnee) {
    Walker walker(kMvpLocation, 0.0f, 0.05f, 0);
    walker.pushPose(kIdentity);
    recordedDraws().clear();
    walker.drawArm(kIdentity, true, armSwing, leftElbow);
    walker.drawArm(kIdentity, false, armSwing, rightElbow);
    walker.drawLeg(kIdentity, true, legSwing, leftKnee);
    walker.drawLeg(kIdentity, false, legSwing, rightKnee);
    EXPECT_EQ(walker.getPoseDepth(), 1u);  // the limbs push and pop nothing
    return recordedDraws();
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
    EXPECT_EQ(walker.getPoseDepth(), 0u);
    for (const DrawCall& call : draws) {
      EXPECT_EQ(call.primitive, kLineStrip);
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
  const glm::vec3 origin(walker.getDistance(), walker.getBob(), 0.0f);      // heading 0
  EXPECT_TRUE(near(centreOf(draws[0]) - origin, {0.5f, 3.5f, 0.5f}));       // head
  EXPECT_TRUE(near(centreOf(draws[1]) - origin, {1.0f, 5.3f, 0.5f}));       // marker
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
  const std::vector<DrawCall> draws = drawLimbs(180.0f, 82.5f, 82.5f, 180.0f, -45.0f, -45.0f);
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

// The frame a limb segment hangs in: its MVP (projection and view the
// identity) without the segment's own scale.
glm::mat4 frameOf(const DrawCall& call, glm::vec3 scale) {
  return call.mvp * glm::scale(kIdentity, 1.0f / scale);
}

// How a segment's frame sits in its parent segment's frame: where its joint
// is, and how far it turns about the joint's z axis (degrees).
struct Hinge {
  glm::vec3 joint;
  float degrees;
};

::testing::AssertionResult hingedAs(const glm::mat4& parent, const glm::mat4& child, Hinge hinge) {
  const glm::mat4 relative = glm::inverse(parent) * child;
  const glm::mat4 expected = glm::rotate(glm::translate(kIdentity, hinge.joint),
                                         glm::radians(hinge.degrees), glm::vec3(0, 0, 1));
  for (int c = 0; c < 4; ++c) {
    if (!near(glm::vec3(relative[c]), glm::vec3(expected[c]), 1e-5f)) {
      return ::testing::AssertionFailure() << "column " << c << " of the hinge";
    }
  }
  return ::testing::AssertionSuccess();
}

// Each limb's middle segment hangs from the end of its root segment and
// bends there by its own angle; the end segment is fixed to the middle one.
TEST_F(Figure, ElbowsKneesHandsAndFeetHingeWhereTheirSegmentsEnd) {
  const glm::vec3 upperArm(0.05f, 0.07f, 0.05f), forearm(0.05f, 0.055f, 0.05f),
      hand(0.22f, 0.22f, 0.22f), thigh(0.05f, 0.08f, 0.07f), calf(0.05f, 0.1f, 0.07f),
      foot(0.05f, 0.05f, 0.07f);
  for (const float swing : {120.0f, 180.0f, 237.5f}) {
    for (const float bend : {0.0f, 33.0f, 90.0f}) {
      SCOPED_TRACE(::testing::Message() << "swing " << swing << ", bend " << bend);
      const std::vector<DrawCall> d =
          drawLimbs(swing, 60.0f + bend / 2, 105.0f - bend / 2, swing, -bend, bend - 90.0f);
      ASSERT_EQ(d.size(), 12u);
      // Elbow: 0.5 x 0.05 x 10 forward and 1.1 x 0.055 x 24 up the upper
      // arm; hand: 0.9 x 0.055 x 24 up the forearm.
      EXPECT_TRUE(hingedAs(frameOf(d[0], upperArm), frameOf(d[1], forearm),
                           {{0.25f, 1.452f, 0}, 60.0f + bend / 2}));
      EXPECT_TRUE(hingedAs(frameOf(d[3], upperArm), frameOf(d[4], forearm),
                           {{0.25f, 1.452f, 0}, 105.0f - bend / 2}));
      for (const int arm : {0, 3}) {
        EXPECT_TRUE(
            hingedAs(frameOf(d[arm + 1], forearm), frameOf(d[arm + 2], hand), {{0, 1.188f, 0}, 0}));
      }
      // Knee: 0.98 of the thigh's 1.92 up it; foot: 0.2 x 0.05 x 24 and
      // 0.91 x 0.1 x 24 along the calf, turned a quarter.
      EXPECT_TRUE(hingedAs(frameOf(d[6], thigh), frameOf(d[7], calf), {{0, 1.8816f, 0}, -bend}));
      EXPECT_TRUE(
          hingedAs(frameOf(d[9], thigh), frameOf(d[10], calf), {{0, 1.8816f, 0}, bend - 90.0f}));
      for (const int leg : {6, 9}) {
        EXPECT_TRUE(hingedAs(frameOf(d[leg + 1], calf), frameOf(d[leg + 2], foot),
                             {{0.24f, 2.184f, 0}, 90.0f}));
      }
    }
  }
}

// Seen in the body frame with the limbs hanging straight down: the elbows
// bend the forearms forward, the knees bend the calves backward, and the
// feet point forward (+X).
TEST_F(Figure, ForearmsBendForwardCalvesBackAndFeetPointAhead) {
  const std::vector<DrawCall> d = drawLimbs(180.0f, 90.0f, 90.0f, 180.0f, -45.0f, 0.0f);
  const float half = std::sqrt(0.5f);
  for (const int arm : {0, 3}) {
    EXPECT_GT(lengthAxisOf(d[arm + 1]).x, 0.8f) << "forearm " << arm;
  }
  EXPECT_TRUE(near(lengthAxisOf(d[7]), {-half, -half, 0}));  // left calf, knee at -45
  EXPECT_TRUE(near(lengthAxisOf(d[10]), {0, -1, 0}));        // right calf, straight
  EXPECT_TRUE(near(lengthAxisOf(d[8]), {half, -half, 0}));   // left foot, with the calf
  EXPECT_TRUE(near(lengthAxisOf(d[11]), {1, 0, 0}));         // right foot, flat ahead
  // The knee sits at the thigh's lower end: 1.8816 below the hip's turn.
  EXPECT_TRUE(near(glm::vec3(d[10].mvp[3]) - glm::vec3(d[9].mvp[3]), {0, -1.8816f, 0}, 1e-5f));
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
      ASSERT_EQ(walker.getPoseDepth(), 0u);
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
