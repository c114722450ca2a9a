/*
 * Pins down the numbers a Walker gives as it walks. Most tests build a walker with a chosen speed,
 * step it through gaitStep and compare the returned Step with fixed values, with an earlier Step
 * or with its own mirrored joints. Asking a walker for its angles and bob is what moves it on, so
 * the count of gaitStep calls is the count of steps taken. The last two tests cover a new walker's
 * state and its pose stack.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "render/mesh.h"
#include "walkers/walker.h"

namespace {

struct Step {
  float arm, leftForearm, rightForearm, leg, leftCalf, rightCalf, bob;
};

Step gaitStep(Walker& walker) {
  Step s{};
  walker.armAngles(s.arm, s.leftForearm, s.rightForearm);
  walker.legAngles(s.leg, s.leftCalf, s.rightCalf);
  walker.updateBob(s.bob);
  return s;
}

// The step a walker takes per gait step, read from a phase that starts at 0.
float phaseStepOf(Walker& walker) {
  float phase = 0.0f;
  walker.oscillate(0.0f, 1.0f, phase, +1, 0.0f);
  return phase;
}

TEST(Gait, PhaseStepFollowsTheSpeedBetweenItsLimits) {
  const struct {
    float speed;
    float phaseStep;
  } cases[] = {{0.02f, 0.05f}, {0.075f, 0.05f}, {0.09f, 0.06f}, {0.105f, 0.07f}, {0.119f, 0.07f}};
  for (const auto& c : cases) {
    Walker walker(0, 90.0f, c.speed, 0);
    EXPECT_FLOAT_EQ(phaseStepOf(walker), c.phaseStep) << "speed " << c.speed;
  }
}

TEST(Gait, FirstStepAtPhaseStep006) {
  Walker walker(0, 45.0f, 0.09f, 1);
  const Step s = gaitStep(walker);
  // At phase 0.06 the arm and leg are 180 + 60 sin(0.06), the forearms 82.5 -/+ 22.5 cos(0.06),
  // the calves -45 -/+ 45 cos(0.06) and the bob 0.5 sin(0.06).
  EXPECT_NEAR(s.arm, 183.5978f, 1e-4f);
  EXPECT_NEAR(s.leg, 183.5978f, 1e-4f);
  EXPECT_NEAR(s.leftForearm, 60.0405f, 1e-4f);
  EXPECT_NEAR(s.rightForearm, 104.9595f, 1e-4f);
  EXPECT_NEAR(s.leftCalf, -89.9190f, 1e-4f);
  EXPECT_NEAR(s.rightCalf, -0.0810f, 1e-4f);
  EXPECT_NEAR(s.bob, 0.029982f, 1e-6f);
}

TEST(Gait, EveryCycleRepeatsTheSameValues) {
  // At phase step 0.05 the phase wraps in step 126, back to 0.05.
  Walker walker(0, 90.0f, 0.02f, 0);
  const Step first = gaitStep(walker);
  for (int step = 2; step <= 125; ++step) {
    gaitStep(walker);
  }
  // This is step 126. Exact equality holds only because the phase restarts at 0.05; carrying over
  // the remainder, 6.3 - 2 pi or about 0.017, would shift every value.
  const Step again = gaitStep(walker);
  EXPECT_EQ(again.arm, first.arm);
  EXPECT_EQ(again.leftForearm, first.leftForearm);
  EXPECT_EQ(again.rightForearm, first.rightForearm);
  EXPECT_EQ(again.leg, first.leg);
  EXPECT_EQ(again.leftCalf, first.leftCalf);
  EXPECT_EQ(again.rightCalf, first.rightCalf);
  EXPECT_EQ(again.bob, first.bob);
}

TEST(Gait, MirroredJointsStayMirroredOverALongRun) {
  for (const float speed : {0.02f, 0.09f, 0.119f}) {
    Walker walker(0, 90.0f, speed, 0);
    for (int step = 0; step < 10000; ++step) {
      const Step s = gaitStep(walker);
      // The cosine parts cancel, leaving twice the middle angle: 2 * 82.5 here and 2 * -45 for the
      // calves.
      ASSERT_NEAR(s.leftForearm + s.rightForearm, 165.0f, 1e-4f) << step;
      ASSERT_NEAR(s.leftCalf + s.rightCalf, -90.0f, 1e-4f) << step;
      ASSERT_EQ(s.arm, s.leg);
    }
  }
}

TEST(Gait, NewWalkerStandsAtTheOrigin) {
  Walker walker(7, 123.0f, 0.05f, 3);
  EXPECT_EQ(walker.getDistance(), 0.0f);
  EXPECT_EQ(walker.getBob(), 0.0f);
  EXPECT_EQ(walker.getHeading(), 123.0f);
  EXPECT_FALSE(walker.isSelected());
  EXPECT_EQ(walker.getPoseDepth(), 0u);
  walker.setSelected(true);
  EXPECT_TRUE(walker.isSelected());
}

TEST(Gait, PoseStackIsLastInFirstOut) {
  Walker walker(0, 0.0f, 0.05f, 0);
  const glm::mat4 body(2.0f);
  const glm::mat4 head(3.0f);
  walker.pushPose(body);
  walker.pushPose(head);
  EXPECT_EQ(walker.topPose(), head);
  EXPECT_EQ(walker.getPoseDepth(), 2u);
  glm::mat4 popped;
  walker.popPose(popped);
  EXPECT_EQ(popped, head);
  EXPECT_EQ(walker.topPose(), body);
  walker.popPose(popped);
  EXPECT_EQ(popped, body);
  EXPECT_EQ(walker.getPoseDepth(), 0u);
}

}  // namespace
