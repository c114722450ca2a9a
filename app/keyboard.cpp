#include "app/keyboard.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include "app/scene.h"
#include "walkers/ring.h"
#include "walkers/walker.h"

static_assert(kKeyC == GLFW_KEY_C && kKeyQ == GLFW_KEY_Q && kKeyV == GLFW_KEY_V &&
              kKeyEscape == GLFW_KEY_ESCAPE && kActionPress == GLFW_PRESS);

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

}  // namespace

bool applyKey(WalkerRing& ring, int& mode, int& selected, int key, int action) {
  if (action != kActionPress) {
    return false;  // releases and auto-repeats change nothing
  }
  switch (key) {
    case kKeyC:
      selectNextWalker(ring, selected);
      return false;
    case kKeyV:
      mode = (mode + 1) % kCameraModes;
      return false;
    case kKeyQ:
    case kKeyEscape:
      return true;
    default:
      return false;
  }
}

void keyCallback(GLFWwindow* window, int key, int /*scancode*/, int action, int /*mods*/) {
  if (applyKey(walkerRing, cameraMode, selectedSlot, key, action)) {
    glfwSetWindowShouldClose(window, GLFW_TRUE);
  }
}
