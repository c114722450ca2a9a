/*
 * Starts child processes with fork and execve, sends their output to files in a temporary folder,
 * and waits for them by polling against a deadline. runCommand chains the steps: startChild,
 * waitChild, then readFile on both output files. A child leads its own process group, so a timeout
 * can also kill what it started there. Folders from makeTempDir go into one shared list, which is
 * worked through when the test binary ends.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace {

// Inherited entries whose name is in `changes` are left out first and the new values appended
// after, so a changed variable never appears twice. A name mapped to nullopt is just left out.
std::vector<std::string> environmentWith(const EnvChanges& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (changes.count(name) == 0) {
      result.push_back(text);
    }
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      result.push_back(name + "=" + *value);
    }
  }
  return result;
}

// The pointers lead into the strings' own storage, so `strings` must outlive the result and stay
// unchanged. The null at the end is what execve stops at.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) {
    result.push_back(s.data());
  }
  result.push_back(nullptr);
  return result;
}

}  // namespace

EnvChanges preloading(const std::string& library, EnvChanges env) {
  const auto preload = env.find("LD_PRELOAD");
  const char* inherited = std::getenv("LD_PRELOAD");
  std::string libraries = library;
  // An LD_PRELOAD entry in `env` wins over the inherited one, even as nullopt, which leaves
  // `library` alone. With a.so as `library` and b.so inherited, the result is a.so:b.so.
  if (preload != env.end()) {
    if (preload->second) {
      libraries += ":" + *preload->second;
    }
  } else if (inherited != nullptr && *inherited != '\0') {
    libraries += std::string(":") + inherited;
  }
  env["LD_PRELOAD"] = libraries;
  return env;
}

Child startChild(const std::vector<std::string>& argv, const std::string& cwd,
                 const EnvChanges& env) {
  static const std::string folder = makeTempDir();
  static int counter = 0;
  const std::string base = folder + "/child" + std::to_string(counter++);
  Child child{-1, base + ".out", base + ".err"};

  // All strings and pointer arrays are built before the fork, so the child needs no memory
  // allocation between fork and execve.
  std::vector<std::string> args = argv;
  std::vector<std::string> envStrings = environmentWith(env);
  std::vector<char*> argPointers = pointers(args);
  std::vector<char*> envPointers = pointers(envStrings);

  child.pid = fork();
  if (child.pid > 0) {
    setpgid(child.pid, child.pid);  // as the child does, so neither waits on the other
  }
  if (child.pid == 0) {
    const int out = open(child.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(child.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    // The files are opened before chdir, so a relative TMPDIR still means the parent's directory.
    // A relative argv[0], in contrast, is looked up from `cwd`.
    if (out < 0 || err < 0 || in < 0 || chdir(cwd.c_str()) != 0) {
      // _exit skips static destructors; a plain exit here would have the forked copy remove the
      // parent's temporary folders.
      _exit(127);
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Makes the child's pid its group id too, which kill(-pid) relies on.
    setpgid(0, 0);
    execve(argPointers[0], argPointers.data(), envPointers.data());
    _exit(127);
  }
  if (child.pid < 0) {
    std::perror("fork");
    std::abort();
  }
  return child;
}

std::optional<int> waitChild(const Child& child, double timeoutSeconds) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  int status = 0;
  // The child is polled before the deadline is checked, so one that has already ended gives its
  // status even with a timeout of 0.
  while (waitpid(child.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-child.pid, SIGKILL);  // its whole group: a traced program, a script's Xvfb
      waitpid(child.pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) {
    return WEXITSTATUS(status);
  }
  // A child ended by SIGKILL (9) gives 137.
  return 128 + WTERMSIG(status);
}

bool stillRunning(const Child& child) {
  siginfo_t info{};
  // waitid also returns 0 when the child has not ended yet, and si_pid then stays 0; WNOWAIT
  // leaves an ended child to be collected later.
  return waitid(P_PID, child.pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

CommandResult runCommand(const std::vector<std::string>& argv, double timeoutSeconds) {
  std::vector<std::string> resolved = argv;
  // execve does not search PATH, so a bare name such as xdotool is run through env, which does.
  // `argv` must not be empty.
  if (resolved[0].find('/') == std::string::npos) {
    resolved = {"/usr/bin/env"};
    resolved.insert(resolved.end(), argv.begin(), argv.end());
  }
  const Child child = startChild(resolved, ".");
  const std::optional<int> status = waitChild(child, timeoutSeconds);
  // A timeout shows as status -1, with whatever output was written by then.
  return {status.value_or(-1), readFile(child.outPath), readFile(child.errPath)};
}

bool waitUntil(const std::function<bool()>& done, double timeoutSeconds, int pollMs) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  // `done` is called at least once, and a slow call can overrun the deadline, which is only
  // checked between calls.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
  return true;
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  // A file that cannot be opened reads as an empty string.
  text << file.rdbuf();
  return text.str();
}

void writeFile(const std::string& path, const std::string& content) {
  std::ofstream file(path, std::ios::binary);
  file << content;
}

namespace {
// Removes the folders the tests made when the test binary ends, unless
// QUILLAN_KEEP_TEST_FILES is set (to look at them after a failure).
struct TempDirs {
  std::vector<std::string> made;
  ~TempDirs() {
    if (std::getenv("QUILLAN_KEEP_TEST_FILES") != nullptr) {
      return;
    }
    for (const std::string& dir : made) {
      std::error_code ignored;
      // The error_code form reports file system errors without throwing, as an exception leaving
      // this destructor would end the process.
      std::filesystem::remove_all(dir, ignored);
    }
  }
};
TempDirs tempDirs;
}  // namespace

std::string makeTempDir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/quillan-test-XXXXXX";
  // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  tempDirs.made.push_back(pattern);
  return pattern;
}
