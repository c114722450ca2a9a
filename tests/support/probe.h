#pragma once

// The probe (probe.cpp): a library preloaded into the unchanged program
// (LD_PRELOAD) that watches it from outside. It stands in for a few GLFW,
// GLEW, GL and C library entry points the program calls through its PLT,
// notes what it is asked to, and hands every call on to the real function.
// What it notes is chosen by its environment; with none of these set it
// only hands calls on.
//
//   QUILLAN_FRAME_COUNT    a file that holds the frames presented so far,
//                          rewritten in place after every buffer swap as
//                          one fixed-width line ("%12ld\n"), so a reader
//                          never sees a shorter tail
//   QUILLAN_SOAK_COUNTERS  a file mapped shared that holds two 64-bit
//                          counts, updated as they change: frames
//                          presented, and random numbers drawn (rand)
//   QUILLAN_PROBE_OUT      a file written when the program ends (or at the
//                          swap limit): the swap log below
//   QUILLAN_PROBE_SWAPS    after this many buffer swaps the probe asks the
//                          window to close, so the program ends by itself
//
// The swap log, all times in nanoseconds of CLOCK_MONOTONIC, CPU time in
// nanoseconds of the process's CPU clock (every thread):
//   mark <name> <time>              a point of start-up (kMark* below)
//   swap <time> <draws> <cpu> <polls>
//                                   per swap, on entry: the time, the
//                                   glDrawArrays calls since the last swap,
//                                   the CPU time used so far, and the
//                                   glfwPollEvents calls since the frame's
//                                   glClear (the frame loop polls after the
//                                   swap, so 0)
//   polls <count>                   the glfwPollEvents calls of the whole
//                                   run, after the swaps
//   unasked <count>                 the polls that came after a swap before
//                                   the window library was asked anything
//                                   since it (glfwGetPlatform or
//                                   glfwGetWaylandDisplay: whether the
//                                   window system's connection failed)

constexpr const char* kFrameCountVariable = "QUILLAN_FRAME_COUNT";
constexpr const char* kSoakCountersVariable = "QUILLAN_SOAK_COUNTERS";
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
