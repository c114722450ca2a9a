/*
 * Runs one program from start to end: the constructor starts it and waits for its window, key
 * presses are paced by the frame count, and waitForEnd or the destructor collects the process. The
 * `ended` flag passes between these two, so that a process is not collected twice.
 */
#include "tests/support/runner.h"

#include <signal.h>
#include <sys/wait.h>

#include "tests/support/x11.h"

namespace {

std::vector<std::string> commandOf(const LaunchPlan& plan) {
  if (plan.trace.empty()) {
    return plan.command;
  }
  std::vector<std::string> command = {"/usr/bin/apitrace", "trace", "-o", plan.trace};
  command.insert(command.end(), plan.command.begin(), plan.command.end());
  return command;
}

}  // namespace

ProgramRun::ProgramRun(const LaunchPlan& plan)
    : count(newFrameCount()), countsFrames(plan.countFrames) {
  EnvChanges env = plan.countFrames ? count.environment(plan.env) : plan.env;
  if (!plan.trace.empty()) {
    // Comes after the frame counter's environment, because preloading keeps what `env` already
    // preloads and puts its library in front.
    env = preloading(QUILLAN_GLX_THROUGH_LIBGL, env);  // so that apitrace sees GLFW 3.4's GLX calls
  }
  child = startChild(commandOf(plan), plan.cwd, env);
  window = waitForWindowOf(child, "Quillan", plan.windowSeconds);
}

ProgramRun::~ProgramRun() {
  // Once the child is collected its pid may belong to another process, so it must not be signalled
  // again.
  if (!ended && child.pid > 0) {
    kill(-child.pid, SIGKILL);  // its whole group: a tracer's program, Wine's
    waitpid(child.pid, nullptr, 0);
  }
}

bool ProgramRun::waitForFrame(int frame, double stallSeconds) const {
  return count.waitFor(frame, stallSeconds);
}

bool ProgramRun::press(const std::string& key) const {
  // Read before the key is sent: at 10 frames, the wait is for frame 14.
  const int before = frames();
  pressKey(window, key);
  return waitForFrame(before + 4);
}

std::optional<int> ProgramRun::waitForEnd(double timeoutSeconds) {
  const std::optional<int> status = waitChild(child, timeoutSeconds);
  ended = true;  // or killed by waitChild
  return status;
}

std::optional<int> ProgramRun::endWith(const std::string& key, double timeoutSeconds) {
  if (window == 0 || (countsFrames && !waitForFrame(3))) {
    // No key can usefully be sent here. A wait of 0 returns the status of a program that has ended
    // and kills one still running.
    return waitForEnd(0);
  }
  pressKey(window, key);
  return waitForEnd(timeoutSeconds);
}
