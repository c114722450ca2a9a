// The frame's own work allocates nothing on the heap once the first frame is
// done: the walker pass (every gait step and every matrix of every shape)
// and the camera, with a full ring, in every camera mode.
//
// This binary links its own drawMesh, below, which counts and keeps the
// last matrix without allocating, and the counting global operator new.

#include <cstdlib>

#include <gtest/gtest.h>
#include <glm/mat4x4.hpp>

#include "render/camera.h"
#include "render/draw.h"
#include "render/mesh.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/fake_walkers.h"
#include "walkers/ring.h"
#include "walkers/walker.h"

namespace {
long drawCount = 0;
glm::mat4 lastMvp(1.0f);
}  // namespace

void drawMesh(unsigned int /*primitive*/, int /*vertexCount*/, unsigned int /*positionBuffer*/,
              unsigned int /*colorBuffer*/, int /*mvpLocation*/, const glm::mat4& mvp,
              int /*colorComponents*/) {
  ++drawCount;
  lastMvp = mvp;
}

namespace {

constexpr int kFrames = 250;  // in each camera mode

class FrameAllocations : public ::testing::Test {
 protected:
  void SetUp() override {
    useFakeMeshSet();
    std::srand(7);
    for (int slot = 0; slot < kWalkerSlots; ++slot) {
      Walker* walker = makeRandomWalker(0);
      walker->setSelected(slot == 0);
      ring.insert(walker);
    }
    drawCount = 0;
  }

  // One frame's pure work: the camera for the selected walker, then every
  // walker drawn and so advanced.
  void frame(CameraMode camera) {
    const Walker* selected = ring.get(0);
    const glm::mat4 view =
        viewMatrix(cameraPose(camera, selected->getHeading(), selected->getDistance(),
                              selected->getBob(), glm::ivec2(600, 300)));
    drawRing(ring, camera, projection, view);
  }

  WalkerRing ring{notSelected};
  const glm::mat4 projection = makeProjection();
};

// So that a zero below means something: making a walker (in another
// translation unit, where no allocation can be optimised away) is seen.
TEST_F(FrameAllocations, TheCounterSeesAWalkerMadeAndDeleted) {
  startCountingAllocations();
  delete makeRandomWalker(0);
  const AllocationCounts counts = stopCountingAllocations();
  EXPECT_GT(counts.news, 0);
  EXPECT_EQ(counts.deletes, counts.news);
}

TEST_F(FrameAllocations, NoneAfterTheFirstFrameInAnyCameraMode) {
  for (int mode = 0; mode < kCameraModes; ++mode) {
    const CameraMode camera = static_cast<CameraMode>(mode);
    frame(camera);  // the first frame in this mode may set things up
    drawCount = 0;
    startCountingAllocations();
    for (int i = 0; i < kFrames; ++i) {
      frame(camera);
    }
    const AllocationCounts counts = stopCountingAllocations();
    EXPECT_EQ(counts.news, 0) << "camera mode " << mode;
    EXPECT_EQ(counts.deletes, 0) << "camera mode " << mode;
    // The frames did draw: 14 shapes a walker, give or take the selected
    // walker's head and marker.
    EXPECT_GE(drawCount, static_cast<long>(kFrames) * (14 * kWalkerSlots - 1));
    EXPECT_LE(drawCount, static_cast<long>(kFrames) * (14 * kWalkerSlots + 1));
  }
}

}  // namespace
