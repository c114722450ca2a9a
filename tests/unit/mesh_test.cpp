/*
 * Checks the strip of vertices and colors that ellipsoidStrip builds, and the helpers
 * degreesToRadians and flatColors. The strip is 19 zigzags of 38 vertices end to end, each running
 * in 20-degree steps from the +z pole down to the -z pole and back up. The shape is centered on
 * its radii, so it fills a box that starts at the origin. The first four vertices are compared
 * almost bit for bit, the poles and the box within a tolerance.
 */
#include "render/mesh.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/support/near.h"

namespace {

// a and b are the same float or neighbours.
bool withinOneUlp(float a, float b) { return a == b || std::nextafter(a, b) == b; }

struct Shape {
  const char* name;
  glm::vec3 radii;
  glm::vec4 color;
  glm::vec3 firstFour[4];
};

const Shape kShapes[] = {
    {"sphere",
     kSphereRadii,
     kYellow,
     {{1.0f, 1.0f, 2.0f},
      {1.0f, 1.0f, 2.0f},
      {1.3420202f, 1.0f, 1.9396926f},
      {1.3213938f, 1.1169778f, 1.9396926f}}},
    {"ellipsoid",
     kEllipsoidRadii,
     kRed,
     {{5.0f, 12.0f, 10.0f},
      {5.0f, 12.0f, 10.0f},
      {6.7101007f, 12.0f, 9.6984634f},
      {6.6069689f, 13.403733f, 9.6984634f}}},
};

TEST(Mesh, DegreesToRadiansInSinglePrecision) {
  EXPECT_EQ(degreesToRadians(0), 0.0f);
  // The expected value multiplies before it divides, in float; exact equality depends on the
  // function rounding in the same way.
  EXPECT_EQ(degreesToRadians(20), 20.0f * 3.1415927f / 180.0f);
  EXPECT_EQ(degreesToRadians(180), 3.1415927f);
  EXPECT_EQ(degreesToRadians(380), 380.0f * 3.1415927f / 180.0f);
}

TEST(Mesh, StripsFollowTheirZigzagsExactly) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const StripMesh mesh = ellipsoidStrip(shape.radii, shape.color);
    const glm::vec3 r = shape.radii;
    // Scales with the longest diameter, because rounding errors grow with the coordinates: a
    // largest radius of 12 allows 2.4e-5.
    const float tolerance = 1e-6f * 2.0f * std::fmax(r.x, std::fmax(r.y, r.z));

    for (int v = 0; v < 4; ++v) {
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_TRUE(withinOneUlp(mesh.positions[v][axis], shape.firstFour[v][axis]))
            << "vertex " << v << " axis " << axis << ": " << mesh.positions[v][axis];
      }
    }
    // Halfway down the first zigzag: the -z pole.
    EXPECT_TRUE(near(mesh.positions[18], {r.x, r.y, 0.0f}, tolerance));
    // Vertices come in pairs, one pair for each 20 degrees, so 18 and 19 are pair 9, at 180
    // degrees.
    EXPECT_TRUE(near(mesh.positions[19], {r.x, r.y, 0.0f}, tolerance));
    // Each zigzag ends at the +z pole, where the next one starts.
    const glm::vec3 pole(r.x, r.y, 2.0f * r.z);
    for (int zigzag = 0; zigzag < 19; ++zigzag) {
      EXPECT_TRUE(near(mesh.positions[38 * zigzag + 37], pole, tolerance)) << zigzag;
      // The last zigzag has no successor: 38 * 18 + 38 is 722, one past the final vertex.
      if (zigzag < 18) {
        EXPECT_TRUE(near(mesh.positions[38 * zigzag + 38], pole, tolerance)) << zigzag;
      }
    }
    // Inside the box from the origin to twice the radii.
    for (const glm::vec3& p : mesh.positions) {
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_GE(p[axis], -tolerance);
        EXPECT_LE(p[axis], 2.0f * r[axis] + tolerance);
      }
    }
    for (const glm::vec4& c : mesh.colors) {
      EXPECT_EQ(c, shape.color);
    }
  }
}

TEST(Mesh, SphereNeverReachesTheSidesOfItsBox) {
  // 20-degree steps never meet 90 or 270 degrees.
  const StripMesh sphere = ellipsoidStrip(kSphereRadii, kYellow);
  float minX = 2, maxX = 0, minY = 2, maxY = 0;
  for (const glm::vec3& p : sphere.positions) {
    minX = std::fmin(minX, p.x);
    maxX = std::fmax(maxX, p.x);
    minY = std::fmin(minY, p.y);
    maxY = std::fmax(maxY, p.y);
  }
  // The nearest step to 90 degrees is 80, so x reaches 1 -/+ sin(80). For y both angles fall
  // short, which gives 1 -/+ sin(80) squared.
  EXPECT_NEAR(minX, 0.0151922f, 1e-6f);
  EXPECT_NEAR(maxX, 1.9848077f, 1e-6f);
  EXPECT_NEAR(minY, 0.0301536f, 1e-6f);
  EXPECT_NEAR(maxY, 1.9698464f, 1e-6f);
}

TEST(Mesh, FlatColorsHoldOneColorForEveryVertex) {
  const std::vector<glm::vec4> colors = flatColors(kBlueViolet, kStripVertices);
  // 19 zigzags of 38 vertices make 722.
  ASSERT_EQ(colors.size(), 722u);
  for (const glm::vec4& c : colors) {
    EXPECT_EQ(c, kBlueViolet);
  }
  EXPECT_TRUE(flatColors(kGreen, 0).empty());
}

}  // namespace
