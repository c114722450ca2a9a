#pragma once

struct GLFWwindow;
class WalkerRing;

// The window library's key codes and actions that the controls answer to.
constexpr int kKeyC = 67;
constexpr int kKeyQ = 81;
constexpr int kKeyV = 86;
constexpr int kKeyEscape = 256;
constexpr int kActionPress = 1;

// Applies one key event to the camera mode and the selection: presses only,
// modifiers ignored. C selects the next walker in ring slot order, keeping
// the walkers' selected flags in step; V moves to the next camera mode.
// Returns true when the key asks to end the run (Q or Esc).
bool applyKey(WalkerRing& ring, int& mode, int& selected, int key, int action);

// The window's key callback: applyKey on the program-wide state, and the
// close flag set for Q and Esc.
void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
