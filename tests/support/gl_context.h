#pragma once

struct GLFWwindow;

// The GL tests share one 1024x768 window without multisampling, whose
// context is current on the main thread, with GLEW loaded.
GLFWwindow* testWindow();

// Deletes the shared meshes and sets every name back to 0, so that the next
// createMeshSet builds them all again.
void forgetMeshSet();

// The shared meshes, built afresh: forgetMeshSet, then createMeshSet.
void rebuildMeshSet();

// The program's own two shader files, compiled and linked once, not in use
// until a test makes it current.
unsigned int testProgram();
