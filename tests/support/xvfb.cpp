#include "tests/support/xvfb.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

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
