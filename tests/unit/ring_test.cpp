/*
 * Tests the ring that owns the walkers: where insertions land, which walker a full ring gives up,
 * how many shapes a drawing makes, when a new walker spawns and which random numbers shape it. A
 * predicate passed to the ring decides whether the walker in an occupied slot may be replaced.
 * Drawing is checked through recordedDraws(), which accumulates, so tests clear it before the
 * drawing they examine. Drawing also moves a walker, so its step length can be read as its
 * distance after one draw.
 */
#include "walkers/ring.h"

#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "app/graphics.h"
#include "app/scene.h"
#include "render/mesh.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/draw_recorder.h"
#include "tests/support/fake_walkers.h"
#include "walkers/walker.h"

namespace {

// Lets no walker be replaced. Empty slots can still be filled, since fillRing is expected to place
// 30 walkers under this predicate.
bool refuseAll(const Walker*) { return false; }

// The caller owns the result until it passes it to insert, which either keeps the walker or
// deletes it.
Walker* newWalker() { return new Walker(0, 90.0f, 0.05f, 0); }

int occupiedSlots(const WalkerRing& ring) {
  int n = 0;
  for (int slot = 0; slot < kWalkerSlots; ++slot) {
    n += ring.get(slot) != nullptr;
  }
  return n;
}

class Ring : public ::testing::Test {
 protected:
  void SetUp() override { useFakeMeshSet(); }
};

// Uses the global walkerRing, and the expected cursor 0 and single occupied slot hold only if
// nothing was inserted there before. mvpLocation is set before the walker is created, because the
// walker takes it over at that point.
TEST_F(Ring, FirstWalkerGoesToSlotZeroSelected) {
  mvpLocation = 5;
  createFirstWalker();
  ASSERT_NE(walkerRing.get(0), nullptr);
  EXPECT_TRUE(walkerRing.get(0)->isSelected());
  EXPECT_EQ(walkerRing.getCursor(), 0);
  EXPECT_EQ(occupiedSlots(walkerRing), 1);
  recordedDraws().clear();
  drawRing(walkerRing, CameraMode::FirstPerson, glm::mat4(1.0f), glm::mat4(1.0f));
  ASSERT_FALSE(recordedDraws().empty());
  EXPECT_EQ(recordedDraws()[0].mvpLocation, 5);  // the walker keeps the program's location
}

// The cursor names the slot filled last, so it is -1 for an empty ring and 29 after the last
// insertion.
TEST_F(Ring, InsertionsFillTheSlotsInOrder) {
  WalkerRing ring(notSelected);
  EXPECT_EQ(ring.getCursor(), -1);
  EXPECT_EQ(occupiedSlots(ring), 0);
  for (int slot = 0; slot < kWalkerSlots; ++slot) {
    Walker* walker = newWalker();
    walker->setSelected(slot == 0);
    ring.insert(walker);
    EXPECT_EQ(ring.getCursor(), slot);
    EXPECT_EQ(ring.get(slot), walker);
  }
  EXPECT_EQ(occupiedSlots(ring), 30);
}

TEST_F(Ring, FullRingSkipsOnlyTheSelectedWalker) {
  WalkerRing ring(notSelected);
  fillRing(ring, 30, 0);
  Walker* selected = ring.get(0);
  Walker* next = newWalker();
  ring.insert(next);  // the cursor was on 29: slot 0 is refused, slot 1 taken
  EXPECT_EQ(ring.get(0), selected);
  EXPECT_EQ(ring.get(1), next);
  EXPECT_EQ(ring.getCursor(), 1);
  ring.insert(newWalker());
  EXPECT_EQ(ring.getCursor(), 2);

  // Once the selection has moved on, slot 0 can go and slot 3 cannot.
  selected->setSelected(false);
  ring.get(3)->setSelected(true);
  Walker* keep = ring.get(3);
  // The cursor is on 2, so the first insertion skips slot 3 and takes 4. Slots 4 to 29 take 26
  // walkers, 0 to 2 the next three, and the thirtieth skips slot 3 again and lands in 4.
  for (int i = 0; i < kWalkerSlots; ++i) {
    ring.insert(newWalker());
  }
  // The pointers can be compared although the old walker is gone: its replacement was allocated
  // while it still held slot 0, so the two cannot share an address.
  EXPECT_NE(ring.get(0), selected);
  EXPECT_EQ(ring.get(3), keep);
  EXPECT_EQ(occupiedSlots(ring), 30);
}

// The inner blocks destroy each ring before counting stops, so the walkers still in it count as
// deleted. The first block creates 30 + 100 walkers, hence more than 130 allocations with the
// others made meanwhile.
TEST_F(Ring, EveryWalkerIsDeletedOnceAndAnUnplaceableOneIsReleased) {
  startCountingAllocations();
  {
    WalkerRing ring(notSelected);
    fillRing(ring, 30, 4);
    for (int i = 0; i < 100; ++i) {
      ring.insert(newWalker());  // each replaces one
    }
  }
  AllocationCounts counts = stopCountingAllocations();
  EXPECT_GT(counts.news, 130);
  EXPECT_EQ(counts.deletes, counts.news);

  startCountingAllocations();
  {
    WalkerRing ring(refuseAll);
    fillRing(ring, 30);
    ring.insert(newWalker());        // refused everywhere: released, not kept
    EXPECT_EQ(ring.getCursor(), 0);  // a full turn, back where the scan began
    EXPECT_EQ(occupiedSlots(ring), 30);
  }
  counts = stopCountingAllocations();
  EXPECT_EQ(counts.deletes, counts.news);
}

TEST_F(Ring, DrawRingShowsTheSelectedHeadAndMarkerByCameraMode) {
  WalkerRing ring(notSelected);
  fillRing(ring, 3, 1);
  // Two unselected walkers draw 14 shapes each; the selected one 13, 14 or 15.
  const size_t expected[] = {14 + 13 + 14, 14 + 13 + 14, 14 + 14 + 14, 14 + 15 + 14};
  for (int mode = 0; mode < 4; ++mode) {
    recordedDraws().clear();
    drawRing(ring, static_cast<CameraMode>(mode), glm::mat4(1.0f), glm::mat4(1.0f));
    EXPECT_EQ(recordedDraws().size(), expected[mode]) << "mode " << mode;
  }
  EXPECT_EQ(ring.get(0)->getDistance(), 4 * 0.05f);  // one step a pass
}

// The caller keeps frames and interval between calls; a spawn sets frames back to 0 and draws a
// new interval.
TEST_F(Ring, SpawnsInFrame100ThenAtEachNewInterval) {
  WalkerRing ring(notSelected);
  fillRing(ring, 1, 0);
  int frames = 0;
  int interval = kFirstSpawnInterval;
  for (int frame = 1; frame <= 99; ++frame) {
    spawnWhenDue(ring, frames, interval, 0);
  }
  EXPECT_EQ(ring.get(1), nullptr);
  spawnWhenDue(ring, frames, interval, 0);
  EXPECT_NE(ring.get(1), nullptr);
  EXPECT_EQ(frames, 0);

  // Later spawns come every 60 to 159 frames.
  for (int spawn = 2; spawn < 40; ++spawn) {
    const int next = interval;
    ASSERT_GE(next, 60);
    ASSERT_LE(next, 159);
    for (int frame = 1; frame < next; ++frame) {
      spawnWhenDue(ring, frames, interval, 0);
    }
    // Null while the ring is filling. At spawn 30 the cursor is on 29, so this is the selected
    // walker in slot 0, and the new one lands in slot 1 instead.
    const Walker* before = ring.get((ring.getCursor() + 1) % kWalkerSlots);
    spawnWhenDue(ring, frames, interval, 0);
    EXPECT_NE(ring.get(ring.getCursor()), before) << "spawn " << spawn;
  }
  EXPECT_EQ(occupiedSlots(ring), 30);
  EXPECT_TRUE(ring.get(0)->isSelected());
}

// Seeding twice with the same value replays the sequence, so r holds the numbers the spawn will
// use. Setting up the ring comes after the second seeding and must therefore draw none of them.
TEST_F(Ring, RandomNumbersAreDrawnInTheirOrder) {
  std::srand(2026);
  std::vector<int> r;
  for (int i = 0; i < 4; ++i) {
    r.push_back(std::rand());
  }
  std::srand(2026);
  WalkerRing ring(notSelected);
  fillRing(ring, 1, 0);
  // With 99 frames counted of 100, the next call is the one that spawns.
  int frames = 99;
  int interval = 100;
  spawnWhenDue(ring, frames, interval, 0);

  EXPECT_EQ(interval, r[0] % 100 + 60);  // the next interval first
  Walker* spawned = ring.get(1);
  ASSERT_NE(spawned, nullptr);
  EXPECT_EQ(spawned->getHeading(), static_cast<float>(r[3] % 90 + 45));
  recordedDraws().clear();
  spawned->draw(glm::mat4(1.0f), glm::mat4(1.0f), true, false);
  EXPECT_EQ(recordedDraws()[0].colorBuffer, MeshSet::colorBuffers[r[1] % 4]);
  EXPECT_EQ(spawned->getDistance(), static_cast<float>(r[2] % 100 + 20) / 1000.0f);
}

// Over many walkers from a fixed start, each walker's color is the first
// of its own three random numbers, modulo 4, and so every color comes.
TEST_F(Ring, EveryOneOfTheFourColorsComesEachFromItsWalkersFirstRandomNumber) {
  constexpr int kWalkers = 200;
  std::srand(31);
  std::vector<int> r;
  std::set<int> drawnColors;
  // Three numbers belong to each walker: walker 2 uses r[6], r[7] and r[8], and its color comes
  // from r[6]. If makeRandomWalker drew more or fewer, the later walkers would no longer match.
  for (int i = 0; i < 3 * kWalkers; ++i) {
    r.push_back(std::rand());
    if (i % 3 == 0) {
      drawnColors.insert(r.back() % 4);
    }
  }
  ASSERT_EQ(drawnColors.size(), 4u) << "this start gives too few colors to tell";

  std::srand(31);
  std::set<unsigned int> seen;
  std::vector<int> wrong;  // the walkers whose color is not their own number's
  for (int i = 0; i < kWalkers; ++i) {
    const std::unique_ptr<Walker> walker(makeRandomWalker(0));
    recordedDraws().clear();
    walker->draw(glm::mat4(1.0f), glm::mat4(1.0f), true, false);
    ASSERT_FALSE(recordedDraws().empty());
    const unsigned int colors = recordedDraws()[0].colorBuffer;
    if (colors != MeshSet::colorBuffers[r[3 * i] % 4]) {
      wrong.push_back(i);
    }
    seen.insert(colors);
  }
  EXPECT_TRUE(wrong.empty())
      << wrong.size() << " of " << kWalkers
      << " walkers have another color than their first number's, from walker "
      << (wrong.empty() ? 0 : wrong[0]);
  EXPECT_EQ(seen.size(), 4u) << "colors seen";
}

// The bounds follow from the remainders: 0 to 89 plus 45 gives headings 45 to 134, and 0 to 99
// plus 20, over 1000, gives steps 0.02 to 0.119.
TEST_F(Ring, RandomWalkersStayInTheirRanges) {
  std::srand(7);
  for (int i = 0; i < 2000; ++i) {
    Walker* walker = makeRandomWalker(0);
    EXPECT_GE(walker->getHeading(), 45.0f);
    EXPECT_LE(walker->getHeading(), 134.0f);
    walker->draw(glm::mat4(1.0f), glm::mat4(1.0f), true, false);
    EXPECT_GE(walker->getDistance(), 0.02f);
    EXPECT_LE(walker->getDistance(), 0.119f);
    delete walker;
  }
}

}  // namespace
