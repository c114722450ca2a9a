#pragma once

#include "render/mesh.h"
#include "walkers/ring.h"
#include "walkers/walker.h"

// Buffer names for tests without GL, so that each draw shows which mesh
// and which color it used.
constexpr unsigned int kFakeSphere = 101;
constexpr unsigned int kFakeEllipsoid = 102;
constexpr unsigned int kFakeColors = 200;  // color index i is 200 + i

inline void useFakeMeshSet() {
  MeshSet::vertexCount = kStripVertices;
  MeshSet::spherePositions = kFakeSphere;
  MeshSet::ellipsoidPositions = kFakeEllipsoid;
  for (unsigned int i = 0; i < 4; ++i) {
    MeshSet::colorBuffers[i] = kFakeColors + i;
  }
}

// Slots 0 to count - 1 filled with new walkers (heading 90, speed 0.05,
// yellow), the one in slot `selected` selected.
inline void fillRing(WalkerRing& ring, int count, int selected = -1) {
  for (int slot = 0; slot < count; ++slot) {
    Walker* walker = new Walker(0, 90.0f, 0.05f, 0);
    walker->setSelected(slot == selected);
    ring.insert(walker);
  }
}
