#include "app/keyboard.h"

#include <cstring>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/scene.h"
#include "app/window_queries.h"
#include "walkers/ring.h"
#include "walkers/walker.h"

static_assert(kKeyC == GLFW_KEY_C && kKeyQ == GLFW_KEY_Q && kKeyV == GLFW_KEY_V &&
              kKeyEscape == GLFW_KEY_ESCAPE && kKeyUnknown == GLFW_KEY_UNKNOWN &&
              kActionPress == GLFW_PRESS);

namespace {

void selectNextWalker(WalkerRing& ring, int& selected) {
  if (Walker* current = ring.get(selected)) {
    current->setSelected(false);
  }
  // The bound comes first, so no slot past the last is ever looked up.
  if (selected + 1 != kWalkerSlots && ring.get(selected + 1) != nullptr) {
    selected = selected + 1;
  } else {
    selected = 0;
  }
  if (Walker* next = ring.get(selected)) {
    next->setSelected(true);
  }
}

KeyControl byCode(int key) {
  for (const KeyBinding& binding : kKeyBindings) {
    if (binding.code == key) {
      return binding.control;
    }
  }
  return KeyControl::None;
}

KeyControl byName(const char* keyName) {
  if (keyName == nullptr) {
    return KeyControl::None;
  }
  for (const KeyBinding& binding : kKeyBindings) {
    if (binding.name != nullptr && std::strcmp(binding.name, keyName) == 0) {
      return binding.control;
    }
  }
  return KeyControl::None;
}

}  // namespace

KeyControl keyControl(int key, const char* keyName) {
  const KeyControl code = byCode(key);
  return code != KeyControl::None ? code : byName(keyName);
}

bool needsKeyName(int key, int action) {
  return action == kActionPress && key != kKeyUnknown && byCode(key) == KeyControl::None;
}

bool applyKey(WalkerRing& ring, int& camera, int& selected, int key, int action,
              const char* keyName) {
  if (action != kActionPress) {
    return false;  // releases and auto-repeats change nothing
  }
  switch (keyControl(key, keyName)) {
    case KeyControl::NextWalker:
      selectNextWalker(ring, selected);
      return false;
    case KeyControl::NextMode:
      camera = (camera + 1) % kCameraModes;
      return false;
    case KeyControl::Quit:
      return true;
    case KeyControl::None:
      return false;
  }
  return false;
}

void keyCallback(GLFWwindow* window, int key, int scancode, int action, int /*mods*/) {
  // A key the library cannot name by its code has no name either (asking
  // would only report an invalid scancode), and C, V, Q and Esc act by
  // their codes alone.
  const char* keyName = needsKeyName(key, action) ? keyNameOnLayout(key, scancode) : nullptr;
  if (applyKey(walkerRing, cameraMode, selectedSlot, key, action, keyName)) {
    glfwSetWindowShouldClose(window, GLFW_TRUE);
  }
}
