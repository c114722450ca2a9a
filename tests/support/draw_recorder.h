#pragma once

#include <vector>

#include <glm/mat4x4.hpp>

// What one drawMesh call was given. Test binaries that link the recorder in
// place of the real draw routine collect every call here.
struct DrawCall {
  unsigned int primitive;
  int vertexCount;
  unsigned int positionBuffer;
  unsigned int colorBuffer;
  int mvpLocation;
  glm::mat4 mvp;
  int colorComponents;
};

std::vector<DrawCall>& recordedDraws();
