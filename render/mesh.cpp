/*
 * Computes wire strips for a sphere and an ellipsoid on the CPU and uploads them, with flat
 * colors, into the GL buffers named in the static MeshSet. Both strips have the same number of
 * vertices, so a color buffer fits either shape. These functions need a current GL context
 * wherever they create or delete buffers.
 */
#include "render/mesh.h"

#include <GL/glew.h>

#include <cmath>

float degreesToRadians(int degrees) { return static_cast<float>(degrees) * 3.1415927f / 180.0f; }

namespace {
// Sine and cosine in double, rounded back to float.
float sine(float angle) { return static_cast<float>(std::sin(static_cast<double>(angle))); }
float cosine(float angle) { return static_cast<float>(std::cos(static_cast<double>(angle))); }
}  // namespace

// Adding radii after scaling moves the center from the origin to radii. With radii (5, 12, 5), j =
// 0 gives the pole (5, 12, 10) for every k.
glm::vec3 ellipsoidPoint(glm::vec3 radii, int k, int j) {
  const float a = degreesToRadians(kAngleStepDegrees * k);  // around the z axis
  const float b = degreesToRadians(kAngleStepDegrees * j);  // from the +z pole
  return {(cosine(a) * radii.x) * sine(b) + radii.x, (sine(a) * radii.y) * sine(b) + radii.y,
          cosine(b) * radii.z + radii.z};
}

StripMesh ellipsoidStrip(glm::vec3 radii, glm::vec4 color) {
  StripMesh mesh;
  int v = 0;
  // Both loops include 18 because 18 steps of 20 degrees make a full turn. Each pass of j
  // therefore ends at the +z pole, where the next i starts, and the strip stays unbroken.
  for (int i = 0; i <= 18; ++i) {
    for (int j = 0; j <= 18; ++j) {
      mesh.positions[v] = ellipsoidPoint(radii, i, j);
      // Only the color write advances v, so a position and its color share an index.
      mesh.colors[v++] = color;
      mesh.positions[v] = ellipsoidPoint(radii, i + 1, j);
      mesh.colors[v++] = color;
    }
  }
  return mesh;
}

std::vector<glm::vec4> flatColors(glm::vec4 color, int vertexCount) {
  return std::vector<glm::vec4>(static_cast<size_t>(vertexCount), color);
}

unsigned int createVertexBuffer(const void* data, std::ptrdiff_t byteSize) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // GL copies the data here, so callers may pass local arrays.
  glBufferData(GL_ARRAY_BUFFER, byteSize, data, GL_STATIC_DRAW);
  return buffer;
}

int buildEllipsoidMesh(unsigned int* positionsOut, unsigned int* colorsOut, glm::vec3 radii,
                       glm::vec4 color) {
  const StripMesh mesh = ellipsoidStrip(radii, color);
  constexpr int kPositionBytes = static_cast<int>(sizeof(mesh.positions));  // 8664
  *positionsOut = createVertexBuffer(mesh.positions.data(), kPositionBytes);
  *colorsOut = createVertexBuffer(mesh.colors.data(), sizeof(mesh.colors));
  return kPositionBytes;
}

void createFlatColorBuffer(unsigned int* colorOut, glm::vec4 color, int vertexCount) {
  const std::vector<glm::vec4> colors = flatColors(color, vertexCount);
  *colorOut = createVertexBuffer(colors.data(),
                                 static_cast<std::ptrdiff_t>(colors.size() * sizeof(glm::vec4)));
}

void createMeshSet() {
  if (MeshSet::spherePositions == 0) {
    const int bytes = buildEllipsoidMesh(&MeshSet::spherePositions, &MeshSet::colorBuffers[0],
                                         kSphereRadii, kYellow);
    // 8664 bytes / 12 = 722 vertices. The flat color buffers below are sized from this, so the
    // sphere comes first.
    MeshSet::vertexCount = bytes / static_cast<int>(sizeof(glm::vec3));
  }
  if (MeshSet::ellipsoidPositions == 0) {
    buildEllipsoidMesh(&MeshSet::ellipsoidPositions, &MeshSet::colorBuffers[2], kEllipsoidRadii,
                       kRed);
  }
  if (MeshSet::colorBuffers[3] == 0) {
    createFlatColorBuffer(&MeshSet::colorBuffers[3], kBlueViolet, MeshSet::vertexCount);
  }
  if (MeshSet::colorBuffers[1] == 0) {
    createFlatColorBuffer(&MeshSet::colorBuffers[1], kGreen, MeshSet::vertexCount);
  }
}

void deleteMeshSet() {
  const GLuint inOrder[] = {MeshSet::ellipsoidPositions, MeshSet::spherePositions,
                            MeshSet::colorBuffers[2],    MeshSet::colorBuffers[1],
                            MeshSet::colorBuffers[3],    MeshSet::colorBuffers[0]};
  // Names still 0 are silently ignored by glDeleteBuffers.
  for (const GLuint buffer : inOrder) {
    glDeleteBuffers(1, &buffer);
  }
}
