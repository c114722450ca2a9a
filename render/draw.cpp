#include "render/draw.h"

#include <GL/glew.h>

#include <glm/gtc/type_ptr.hpp>

static_assert(kLineStrip == GL_LINE_STRIP);

void bindAttribute(unsigned int index, unsigned int buffer, int components) {
  glEnableVertexAttribArray(index);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // Stride 0 and offset 0: tightly packed from the start of the buffer. The
  // compatibility context keeps this in its default vertex-array state, so
  // no vertex array object is bound.
  glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, 0, nullptr);
}

void drawMesh(unsigned int primitive, int vertexCount, unsigned int positionBuffer,
              unsigned int colorBuffer, int mvpLocation, const glm::mat4& mvp,
              int colorComponents) {
  bindAttribute(0, positionBuffer, 3);
  bindAttribute(1, colorBuffer, colorComponents);
  // Column-major as glm stores it, so no transposition.
  glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, glm::value_ptr(mvp));
  glDrawArrays(primitive, 0, vertexCount);
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
}
