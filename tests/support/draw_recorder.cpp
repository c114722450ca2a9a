/*
 * Stores the arguments of each drawMesh call in one shared list instead of drawing, and keeps them
 * until a caller clears it.
 */
#include "tests/support/draw_recorder.h"

#include "render/draw.h"

std::vector<DrawCall>& recordedDraws() {
  static std::vector<DrawCall> draws;
  return draws;
}

void drawMesh(unsigned int primitive, int vertexCount, unsigned int positionBuffer,
              unsigned int colorBuffer, int mvpLocation, const glm::mat4& mvp,
              int colorComponents) {
  recordedDraws().push_back(
      {primitive, vertexCount, positionBuffer, colorBuffer, mvpLocation, mvp, colorComponents});
}
