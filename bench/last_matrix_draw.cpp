// The draw routine of the benchmarks without GL: it keeps the last matrix it
// was given and nothing else, so that what is measured is the program's own
// work of forming the matrices.

#include "bench/last_matrix_draw.h"

#include "render/draw.h"

namespace {
glm::mat4 last(1.0f);
}  // namespace

const glm::mat4& lastDrawnMatrix() { return last; }

void drawMesh(unsigned int /*primitive*/, int /*vertexCount*/, unsigned int /*positionBuffer*/,
              unsigned int /*colorBuffer*/, int /*mvpLocation*/, const glm::mat4& mvp,
              int /*colorComponents*/) {
  last = mvp;
}
