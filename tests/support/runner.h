#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/support/frames.h"
#include "tests/support/process.h"

// How to start a program under test in a window of the test display.
struct LaunchPlan {
  std::vector<std::string> command;  // the program and its arguments
  std::string cwd;
  EnvChanges env;
  std::string trace;        // when set, traced by apitrace into this file
  bool countFrames = true;  // preload the frame counter (not for a Windows program)
  // How long its window may take to appear: generous, for a traced start
  // on a loaded 2-core machine; the wait ends early if the program ends.
  double windowSeconds = 120;
};

// A program under test: started, its window waited for, keys sent after the
// frames they are meant to follow, ended with a bound. Whatever it started
// goes with it: a run still going when it goes out of scope (a test that
// failed half-way, say) is killed with its whole process group.
struct ProgramRun {
  explicit ProgramRun(const LaunchPlan& plan);
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  Child child;
  FrameCount count;
  unsigned long window = 0;  // 0 if none appeared
  bool countsFrames;
  bool ended = false;

  int frames() const { return count.frames(); }
  // Whether frame `frame` was presented, the frames coming no more than
  // stallSeconds apart (never without a frame count).
  bool waitForFrame(int frame, double stallSeconds = 60) const;
  // Presses a key and waits for the frames that surely show it: a key
  // reaches the program in the event polling after a frame, and the frame
  // after that is drawn with it, so four frames on it has.
  bool press(const std::string& key) const;
  // Waits up to timeoutSeconds for the end and returns the exit status;
  // nullopt (the run killed) if it did not end.
  std::optional<int> waitForEnd(double timeoutSeconds = 20);
  // Presses the key once a few frames are drawn (at once without a frame
  // count) and waits for the end.
  std::optional<int> endWith(const std::string& key, double timeoutSeconds = 20);

  std::string out() const { return readFile(child.outPath); }
  std::string err() const { return readFile(child.errPath); }
};
