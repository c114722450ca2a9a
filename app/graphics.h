#pragma once

struct GLFWwindow;

// Set once by initGraphics and kept for the life of the process.
extern GLFWwindow* window;
extern unsigned int shaderProgram;  // linked from the two files under Shaders/
extern int mvpLocation;             // location of the "MVP" uniform in shaderProgram

// Opens the window with its context, loads the GL entry points and the
// shader program and sets the fixed render state. Ends the process with
// status 1 when the window library, the window or the loader fails.
void initGraphics();

// Ends the process with status 1, after a line on standard error, when the
// frame loop ended because the connection to the window system was lost (a
// Wayland compositor that went away); otherwise returns. Called once the
// frame loop is over.
void endIfWindowSystemLost();

// Blending by source alpha, the depth test and the clear color, on the
// current context.
void setFixedRenderState();

// The start of every frame's drawing: clears the color and depth buffers and
// sets the viewport to the whole framebuffer.
void clearFrame();

// Writes the window library's description of an error to standard error,
// exactly as given.
void errorCallback(int error, const char* description);
