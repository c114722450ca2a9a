#pragma once

struct GLFWwindow;

// The GL tests share one 1024x768 window without multisampling, whose
// context is current on the main thread, with GLEW loaded.
GLFWwindow* testWindow();

// The program's own two shader files, compiled and linked once, not in use
// until a test makes it current.
unsigned int testProgram();
