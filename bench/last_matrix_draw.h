#pragma once

#include <glm/mat4x4.hpp>

// The matrix of the last shape drawn through the benchmarks' drawMesh.
const glm::mat4& lastDrawnMatrix();
