/*
 * Checks the GL buffers behind the shared mesh set by reading their sizes, usage hints and
 * contents back from the driver and comparing them with strips and colors computed on the CPU. The
 * fixture calls forgetMeshSet before and after each test, because MeshSet's names are static state
 * that would otherwise carry over into the next one. The read-back helpers bind the buffer they
 * inspect to GL_ARRAY_BUFFER and leave it bound, so a test that cares about the binding has to
 * query it first.
 */
#include <GL/glew.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "render/mesh.h"
#include "tests/support/gl_context.h"

namespace {

// How many buffer objects exist among the first few thousand names.
int liveBuffers() {
  // glIsBuffer is true only for a name that has been bound at least once, so a name merely
  // generated is not counted. Callers compare differences, since other buffers may already exist
  // in the same context.
  int live = 0;
  for (GLuint name = 1; name < 4096; ++name) {
    live += glIsBuffer(name) == GL_TRUE;
  }
  return live;
}

template <typename T>
std::vector<T> bufferContents(GLuint buffer, size_t count) {
  std::vector<T> data(count);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(count * sizeof(T)), data.data());
  return data;
}

GLint bufferParameter(GLuint buffer, GLenum parameter) {
  GLint value = 0;
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glGetBufferParameteriv(GL_ARRAY_BUFFER, parameter, &value);
  return value;
}

class MeshBuffers : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(testWindow(), nullptr);
    forgetMeshSet();
  }
  void TearDown() override { forgetMeshSet(); }
};

TEST_F(MeshBuffers, HoldTheStripsAndColorsAsComputed) {
  createMeshSet();
  EXPECT_EQ(MeshSet::vertexCount, 722);

  const struct {
    GLuint positions;
    GLuint colors;
    glm::vec3 radii;
    glm::vec4 color;
  } shapes[] = {
      {MeshSet::spherePositions, MeshSet::colorBuffers[0], {1, 1, 1}, {1.0f, 1.0f, 0.0f, 0.5f}},
      {MeshSet::ellipsoidPositions, MeshSet::colorBuffers[2], {5, 12, 5}, {1.0f, 0.0f, 0.0f, 0.5f}},
  };
  for (const auto& shape : shapes) {
    const StripMesh expected = ellipsoidStrip(shape.radii, shape.color);
    // 722 vertices of three 4-byte floats make 722 * 12 = 8664 bytes; the colors below, with four
    // floats each, make 722 * 16 = 11552.
    EXPECT_EQ(bufferParameter(shape.positions, GL_BUFFER_SIZE), 8664);
    EXPECT_EQ(bufferParameter(shape.positions, GL_BUFFER_USAGE), GL_STATIC_DRAW);
    const auto positions = bufferContents<glm::vec3>(shape.positions, 722);
    EXPECT_TRUE(std::equal(positions.begin(), positions.end(), expected.positions.begin()));
    EXPECT_EQ(bufferParameter(shape.colors, GL_BUFFER_SIZE), 11552);
    const auto colors = bufferContents<glm::vec4>(shape.colors, 722);
    EXPECT_TRUE(std::equal(colors.begin(), colors.end(), expected.colors.begin()));
  }
  const struct {
    GLuint buffer;
    glm::vec4 color;
  } flat[] = {{MeshSet::colorBuffers[1], {0.3f, 1.0f, 0.0f, 0.7f}},
              {MeshSet::colorBuffers[3], {0.3f, 0.0f, 1.0f, 0.7f}}};
  for (const auto& f : flat) {
    EXPECT_EQ(bufferParameter(f.buffer, GL_BUFFER_SIZE), 11552);
    EXPECT_EQ(bufferParameter(f.buffer, GL_BUFFER_USAGE), GL_STATIC_DRAW);
    EXPECT_EQ(bufferContents<glm::vec4>(f.buffer, 722), flatColors(f.color, 722));
  }
}

TEST_F(MeshBuffers, ASecondBuildCreatesNothingAndDeletionLeavesNothing) {
  const int before = liveBuffers();
  createMeshSet();
  EXPECT_EQ(liveBuffers(), before + 6);
  // Copied out, because the names are needed for comparison after the second build and again after
  // the deletion.
  const GLuint names[] = {MeshSet::spherePositions, MeshSet::ellipsoidPositions,
                          MeshSet::colorBuffers[0], MeshSet::colorBuffers[1],
                          MeshSet::colorBuffers[2], MeshSet::colorBuffers[3]};
  // Six distinct buffers, none of them 0.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_NE(names[i], 0u);
    for (size_t j = 0; j < i; ++j) {
      EXPECT_NE(names[i], names[j]);
    }
  }

  createMeshSet();
  EXPECT_EQ(liveBuffers(), before + 6);
  const GLuint again[] = {MeshSet::spherePositions, MeshSet::ellipsoidPositions,
                          MeshSet::colorBuffers[0], MeshSet::colorBuffers[1],
                          MeshSet::colorBuffers[2], MeshSet::colorBuffers[3]};
  // An unchanged count could also come from six new buffers replacing the old ones, so the names
  // are compared too.
  EXPECT_TRUE(std::equal(std::begin(names), std::end(names), std::begin(again)));
  EXPECT_EQ(MeshSet::vertexCount, 722);

  deleteMeshSet();
  EXPECT_EQ(liveBuffers(), before);
  for (const GLuint name : names) {
    EXPECT_EQ(glIsBuffer(name), GL_FALSE);
  }
}

TEST_F(MeshBuffers, VertexBufferUploadsTheBytesGivenAndStaysBound) {
  const float data[] = {1.5f, -2.0f, 3.25f};
  const GLuint buffer = createVertexBuffer(data, sizeof(data));
  GLint bound = 0;
  // Read before the helpers below run: they bind the buffer themselves and would hide a missing
  // bind.
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
  EXPECT_EQ(static_cast<GLuint>(bound), buffer);
  EXPECT_EQ(bufferParameter(buffer, GL_BUFFER_SIZE), 12);
  EXPECT_EQ(bufferContents<float>(buffer, 3), (std::vector<float>{1.5f, -2.0f, 3.25f}));
  glDeleteBuffers(1, &buffer);
}

}  // namespace
