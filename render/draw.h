#pragma once

#include <glm/mat4x4.hpp>

// The primitive every shape is drawn as (the value of GL_LINE_STRIP), named
// here so that callers need no GL header.
constexpr unsigned int kLineStrip = 0x0003;

// Draws vertexCount vertices of a position buffer (3 floats a vertex) in the
// colors of a color buffer (colorComponents floats a vertex) as one GL
// primitive (kLineStrip, say), with mvp uploaded to the uniform at
// mvpLocation. Leaves both attribute arrays disabled and the color buffer
// bound.
void drawMesh(unsigned int primitive, int vertexCount, unsigned int positionBuffer,
              unsigned int colorBuffer, int mvpLocation, const glm::mat4& mvp, int colorComponents);

// Enables attribute array index and points it at buffer, tightly packed
// floats, components a vertex.
void bindAttribute(unsigned int index, unsigned int buffer, int components);
