// The walker drawn as a hierarchy of transformed meshes: the body frame at
// the walker's position, turned by its heading (facing +X, left side toward
// -Z); the head frame 3 above it, parent of everything else when the head is
// drawn. Every offset is a product of stored factors, evaluated in single
// precision in the order written; 10 and 24 are the ellipsoid's full extents.

#include <glm/gtc/matrix_transform.hpp>

#include "render/draw.h"
#include "render/mesh.h"
#include "walkers/walker.h"

namespace {

// The ellipsoid mesh's full extents: 10 wide (and deep), 24 high.
constexpr float kExtentX = 2.0f * kEllipsoidRadii.x;
constexpr float kExtentY = 2.0f * kEllipsoidRadii.y;

constexpr glm::vec3 kAxisX{1.0f, 0.0f, 0.0f};
constexpr glm::vec3 kAxisY{0.0f, 1.0f, 0.0f};
constexpr glm::vec3 kAxisZ{0.0f, 0.0f, 1.0f};

const glm::mat4 kIdentity(1.0f);

glm::mat4 translation(float x, float y, float z) {
  return glm::translate(kIdentity, glm::vec3(x, y, z));
}
glm::mat4 scaling(float x, float y, float z) { return glm::scale(kIdentity, glm::vec3(x, y, z)); }
glm::mat4 rotation(float degrees, glm::vec3 axis) {
  return glm::rotate(kIdentity, glm::radians(degrees), axis);
}

// What differs between the two sides of the body (left lies toward -Z).
struct Side {
  float mirror;     // +1 left, -1 right
  float shoulderY;  // below the parent frame
  float shoulderZ;
  float hipZ;
};
constexpr Side kLeft{+1.0f, 0.15f * 0.13f * -kExtentY, -kExtentX * 0.05f,
                     0.12f * 0.22f * -kExtentX};
constexpr Side kRight{-1.0f, 0.2f * 0.13f * -kExtentY, 0.5f * 0.22f * kExtentX,
                      0.32f * 0.22f * kExtentX};

}  // namespace

void Walker::draw(glm::mat4 projection, glm::mat4 view, bool showSelectedHead, bool showMarker) {
  float arm_angel, left_forearm_angel, right_forearm_angel;
  float leg_angel, left_calf_angel, right_calf_angel;
  armAngles(arm_angel, left_forearm_angel, right_forearm_angel);
  legAngles(leg_angel, left_calf_angel, right_calf_angel);
  updateBob(bob);
  distance = distance + speed;

  const glm::mat4 rotateView = rotation(heading, kAxisY);
  const glm::vec4 position = rotateView * glm::vec4(distance, bob, 0.0f, 1.0f);
  const glm::mat4 model_view =
      view * translation(position.x, position.y, position.z) * rotateView;  // the body frame
  pushPose(model_view);

  const bool headDrawn = showSelectedHead || !isSelected();
  if (headDrawn) {
    drawHead(projection);
  }
  if (showMarker) {
    drawMarker(projection);
  }
  drawTorso(projection);
  drawArm(projection, true, arm_angel, left_forearm_angel);
  drawArm(projection, false, arm_angel, right_forearm_angel);
  drawLeg(projection, true, leg_angel, left_calf_angel);
  drawLeg(projection, false, leg_angel, right_calf_angel);

  glm::mat4 unused;
  popPose(unused);
  if (headDrawn) {
    popPose(unused);
  }
}

void Walker::drawShape(unsigned int positionBuffer, unsigned int colors, const glm::mat4& mvp) {
  drawMesh(kLineStrip, MeshSet::vertexCount, positionBuffer, colors, mvpLocation, mvp, 4);
}

void Walker::drawHead(const glm::mat4& projection) {
  const glm::mat4 model_view = topPose() * translation(0.0f, 3.0f, 0.0f);
  const glm::mat4 MVP = projection * model_view * scaling(0.5f, 0.5f, 0.5f);
  drawShape(MeshSet::spherePositions, colorBuffer, MVP);
  pushPose(model_view);  // the head frame, parent of the rest of the figure
}

