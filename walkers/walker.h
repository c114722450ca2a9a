#pragma once

#include <cstddef>
#include <vector>

#include <glm/mat4x4.hpp>

// One animated figure: where it is heading, how far it has come, its color,
// whether it is the selected one, and its gait. The gait is seven sine
// oscillators that share one phase rate; they give six joint angles in
// degrees and the bob of the whole body. A walker advances only when drawn.
class Walker {
 public:
  Walker(int mvpLocation, float heading, float speed, unsigned int colorIndex);

  // Advances phase by one step (once past 2π it starts again at one step)
  // and returns sign · sin(phase + offset) scaled into [min, max].
  float oscillate(float min, float max, float& phase, int sign, float offset);
  void armAngles(float& arm_angel, float& left_forearm_angel, float& right_forearm_angel);
  void legAngles(float& leg_angel, float& left_calf_angel, float& right_calf_angel);
  void updateBob(float& bob);

  float getHeading() const { return heading; }    // degrees
  float getDistance() const { return distance; }  // travelled from the origin
  float getBob() const { return bob; }            // vertical lift, 0 to 0.5
  bool isSelected() const { return selected; }
  void setSelected(bool value) { selected = value; }

  void pushPose(const glm::mat4& pose) { poseStack.push_back(pose); }
  glm::mat4 topPose() const { return poseStack.back(); }
  void popPose(glm::mat4& pose) {
    pose = poseStack.back();
    poseStack.pop_back();
  }
  std::size_t getPoseDepth() const { return poseStack.size(); }

  // Takes one gait step, moves on by speed, and draws the figure: head
  // (always for an unselected walker, for the selected one only when
  // showSelectedHead), the marker over the selected walker when showMarker,
  // torso, arms and legs.
  void draw(glm::mat4 projection, glm::mat4 view, bool showSelectedHead, bool showMarker);
  void drawHead(const glm::mat4& projection);
  void drawMarker(const glm::mat4& projection);
  void drawTorso(const glm::mat4& projection);
  void drawArm(const glm::mat4& projection, bool left, float arm_angel, float forearm_angel);
  void drawLeg(const glm::mat4& projection, bool left, float leg_angel, float calf_angel);

 private:
  // One shape of the figure: a line strip of the mesh at positionBuffer.
  void drawShape(unsigned int positionBuffer, unsigned int colors, const glm::mat4& mvp);

  float phaseStep;                 // radians a step
  float armSwingMin = 120.0f;      // degrees
  float armSwingMax = 240.0f;      // degrees
  float forearmSwingMin = 60.0f;   // degrees
  float forearmSwingMax = 105.0f;  // degrees
  float legSwingMin = 120.0f;      // degrees
  float legSwingMax = 240.0f;      // degrees
  float calfSwingMin = -90.0f;     // degrees
  float calfSwingMax = 0.0f;       // degrees
  unsigned int colorBuffer;
  float speed;  // distance a step
  float distance = 0.0f;
  float heading;  // degrees about +Y
  float bob = 0.0f;
  float leftCalfPhase = 0.0f;  // radians, like all the phases
  float rightCalfPhase = 0.0f;
  float legPhase = 0.0f;
  float armPhase = 0.0f;
  float leftForearmPhase = 0.0f;
  float rightForearmPhase = 0.0f;
  float bobPhase = 0.0f;
  int mvpLocation;
  bool selected = false;
  std::vector<glm::mat4> poseStack;  // body frame, then head frame
};

// The pose stack never holds more than the body and the head frame.
constexpr std::size_t kMaxPoseDepth = 2;
