/*
 * Hands each window query straight to GLFW.
 */
#include "app/window_queries.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

// Null for keys without a printable name; scancode matters only when key is GLFW_KEY_UNKNOWN.
const char* keyNameOnLayout(int key, int scancode) { return glfwGetKeyName(key, scancode); }

void cursorInWindow(GLFWwindow* window, double* x, double* y) { glfwGetCursorPos(window, x, y); }

// Counts pixels, not the cursor's screen coordinates.
void framebufferSize(GLFWwindow* window, int* width, int* height) {
  glfwGetFramebufferSize(window, width, height);
}
