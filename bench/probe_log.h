#pragma once

// What the swap probe (swap_probe.cpp, preloaded into the unchanged
// program) is told through its environment, and the lines it writes.
//
//   QUILLAN_PROBE_OUT    the file to write; nothing is written without it
//   QUILLAN_PROBE_SWAPS  after this many buffer swaps the probe asks the
//                        window to close, so the program ends by itself
//
// The file, all times in nanoseconds of CLOCK_MONOTONIC, CPU time in
// nanoseconds of the process's CPU clock (every thread):
//   mark <name> <time>              a point of start-up (kMark* below)
//   swap <time> <draws> <cpu>       per swap, on entry: the time, the
//                                   glDrawArrays calls since the last swap,
//                                   and the CPU time used so far

constexpr const char* kProbeOutVariable = "QUILLAN_PROBE_OUT";
constexpr const char* kProbeSwapsVariable = "QUILLAN_PROBE_SWAPS";

constexpr const char* kMarkLoaded = "loaded";  // the probe's constructor: libraries in place
constexpr const char* kMarkGlfwInit = "glfwInit";
constexpr const char* kMarkGlfwInitDone = "glfwInit-done";
constexpr const char* kMarkCreateWindow = "glfwCreateWindow";
constexpr const char* kMarkCreateWindowDone = "glfwCreateWindow-done";
constexpr const char* kMarkGlewInit = "glewInit";
constexpr const char* kMarkGlewInitDone = "glewInit-done";
constexpr const char* kMarkFirstEnable = "glEnable";  // the render state, after the shaders
constexpr const char* kMarkFirstClear = "glClear";    // the first frame begins