void Walker::drawMarker(const glm::mat4& projection) {
  if (!isSelected()) {
    return;
  }
  const glm::mat4 model_view = topPose() * translation(0.5f * 1.0f, 1.8f, 0.0f);
  const glm::mat4 MVP = projection * model_view * scaling(0.5f, 0.5f, 0.5f);
  // Always red, whatever the walker's own color.
  drawShape(MeshSet::spherePositions, MeshSet::colorBuffers[2], MVP);
}

void Walker::drawTorso(const glm::mat4& projection) {
  const glm::mat4 model_view =
      topPose() *
      translation(0.18f * 0.25f * -kExtentX, 0.13f * 0.98f * -kExtentY, 0.22f * 0.25f * -kExtentX);
  const glm::mat4 MVP = projection * model_view * scaling(0.18f, 0.13f, 0.22f);
  drawShape(MeshSet::ellipsoidPositions, colorBuffer, MVP);
}

void Walker::drawArm(const glm::mat4& projection, bool left, float arm_angel, float forearm_angel) {
  const Side& side = left ? kLeft : kRight;
  glm::mat4 model_view =
      topPose() * translation(0.2f * 0.18f * kExtentX, side.shoulderY, side.shoulderZ);
  model_view = model_view * rotation(-arm_angel * side.mirror, kAxisZ) *
               translation(0.5f * 0.05f * -kExtentX, 0.0f, 0.0f);
  model_view = model_view * rotation(-30.0f * side.mirror, kAxisX);  // spread outward

  glm::mat4 mvp = projection * model_view * scaling(0.05f, 0.07f, 0.05f);  // upper arm
  drawShape(MeshSet::ellipsoidPositions, colorBuffer, mvp);

  model_view = model_view * translation(0.5f * 0.05f * kExtentX, 1.1f * 0.055f * kExtentY, 0.0f) *
               rotation(forearm_angel, kAxisZ);                   // the elbow
  mvp = projection * model_view * scaling(0.05f, 0.055f, 0.05f);  // forearm
  drawShape(MeshSet::ellipsoidPositions, colorBuffer, mvp);

  model_view = model_view * translation(0.0f, 0.9f * 0.055f * kExtentY, 0.0f);
  mvp = projection * model_view * scaling(0.22f, 0.22f, 0.22f);  // hand
  drawShape(MeshSet::spherePositions, colorBuffer, mvp);
}

void Walker::drawLeg(const glm::mat4& projection, bool left, float leg_angel, float calf_angel) {
  const Side& side = left ? kLeft : kRight;
  glm::mat4 model_view =
      topPose() * translation(0.25f * 0.18f * kExtentX, 0.88f * 0.13f * -kExtentY, side.hipZ) *
      rotation(side.mirror * leg_angel, kAxisZ) * translation(-0.2f, 0.0f, 0.0f);
  glm::mat4 mvp = projection * model_view * scaling(0.05f, 0.08f, 0.07f);  // thigh
  drawShape(MeshSet::ellipsoidPositions, colorBuffer, mvp);

  model_view = model_view * translation(0.0f, 0.98f * 0.08f * kExtentY, 0.0f) *
               rotation(calf_angel, kAxisZ);                    // the knee
  mvp = projection * model_view * scaling(0.05f, 0.1f, 0.07f);  // calf
  drawShape(MeshSet::ellipsoidPositions, colorBuffer, mvp);

  model_view = model_view * translation(0.2f * 0.05f * kExtentY, 0.91f * 0.1f * kExtentY, 0.0f) *
               rotation(90.0f, kAxisZ);  // the foot lies along the calf's -x
  mvp = projection * model_view * scaling(0.05f, 0.05f, 0.07f);  // foot
  drawShape(MeshSet::ellipsoidPositions, colorBuffer, mvp);
}
