#include "render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

namespace {
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr glm::vec3 kOverviewEye{1.4f, 30.5f, 30.0f};
constexpr glm::vec3 kOverviewCenter{0.0f, 20.0f, 0.0f};
}  // namespace

glm::mat4 makeProjection() {
  return glm::perspective(glm::radians(80.0f), 4.0f / 3.0f, 0.1f, 1000.0f);
}

CameraPose cameraPose(CameraMode camera, float heading, float distance, float bob,
                      glm::ivec2 point) {
  if (camera == CameraMode::Overview) {
    return {kOverviewEye, kOverviewCenter};
  }
  // Camera-local points: x to the walker's right, y up, z against its
  // travel, shifted back by the distance so z = baseDepth is 0.5 ahead of
  // the walker. turn() carries them into the world.
  const float baseDepth = -0.5f - distance;
  const float rotation = heading - 90.0f;  // degrees
  const glm::mat3 turnMatrix(glm::rotate(glm::mat4(1.0f), glm::radians(rotation), kUp));
  const auto turn = [&](float x, float y, float z) { return turnMatrix * glm::vec3(x, y, z); };

  switch (camera) {
    case CameraMode::FreeLook: {
      const float x = (static_cast<float>(point.x) - kCursorCenterX) / kCursorScale;
      const float y = -((static_cast<float>(point.y) - kCursorCenterY) / kCursorScale) + bob;
      const glm::vec3 center = turn(x, y, baseDepth - 10.0f);
      return {turn(0.5f, bob + 1.5f, baseDepth + 0.1f), center};
    }
    case CameraMode::Chase:
      return {turn(0.5f, 5.5f, baseDepth + 7.0f), turn(0.5f, -5.3f, baseDepth - 10.0f)};
    default: {  // FirstPerson
      const glm::vec3 center = turn(0.5f, bob - 0.3f, baseDepth - 10.0f);
      return {turn(0.5f, bob + 1.5f, baseDepth + 0.1f), center};
    }
  }
}

glm::mat4 viewMatrix(const CameraPose& pose) { return glm::lookAt(pose.eye, pose.center, kUp); }
