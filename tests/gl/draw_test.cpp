#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>

#include "app/graphics.h"
#include "render/draw.h"
#include "render/mesh.h"
#include "tests/support/gl_context.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;

struct Pixel {
  unsigned char r, g, b;
  bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b; }
};

// The clear color, and the sphere's yellow blended half over it.
const Pixel kBackground{51, 51, 51};
const Pixel kYellowOverBackground{153, 153, 25};

class Draw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(testWindow(), nullptr);
    rebuildMeshSet();
    program_ = testProgram();
    ASSERT_NE(program_, 0u);
    glUseProgram(program_);
    mvpLocation_ = glGetUniformLocation(program_, "MVP");
    glViewport(0, 0, kWidth, kHeight);
    setFixedRenderState();  // as the program sets it
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }

  std::vector<Pixel> readPixels() {
    glFinish();
    std::vector<Pixel> pixels(kWidth * kHeight);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
  }

  // The sphere's box (0..2) mapped onto the middle half of the window.
  const glm::mat4 sphereMvp_ =
      glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(-0.5f, -0.5f, 0.0f)), glm::vec3(0.5f));
  unsigned int program_ = 0;
  int mvpLocation_ = -1;
};

GLint attribute(GLuint index, GLenum parameter) {
  GLint value = 0;
  glGetVertexAttribiv(index, parameter, &value);
  return value;
}

TEST_F(Draw, LeavesBothAttributesOffAndTheColorBufferBound) {
  drawMesh(kLineStrip, MeshSet::vertexCount, MeshSet::ellipsoidPositions, MeshSet::colorBuffers[3],
           mvpLocation_, sphereMvp_, 4);
  EXPECT_EQ(attribute(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
  EXPECT_EQ(attribute(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED), GL_FALSE);
  GLint bound = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), MeshSet::colorBuffers[3]);
  GLint vertexArray = -1;
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
  EXPECT_EQ(vertexArray, 0);  // the default vertex-array state, no object

  // Each attribute points into its own buffer, tightly packed floats.
  const struct {
    GLuint index;
    GLuint buffer;
    GLint size;
  } attributes[] = {{0, MeshSet::ellipsoidPositions, 3}, {1, MeshSet::colorBuffers[3], 4}};
  for (const auto& a : attributes) {
    EXPECT_EQ(attribute(a.index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING),
              static_cast<GLint>(a.buffer));
    EXPECT_EQ(attribute(a.index, GL_VERTEX_ATTRIB_ARRAY_SIZE), a.size);
    EXPECT_EQ(attribute(a.index, GL_VERTEX_ATTRIB_ARRAY_TYPE), GL_FLOAT);
    EXPECT_EQ(attribute(a.index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED), GL_FALSE);
    EXPECT_EQ(attribute(a.index, GL_VERTEX_ATTRIB_ARRAY_STRIDE), 0);
  }

  // The matrix arrives as given, column-major.
  glm::mat4 uploaded;
  glGetUniformfv(program_, mvpLocation_, &uploaded[0][0]);
  EXPECT_EQ(uploaded, sphereMvp_);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Draw, ASphereLandsOnItsPixelsAndNowhereElse) {
  drawMesh(kLineStrip, MeshSet::vertexCount, MeshSet::spherePositions, MeshSet::colorBuffers[0],
           mvpLocation_, sphereMvp_, 4);
  const std::vector<Pixel> pixels = readPixels();
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * kWidth + x]; };

  // Every meridian runs through the +z pole, which faces the viewer at the
  // centre of the window.
  EXPECT_EQ(at(kWidth / 2, kHeight / 2), kYellowOverBackground);
  int yellow = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The outline: an ellipse of 256 by 192 pixels around the centre.
      const float dx = (x + 0.5f - kWidth / 2) / 256.0f;
      const float dy = (y + 0.5f - kHeight / 2) / 192.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      if (r > 1.02f) {
        ASSERT_EQ(at(x, y), kBackground) << x << ", " << y;
      } else if (at(x, y) == kYellowOverBackground) {
        ++yellow;
      } else if (!(at(x, y) == kBackground)) {
        // Where strips cross, the second one is hidden by the depth test
        // or blended once more.
        EXPECT_GE(at(x, y).r, 153) << x << ", " << y;
      }
    }
  }
  EXPECT_GT(yellow, 5000);
}

TEST_F(Draw, NoVerticesDrawNothing) {
  const glm::mat4 everywhere = glm::scale(glm::mat4(1.0f), glm::vec3(100.0f));
  drawMesh(kLineStrip, 0, MeshSet::spherePositions, MeshSet::colorBuffers[2], mvpLocation_,
           everywhere, 4);
  for (const Pixel& p : readPixels()) {
    ASSERT_EQ(p, kBackground);
  }
  glm::mat4 uploaded;
  glGetUniformfv(program_, mvpLocation_, &uploaded[0][0]);
  EXPECT_EQ(uploaded, everywhere);  // the matrix still went up
}

TEST_F(Draw, EachDrawUsesItsOwnMatrix) {
  const glm::mat4 left = glm::translate(sphereMvp_, glm::vec3(-1.2f, 0.0f, 0.0f));
  const glm::mat4 right = glm::translate(sphereMvp_, glm::vec3(1.2f, 0.0f, 0.0f));
  drawMesh(kLineStrip, MeshSet::vertexCount, MeshSet::spherePositions, MeshSet::colorBuffers[0],
           mvpLocation_, left, 4);
  drawMesh(kLineStrip, MeshSet::vertexCount, MeshSet::spherePositions, MeshSet::colorBuffers[0],
           mvpLocation_, right, 4);
  const std::vector<Pixel> pixels = readPixels();
  auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y) * kWidth + x]; };
  // The two poles, 307 pixels to either side of the centre; the spheres,
  // 256 pixels wide each way, leave the middle empty.
  EXPECT_EQ(at(512 - 307, 384), kYellowOverBackground);
  EXPECT_EQ(at(512 + 307, 384), kYellowOverBackground);
  EXPECT_EQ(at(512, 384), kBackground);
}

}  // namespace
