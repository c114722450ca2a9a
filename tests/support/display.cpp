#include "tests/support/display.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

XvfbServer startXvfb(const std::vector<std::string>& extraArgs) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    return {};
  }
  std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(pipeFds[1]),
                                   "-screen", "0", "1280x1024x24", "-nolisten", "tcp"};
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());

  XvfbServer server;
  server.pid = fork();
  if (server.pid == 0) {
    close(pipeFds[0]);
    std::vector<char*> argv;
    for (std::string& arg : args) {
      argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  // Xvfb writes the display number once it is ready for clients.
  std::string number;
  char c = 0;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') {
    number += c;
  }
  close(pipeFds[0]);
  if (number.empty()) {
    stopXvfb(server);
    return {};
  }
  server.display = ":" + number;
  return server;
}

void stopXvfb(XvfbServer& server) {
  if (server.pid > 0) {
    kill(server.pid, SIGTERM);
    waitpid(server.pid, nullptr, 0);
  }
  server = {};
}

namespace {
class DisplayEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (std::getenv("DISPLAY") != nullptr) {
      return;
    }
    server_ = startXvfb();
    ASSERT_FALSE(server_.display.empty()) << "could not start Xvfb";
    setenv("DISPLAY", server_.display.c_str(), 1);
  }
  void TearDown() override { stopXvfb(server_); }

 private:
  XvfbServer server_;
};
}  // namespace

void useTestDisplay() { ::testing::AddGlobalTestEnvironment(new DisplayEnvironment); }
