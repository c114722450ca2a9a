/*
 * Checks how key events change the selected walker, the camera mode and the wish to quit. Tables
 * drive most of it: keyControl maps a key's code and layout name to a control, needsKeyName says
 * when the name is worth looking up, and applyKey carries the control out on a ring, a mode and a
 * selected slot that the test owns. Only the last test goes through keyCallback, which works on
 * the global cameraMode and selectedSlot instead, so it sets them first and puts the mode back
 * afterwards.
 */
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

// Only kActionPress makes a key act; release and repeat feed the rows that must leave everything
// as it was.
constexpr int kRelease = GLFW_RELEASE;
constexpr int kRepeat = GLFW_REPEAT;

struct KeyEvent {
  int key;
  int action;
  const char* name = nullptr;  // the key's name on the layout
};

// A row starts from a ring filled from slot 0 without gaps, applies its events in order and states
// the end result. With three walkers and slot 0 selected, four C presses go 1, 2, 0, 1; with four
// modes, four V presses from mode 1 go 2, 3, 0, 1.
struct KeyCase {
  const char* what;
  int walkers;  // slots 0 to walkers - 1 occupied
  int selectedBefore;
  int modeBefore;
  std::vector<KeyEvent> events;
  int selectedAfter;
  int modeAfter;
  bool quits;
};

// These leave the name null, so the rows using them show that the key's code is enough.
const KeyEvent C{kKeyC, kActionPress};
const KeyEvent V{kKeyV, kActionPress};

// One case a row.
// clang-format off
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
     {{GLFW_KEY_X, kActionPress}, {GLFW_KEY_SPACE, kActionPress},
      {GLFW_KEY_LEFT_SHIFT, kActionPress}},
     2, 1, false},
    {"C that is also named c selects once", 5, 1, 0, {{kKeyC, kActionPress, "c"}}, 2, 0, false},
    {"V that is also named v switches once", 1, 0, 0, {{kKeyV, kActionPress, "v"}}, 0, 1, false},
    {"keys named c and v elsewhere act", 5, 1, 0,
     {{GLFW_KEY_I, kActionPress, "c"}, {GLFW_KEY_PERIOD, kActionPress, "v"}}, 2, 1, false},
    {"a key named q elsewhere asks to end", 2, 1, 0, {{GLFW_KEY_A, kActionPress, "q"}}, 1, 0, true},
    {"named keys repeated or released do nothing", 5, 1, 0,
     {{GLFW_KEY_I, kRepeat, "c"}, {GLFW_KEY_PERIOD, kRelease, "v"}, {GLFW_KEY_A, kRelease, "q"}},
     1, 0, false},
};
// clang-format on

// Only the walker in the selected slot may carry the selected flag.
::testing::AssertionResult flagsMatch(const WalkerRing& ring, int selected) {
  for (int slot = 0; slot < kWalkerSlots; ++slot) {
    const Walker* walker = ring.get(slot);
    // Empty slots are skipped. The comparison works both ways: it catches a selected walker
    // without its flag as well as another walker that still has one.
    if (walker != nullptr && walker->isSelected() != (slot == selected)) {
      return ::testing::AssertionFailure()
             << "slot " << slot << " flag " << walker->isSelected() << ", selected " << selected;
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
      // applyKey must stay on the left of the ||. The other way round, a first quit would
      // short-circuit the call and the later events would never be applied.
      quits = applyKey(ring, mode, selected, e.key, e.action, e.name) || quits;
      // Checked after each event, not just at the end, so a flag left behind halfway through a
      // sequence is also caught.
      EXPECT_TRUE(flagsMatch(ring, selected)) << c.what;
    }
    EXPECT_EQ(selected, c.selectedAfter) << c.what;
    EXPECT_EQ(mode, c.modeAfter) << c.what;
    EXPECT_EQ(quits, c.quits) << c.what;
  }
}

struct LayoutKey {
  const char* layout;
  int key;           // the key's code: its place on a US keyboard
  const char* name;  // its letter on the layout
  KeyControl control;
};

