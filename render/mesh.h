#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

// The shared geometry every walker is drawn with: a sphere and an ellipsoid
// as closed wire line strips, and one flat color buffer per color index.
// Each shape fills the box from its local origin to twice its radii.
struct MeshSet {
  inline static int vertexCount = 0;                  // vertices in every strip and color buffer
  inline static unsigned int spherePositions = 0;     // radii (1, 1, 1)
  inline static unsigned int ellipsoidPositions = 0;  // radii (5, 12, 5)
  inline static unsigned int colorBuffers[4] = {};    // by color index
};

constexpr int kStripVertices = 19 * 19 * 2;  // 722
constexpr int kAngleStepDegrees = 20;

// The colors, by color index.
constexpr glm::vec4 kYellow{1.0f, 1.0f, 0.0f, 0.5f};      // 0
constexpr glm::vec4 kGreen{0.3f, 1.0f, 0.0f, 0.7f};       // 1
constexpr glm::vec4 kRed{1.0f, 0.0f, 0.0f, 0.5f};         // 2
constexpr glm::vec4 kBlueViolet{0.3f, 0.0f, 1.0f, 0.7f};  // 3

constexpr glm::vec3 kSphereRadii{1.0f, 1.0f, 1.0f};
constexpr glm::vec3 kEllipsoidRadii{5.0f, 12.0f, 5.0f};

// Whole degrees to radians, in single precision: degrees · 3.1415927 / 180.
float degreesToRadians(int degrees);

// The vertex data of one shape, tightly packed as it is uploaded.
struct StripMesh {
  std::array<glm::vec3, kStripVertices> positions;
  std::array<glm::vec4, kStripVertices> colors;
};
static_assert(sizeof(glm::vec3) == 3 * sizeof(float) && sizeof(glm::vec4) == 4 * sizeof(float),
              "vertex data must be tightly packed floats");

// The point at angle index k around the z axis (from +x towards +y) and
// angle index j from the +z pole, in 20-degree steps.
glm::vec3 ellipsoidPoint(glm::vec3 radii, int k, int j);

// The strip of an ellipsoid: 19 zigzags between neighbouring meridians, each
// from the +z pole over the -z pole and back, every vertex in one color.
StripMesh ellipsoidStrip(glm::vec3 radii, glm::vec4 color);

// vertexCount copies of one color.
std::vector<glm::vec4> flatColors(glm::vec4 color, int vertexCount);

// Builds an ellipsoid strip and uploads its positions, then its colors;
// returns the byte size of the position data.
int buildEllipsoidMesh(unsigned int* positionsOut, unsigned int* colorsOut, glm::vec3 radii,
                       glm::vec4 color);

// Uploads vertexCount copies of one color as a new buffer.
void createFlatColorBuffer(unsigned int* colorOut, glm::vec4 color, int vertexCount);

// A new static array buffer holding byteSize bytes of data; left bound.
unsigned int createVertexBuffer(const void* data, std::ptrdiff_t byteSize);

// Builds every buffer of the MeshSet that is not built yet.
void createMeshSet();

// Deletes the six buffers of the MeshSet.
void deleteMeshSet();
