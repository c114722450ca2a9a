// Long runs of the pure logic: gait phases and angles over millions of
// steps, and the ring over thousands of spawns.

#include <cstdlib>

#include <gtest/gtest.h>

#include "app/keyboard.h"
#include "render/mesh.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/fake_walkers.h"
#include "walkers/ring.h"
#include "walkers/walker.h"

namespace {

TEST(Stress, MillionsOfGaitStepsStayWithinTheirLimits) {
  constexpr double kTwoPi = 6.283185307179586;
  for (const float speed : {0.02f, 0.09f, 0.119f}) {
    Walker walker(0, 90.0f, speed, 0);
    float phase = 0.0f;  // advanced by the walker's own rule, beside its own phases
    for (int step = 0; step < 2000000; ++step) {
      float arm, leftForearm, rightForearm, leg, leftCalf, rightCalf, bob;
      walker.armAngles(arm, leftForearm, rightForearm);
      walker.legAngles(leg, leftCalf, rightCalf);
      walker.updateBob(bob);
      walker.oscillate(0.0f, 1.0f, phase, +1, 0.0f);
      // The upper bound is compared in double because the float nearest to two pi, about
      // 6.2831855, lies just above it and would pass a float comparison. Zero is only the starting
      // value: after a step the phase must be above it.
      ASSERT_TRUE(phase > 0.0f && static_cast<double>(phase) <= kTwoPi) << step;
      ASSERT_TRUE(arm >= 120.0f && arm <= 240.0f) << step;
      ASSERT_TRUE(leg >= 120.0f && leg <= 240.0f) << step;
      ASSERT_TRUE(leftForearm >= 60.0f && leftForearm <= 105.0f) << step;
      ASSERT_TRUE(rightForearm >= 60.0f && rightForearm <= 105.0f) << step;
      ASSERT_TRUE(leftCalf >= -90.0f && leftCalf <= 0.0f) << step;
      ASSERT_TRUE(rightCalf >= -90.0f && rightCalf <= 0.0f) << step;
      ASSERT_TRUE(bob >= 0.0f && bob <= 0.5f) << step;
    }
  }
}

TEST(Stress, ThousandsOfSpawnsNeverReplaceTheSelectedWalker) {
  useFakeMeshSet();
  std::srand(99);
  startCountingAllocations();
  {
    WalkerRing ring(notSelected);
    Walker* first = new Walker(0, 90.0f, 0.05f, 0);
    first->setSelected(true);
    ring.insert(first);
    int mode = 0;
    int selected = 0;
    int frames = 0;
    int interval = kFirstSpawnInterval;
    for (int spawn = 0; spawn < 20000; ++spawn) {
      // Now and then the user moves the selection on.
      for (int presses = std::rand() % 3; presses > 0; --presses) {
        // Until the ring is full some slots are empty, so C must move the selection only to a slot
        // that holds a walker; the assertion on chosen checks this.
        applyKey(ring, mode, selected, kKeyC, kActionPress);
      }
      Walker* const chosen = ring.get(selected);
      ASSERT_TRUE(chosen != nullptr && chosen->isSelected());
      // frames is 0 on entry and returns to 0 when a walker spawns, so this runs until exactly one
      // spawn; a plain while loop would not start.
      do {
        spawnWhenDue(ring, frames, interval, 0);
      } while (frames != 0);
      ASSERT_EQ(ring.get(selected), chosen) << "spawn " << spawn;
      ASSERT_TRUE(chosen->isSelected());
    }
    int walkers = 0;
    int selectedWalkers = 0;
    for (int slot = 0; slot < kWalkerSlots; ++slot) {
      walkers += ring.get(slot) != nullptr;
      selectedWalkers += ring.get(slot) != nullptr && ring.get(slot)->isSelected();
    }
    EXPECT_EQ(walkers, 30);
    EXPECT_EQ(selectedWalkers, 1);
  }
  const AllocationCounts counts = stopCountingAllocations();
  // The ring has gone out of scope, so its last 30 walkers are in the count. 20,001 walkers are
  // made in all, so passing 40,000 takes about two allocations for each.
  EXPECT_GT(counts.news, 40000);
  EXPECT_EQ(counts.deletes, counts.news) << "every walker deleted exactly once";
}

}  // namespace
