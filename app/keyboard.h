#pragma once

struct GLFWwindow;
class WalkerRing;

// The window library's key codes and actions that the controls answer to.
// Key codes name keys by their place on a US keyboard.
constexpr int kKeyUnknown = -1;
constexpr int kKeyC = 67;
constexpr int kKeyQ = 81;
constexpr int kKeyV = 86;
constexpr int kKeyEscape = 256;
constexpr int kActionPress = 1;

// What a key asks for.
enum class KeyControl { None, NextWalker, NextMode, Quit };

// One key of the controls: its key code, its name on a layout (the letter
// the window library reports for the key marked with it; null for a key
// that acts by its code alone), the label it is shown by, and what it asks
// for. The one table of the keys: the key rules below read it, and the
// page's buttons and every document's key table are checked against it.
struct KeyBinding {
  int code;
  const char* name;
  const char* label;
  KeyControl control;
};
inline constexpr KeyBinding kKeyBindings[] = {
    {kKeyC, "c", "C", KeyControl::NextWalker},
    {kKeyV, "v", "V", KeyControl::NextMode},
    {kKeyQ, "q", "Q", KeyControl::Quit},
    {kKeyEscape, nullptr, "Esc", KeyControl::Quit},
};

// The control of one key, from its key code and its name on the current
// layout (the letter the window library reports for it; null when it has
// none). The key codes C, V, Q and Esc act as they always have; a key whose
// code asks for nothing acts by its name, "c", "v" or "q", so that the keys
// marked C, V and Q work on every layout. A key that is both (C, V and Q on
// a US layout) acts once. When a key's code and its name would ask for two
// different things, its code wins: a press never does two things.
KeyControl keyControl(int key, const char* keyName);

// Whether a key event's name can change what it does: only a press of a
// known key whose code asks for nothing.
bool needsKeyName(int key, int action);

// Applies one key event to the camera mode (`camera`, a CameraMode value as
// cameraMode holds it) and the selected slot: presses only, modifiers
// ignored, the key's control as keyControl gives it. C selects the next
// walker in ring slot order, keeping the walkers' selected flags in step; V
// moves to the next camera mode. Returns true when the key asks to
// end the run (Q or Esc).
bool applyKey(WalkerRing& ring, int& camera, int& selected, int key, int action,
              const char* keyName = nullptr);

// The window's key callback: applyKey on the program-wide state, with the
// key's name on the current layout when it matters, and the close flag set
// for Q and Esc.
void keyCallback(GLFWwindow* window, int key, int scancode, int action, int mods);
