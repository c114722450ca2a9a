#include "tests/support/runner.h"

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>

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

// The program's window, waited for up to `seconds`, in short searches so
// that a program that ends first is seen to; 0 if none appeared.
unsigned long waitForProgramWindow(const Child& child, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    const double left =
        std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    const unsigned long window = waitForWindow("Quillan", std::clamp(left, 1.0, 10.0));
    if (window != 0 || left <= 0 || !stillRunning(child)) {
      return window;
    }
  }
}

}  // namespace

ProgramRun::ProgramRun(const LaunchPlan& plan)
    : count(newFrameCount()), countsFrames(plan.countFrames) {
  EnvChanges env = plan.countFrames ? count.environment(plan.env) : plan.env;
  if (!plan.trace.empty()) {
    env = preloading(QUILLAN_GLX_THROUGH_LIBGL, env);  // so that apitrace sees GLFW 3.4's GLX calls
  }
  child = startChild(commandOf(plan), plan.cwd, env);
  window = waitForProgramWindow(child, plan.windowSeconds);
}

ProgramRun::~ProgramRun() {
  if (!ended && child.pid > 0) {
    kill(-child.pid, SIGKILL);  // its whole group: a tracer's program, Wine's
    waitpid(child.pid, nullptr, 0);
  }
}

bool ProgramRun::waitForFrame(int frame, double stallSeconds) const {
  return count.waitFor(frame, stallSeconds);
}

bool ProgramRun::press(const std::string& key) const {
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
    return waitForEnd(0);
  }
  pressKey(window, key);
  return waitForEnd(timeoutSeconds);
}
