#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// The four cameras, in the order the V key cycles them.
enum class CameraMode : int {
  FirstPerson = 0,  // in the selected walker's head, looking ahead
  FreeLook = 1,     // the same eye, the look target steered by the cursor
  Chase = 2,        // behind and above the selected walker
  Overview = 3,     // a fixed high view over the field
};
constexpr int kCameraModes = 4;

// The projection every frame is drawn with: 80 degrees vertical field of
// view, aspect 4/3, near 0.1, far 1000. Built once; a resized window
// stretches the picture.
glm::mat4 makeProjection();

// Where the camera is and what it looks at.
struct CameraPose {
  glm::vec3 eye;
  glm::vec3 center;
};

// The cursor position that leaves the free-look target straight ahead, and
// the pixels of cursor offset that move the target by one unit.
constexpr int kCursorCenterX = 512;    // px
constexpr int kCursorCenterY = 384;    // px
constexpr float kCursorScale = 20.0f;  // px a unit

// The pose of `camera` for a walker at heading (degrees), distance and bob,
// with the cursor at point (whole pixels from the top-left corner of the
// window's client area, unclamped).
CameraPose cameraPose(CameraMode camera, float heading, float distance, float bob,
                      glm::ivec2 point);

// The view matrix of that pose, up being +Y.
glm::mat4 viewMatrix(const CameraPose& pose);
