#pragma once

// What the keys steer. Only the key callback writes these two.

enum class CameraMode : int {
  FirstPerson = 0,  // in the selected walker's head, looking ahead
  FreeLook = 1,     // the same eye, the look target steered by the cursor
  Chase = 2,        // behind and above the selected walker
  Overview = 3,     // a fixed high view over the field
};
constexpr int kCameraModes = 4;

inline int cameraMode = static_cast<int>(CameraMode::FirstPerson);  // a CameraMode value
inline int selectedSlot = 0;  // ring slot of the selected walker
