#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// A child process with its standard output and error going to files.
struct Child {
  pid_t pid = -1;
  std::string outPath;
  std::string errPath;
};

// Changes to the inherited environment: a value sets the variable, nullopt
// removes it.
using EnvChanges = std::map<std::string, std::optional<std::string>>;

// `env` with `library` preloaded in front of what `env` already preloads,
// or when it names no LD_PRELOAD, of what this process preloads.
EnvChanges preloading(const std::string& library, EnvChanges env);

// Starts argv[0] with the given arguments in directory cwd.
Child startChild(const std::vector<std::string>& argv, const std::string& cwd,
                 const EnvChanges& env = {});

// Waits up to timeoutSeconds for the child to end and returns its exit
// status (128 + signal when a signal ended it). On a timeout the child is
// killed and nullopt returned.
std::optional<int> waitChild(const Child& child, double timeoutSeconds);

// Whether the child is still running; it is neither waited for nor reaped,
// so waitChild still gives its status later.
bool stillRunning(const Child& child);

// Runs a command to completion and returns its exit status and output.
struct CommandResult {
  int status;
  std::string out;
  std::string err;
};
CommandResult runCommand(const std::vector<std::string>& argv, double timeoutSeconds = 30);

// Calls `done` every `pollMs` milliseconds until it holds or timeoutSeconds
// have passed; returns whether it held.
bool waitUntil(const std::function<bool()>& done, double timeoutSeconds, int pollMs = 100);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

// A fresh directory under the system's temporary folder, removed with
// everything in it when the test binary ends.
std::string makeTempDir();
