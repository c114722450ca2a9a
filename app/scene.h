#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "render/camera.h"
#include "walkers/ring.h"

// The program-wide state of the scene, and the frame loop's wrappers that
// read it. Only the key callback writes cameraMode and selectedSlot.

extern int cameraMode;    // a CameraMode value, FirstPerson at start
extern int selectedSlot;  // ring slot of the selected walker, 0 at start

// The program's one ring. It deletes the walkers it still holds when the
// process exits.
extern WalkerRing walkerRing;

// The spawn schedule: frames counted since the last spawn, and the count at
// which the next one happens.
extern int framesSinceSpawn;
extern int spawnInterval;

// The first walker of the run, selected, into slot 0 of walkerRing.
void createFirstWalker();

// The whole pixel a cursor position lies in, counted from the window's
// top-left corner: floored, so that a fractional position just left of or
// above the window (the web page and Wayland give those) is pixel -1, not 0.
glm::ivec2 cursorPixel(double x, double y);

// The view for this frame: the camera mode, the selected walker and the
// cursor, as the program holds them now.
glm::mat4 computeView();

// Draws and so advances every walker of walkerRing for the camera mode.
void drawWalkers(const glm::mat4& projection, const glm::mat4& view);

// One frame of the spawn schedule on walkerRing.
void spawnStep();
