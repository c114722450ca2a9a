/*
 * Turns speed into a gait: the constructor derives one phase step, and armAngles, legAngles and
 * updateBob move their own phases on by it. The phases all start at 0, so the limbs stay in step
 * only while these methods are called equally often.
 */
#include "walkers/walker.h"

#include <algorithm>
#include <cmath>

#include "render/mesh.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr float kQuarterTurnBack = -1.5707964f;  // radians
constexpr float kMinPhaseStep = 0.05f;           // radians a step
constexpr float kMaxPhaseStep = 0.07f;           // radians a step

// One step on: past 2π the phase starts again at one step, so every cycle
// repeats exactly the same values.
float advancePhase(float phase, float step) {
  phase = phase + step;
  return static_cast<double>(phase) > kTwoPi ? step : phase;
}
}  // namespace

// phaseStep is computed from the speed parameter, since the member is set later. Speed 0.09 gives
// 0.06; 0.03 gives 0.02, raised to 0.05.
Walker::Walker(int mvpLocation, float heading, float speed, unsigned int colorIndex)
    : phaseStep(std::max(kMinPhaseStep, std::min(kMaxPhaseStep, speed / 1.5f))),
      colorBuffer(MeshSet::colorBuffers[colorIndex % 4]),
      speed(speed),
      heading(heading),
      mvpLocation(mvpLocation) {
  poseStack.reserve(kMaxPoseDepth);  // so drawing never allocates
}

// For 120 to 240, mid is 180 and half is 60; sign -1 mirrors the swing about mid.
float Walker::oscillate(float min, float max, float& phase, int sign, float offset) {
  const float mid = (max + min) / 2.0f;
  const float half = (max - min) / 2.0f;
  phase = advancePhase(phase, phaseStep);
  return static_cast<float>(sign) * std::sin(phase + offset) * half + mid;
}

void Walker::armAngles(float& arm_angel, float& left_forearm_angel, float& right_forearm_angel) {
  arm_angel = oscillate(armSwingMin, armSwingMax, armPhase, +1, 0.0f);
  // The quarter turn back starts the left forearm near 60 degrees and the right, with sign -1,
  // near 105.
  left_forearm_angel =
      oscillate(forearmSwingMin, forearmSwingMax, leftForearmPhase, +1, kQuarterTurnBack);
  right_forearm_angel =
      oscillate(forearmSwingMin, forearmSwingMax, rightForearmPhase, -1, kQuarterTurnBack);
}

void Walker::legAngles(float& leg_angel, float& left_calf_angel, float& right_calf_angel) {
  leg_angel = oscillate(legSwingMin, legSwingMax, legPhase, +1, 0.0f);
  left_calf_angel = oscillate(calfSwingMin, calfSwingMax, leftCalfPhase, +1, kQuarterTurnBack);
  right_calf_angel = oscillate(calfSwingMin, calfSwingMax, rightCalfPhase, -1, kQuarterTurnBack);
}

void Walker::updateBob(float& bob) {
  bobPhase = advancePhase(bobPhase, phaseStep);
  // The absolute value makes the body rise twice per cycle.
  bob = std::fabs(std::sin(bobPhase)) / 2.0f;
}
