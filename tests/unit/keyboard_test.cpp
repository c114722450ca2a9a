#include "app/keyboard.h"

#include <string>
#include <vector>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "app/scene.h"
#include "tests/support/fake_walkers.h"
#include "walkers/ring.h"
#include "walkers/walker.h"

namespace {

constexpr int kRelease = GLFW_RELEASE;
constexpr int kRepeat = GLFW_REPEAT;

struct KeyEvent {
  int key;
  int action;
};

struct KeyCase {
  const char* what;
  int walkers;        // slots 0 to walkers - 1 occupied
  int selectedBefore;
  int modeBefore;
  std::vector<KeyEvent> events;
  int selectedAfter;
  int modeAfter;
  bool quits;
};

const KeyEvent C{kKeyC, kActionPress};
const KeyEvent V{kKeyV, kActionPress};

const KeyCase kCases[] = {
    {"C selects the next walker", 5, 1, 0, {C}, 2, 0, false},
    {"C after the last walker wraps to slot 0", 5, 4, 0, {C}, 0, 0, false},
    {"C with one walker keeps slot 0", 1, 0, 0, {C}, 0, 0, false},
    {"C with all thirty and slot 28 selected goes to 29", 30, 28, 0, {C}, 29, 0, false},
    {"C with all thirty and slot 29 selected wraps", 30, 29, 0, {C}, 0, 0, false},
    {"C steps through every walker and round", 3, 0, 0, {C, C, C, C}, 1, 0, false},
    {"repeat and release change nothing", 5, 1, 2,
     {{kKeyC, kRepeat}, {kKeyC, kRelease}, {kKeyV, kRepeat}, {kKeyV, kRelease}}, 1, 2, false},
    {"V moves to the next mode", 1, 0, 0, {V}, 0, 1, false},
    {"V after the overview returns to first person", 1, 0, 3, {V}, 0, 0, false},
    {"four V return to the start", 1, 0, 1, {V, V, V, V}, 0, 1, false},
    {"Q asks to end", 2, 1, 2, {{kKeyQ, kActionPress}}, 1, 2, true},
    {"Esc asks to end", 2, 1, 3, {{kKeyEscape, kActionPress}}, 1, 3, true},
    {"a released Q does not", 2, 1, 0, {{kKeyQ, kRelease}, {kKeyEscape, kRepeat}}, 1, 0, false},
    {"other keys do nothing", 4, 2, 1,
     {{GLFW_KEY_X, kActionPress}, {GLFW_KEY_SPACE, kActionPress}, {GLFW_KEY_LEFT_SHIFT, kActionPress}},
     2, 1, false},
};

// Only the walker in the selected slot may carry the selected flag.
::testing::AssertionResult flagsMatch(const WalkerRing& ring, int selected) {
  for (int slot = 0; slot < kWalkerSlots; ++slot) {
    const Walker* walker = ring.get(slot);
    if (walker != nullptr && walker->isSelected() != (slot == selected)) {
      return ::testing::AssertionFailure() << "slot " << slot << " flag "
                                           << walker->isSelected() << ", selected " << selected;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(Keys, EachKeyDoesItsOneThing) {
  for (const KeyCase& c : kCases) {
    WalkerRing ring(notSelected);
    fillRing(ring, c.walkers, c.selectedBefore);
    int mode = c.modeBefore;
    int selected = c.selectedBefore;
    bool quits = false;
    for (const KeyEvent& e : c.events) {
      quits = applyKey(ring, mode, selected, e.key, e.action) || quits;
      EXPECT_TRUE(flagsMatch(ring, selected)) << c.what;
    }
    EXPECT_EQ(selected, c.selectedAfter) << c.what;
    EXPECT_EQ(mode, c.modeAfter) << c.what;
    EXPECT_EQ(quits, c.quits) << c.what;
  }
}

TEST(Keys, AWalkerSpawnedAfterTheSelectedOneIsNextForC) {
  WalkerRing ring(notSelected);
  fillRing(ring, 3, 2);
  int mode = 0;
  int selected = 2;
  Walker* spawned = new Walker(0, 90.0f, 0.05f, 1);
  ring.insert(spawned);  // into slot 3
  applyKey(ring, mode, selected, kKeyC, kActionPress);
  EXPECT_EQ(selected, 3);
  EXPECT_TRUE(spawned->isSelected());
  EXPECT_TRUE(flagsMatch(ring, selected));
}

TEST(Keys, TheCallbackIgnoresModifiersAndScancodes) {
  // The callback works on the program's own state.
  cameraMode = 0;
  selectedSlot = 0;
  const int modifiers[] = {0, GLFW_MOD_SHIFT, GLFW_MOD_CONTROL, GLFW_MOD_SHIFT | GLFW_MOD_ALT};
  for (const int mods : modifiers) {
    keyCallback(nullptr, GLFW_KEY_V, 55 + mods, GLFW_PRESS, mods);
  }
  EXPECT_EQ(cameraMode, 0);  // four presses, round once
  keyCallback(nullptr, GLFW_KEY_V, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
  EXPECT_EQ(cameraMode, 1);
  cameraMode = 0;
}

}  // namespace