// The code is tried first and the name only if the code has no control of its own. So code V named
// "c" is NextMode, not NextWalker, while code A named "q" falls through to its name and quits. A
// name counts only if it is exactly one lower-case letter: "Q" and "qq" give None.
const LayoutKey kLayoutKeys[] = {
    {"us", GLFW_KEY_C, "c", KeyControl::NextWalker},
    {"us", GLFW_KEY_V, "v", KeyControl::NextMode},
    {"us", GLFW_KEY_Q, "q", KeyControl::Quit},
    {"us", GLFW_KEY_ESCAPE, nullptr, KeyControl::Quit},
    {"us", GLFW_KEY_X, "x", KeyControl::None},
    // AZERTY: Q and A trade places, C and V stay.
    {"fr", GLFW_KEY_A, "q", KeyControl::Quit},
    {"fr", GLFW_KEY_Q, "a", KeyControl::Quit},  // its code still asks to end
    {"fr", GLFW_KEY_C, "c", KeyControl::NextWalker},
    {"fr", GLFW_KEY_V, "v", KeyControl::NextMode},
    {"fr", GLFW_KEY_Z, "w", KeyControl::None},
    // Dvorak: C, V and Q all elsewhere.
    {"dvorak", GLFW_KEY_I, "c", KeyControl::NextWalker},
    {"dvorak", GLFW_KEY_PERIOD, "v", KeyControl::NextMode},
    {"dvorak", GLFW_KEY_X, "q", KeyControl::Quit},
    {"dvorak", GLFW_KEY_C, "j", KeyControl::NextWalker},
    {"dvorak", GLFW_KEY_V, "k", KeyControl::NextMode},
    {"dvorak", GLFW_KEY_Q, "'", KeyControl::Quit},
    // Workman: the key with the code V is marked C; its code wins.
    {"workman", GLFW_KEY_V, "c", KeyControl::NextMode},
    {"workman", GLFW_KEY_B, "v", KeyControl::NextMode},
    {"workman", GLFW_KEY_C, "m", KeyControl::NextWalker},
    // Cyrillic letters are not Latin ones; the codes still act.
    {"ru", GLFW_KEY_C, "\xd1\x81", KeyControl::NextWalker},
    {"ru", GLFW_KEY_Q, "\xd0\xb9", KeyControl::Quit},
    {"ru", GLFW_KEY_J, "\xd0\xbe", KeyControl::None},
    // No name, or not exactly one of the three letters.
    {"any", GLFW_KEY_A, nullptr, KeyControl::None},
    {"any", GLFW_KEY_A, "", KeyControl::None},
    {"any", GLFW_KEY_A, "qq", KeyControl::None},
    {"any", GLFW_KEY_A, "Q", KeyControl::None},
};

TEST(Keys, TheKeysMarkedCVAndQActOnEveryLayout) {
  for (const LayoutKey& k : kLayoutKeys) {
    EXPECT_EQ(keyControl(k.key, k.name), k.control)
        << k.layout << ": code " << k.key << ", name " << (k.name ? k.name : "(none)");
  }
}

// A name can matter only for a press whose code does not already decide the outcome, so C, V, Q
// and Escape need no lookup, nor does any release or repeat. GLFW_KEY_UNKNOWN is not looked up
// either.
TEST(Keys, OnlyPressesOfKeysWithoutAControlOfTheirOwnAreLookedUpByName) {
  struct Case {
    int key;
    int action;
    bool needed;
  };
  const Case cases[] = {
      {GLFW_KEY_A, kActionPress, true},        {GLFW_KEY_PERIOD, kActionPress, true},
      {GLFW_KEY_A, kRelease, false},           {GLFW_KEY_A, kRepeat, false},
      {GLFW_KEY_C, kActionPress, false},       {GLFW_KEY_V, kActionPress, false},
      {GLFW_KEY_Q, kActionPress, false},       {GLFW_KEY_ESCAPE, kActionPress, false},
      {GLFW_KEY_UNKNOWN, kActionPress, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(needsKeyName(c.key, c.action), c.needed) << "key " << c.key << " action " << c.action;
  }
}

TEST(Keys, AWalkerSpawnedAfterTheSelectedOneIsNextForC) {
  WalkerRing ring(notSelected);
  fillRing(ring, 3, 2);
  int mode = 0;
  int selected = 2;
  Walker* spawned = new Walker(0, 90.0f, 0.05f, 1);
  // Slots 0 to 2 are taken and slot 2 is selected, so C would have wrapped to 0 before this
  // insert. The next slot has to be worked out from the ring as it is at the key press.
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
    // The scancode changes along with the modifiers (55, 56, 57, 60), so neither may influence the
    // result. V has a control by its code, so its name is not needed.
    keyCallback(nullptr, GLFW_KEY_V, 55 + mods, GLFW_PRESS, mods);
  }
  EXPECT_EQ(cameraMode, 0);  // four presses, round once
  // Four presses end at 0, which is also what ignoring them all would give. This fifth one shows
  // that presses with a modifier do count.
  keyCallback(nullptr, GLFW_KEY_V, 0, GLFW_PRESS, GLFW_MOD_CONTROL);
  EXPECT_EQ(cameraMode, 1);
  // The mode is global and would otherwise carry over into whatever runs next in the same process.
  cameraMode = 0;
}

}  // namespace
