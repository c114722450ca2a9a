#pragma once

// The extension loader's results that start-up tells apart, numbered as
// GLEW numbers them.
constexpr unsigned int kLoaderOk = 0;            // GLEW_OK
constexpr unsigned int kLoaderNoGlxDisplay = 4;  // GLEW_ERROR_NO_GLX_DISPLAY

// Whether start-up goes on after glewInit returned `result`. GLEW_OK always
// does. A GLEW built for GLX reports "no GLX display" under an EGL context
// (a Wayland window, for one) after it has loaded the GL entry points all
// the same: that one result is let through when a context is current and
// every entry point the program calls is loaded. Every other result ends
// start-up.
bool loaderResultAccepted(unsigned int result, bool contextCurrent, bool entryPointsLoaded);

// Whether every GL entry point the program calls beyond OpenGL 1.1 is there:
// the shader, program, uniform, buffer and vertex attribute functions. Each
// platform's loader has its own answer, as platform/.../loader_<loader>.cpp.
bool programEntryPointsLoaded();
