#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

XvfbServer startXvfb(const std::vector<std::string>& extraArgs, WhenEmpty whenEmpty) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) {
    return {};
  }
  // -noreset: no server reset each time the last client leaves (the tests'
  // short-lived xdotool calls), which a client connecting just then can miss.
  std::vector<std::string> args = {"Xvfb",      "-displayfd", std::to_string(pipeFds[1]),
                                   "-screen",   "0",          "1280x1024x24",
                                   "-nolisten", "tcp"};
  if (whenEmpty == WhenEmpty::kKeepGoing) {
    args.push_back("-noreset");
  }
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
    // Only calls that are safe between fork and exec: no stdio here.
    int devNull = open("/dev/null", O_WRONLY);
    if (devNull >= 0) {
      dup2(devNull, STDOUT_FILENO);
      dup2(devNull, STDERR_FILENO);
      close(devNull);
    }
    execvp("Xvfb", argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  // Xvfb writes the display number once it is ready for clients; a server
  // that hangs instead gets a minute.
  std::string number;
  char c = 0;
  pollfd ready{pipeFds[0], POLLIN, 0};
  while (poll(&ready, 1, 60000) == 1 && read(pipeFds[0], &c, 1) == 1 && c != '\n') {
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
    // A server that does not go within 10 s of TERM is killed.
    int waited = 0;
    while (waitpid(server.pid, nullptr, WNOHANG) == 0) {
      if (++waited > 500) {
        kill(server.pid, SIGKILL);
        waitpid(server.pid, nullptr, 0);
        break;
      }
      usleep(20000);
    }
  }
  server = {};
}

XvfbServer ensureDisplay() {
  if (const char* display = std::getenv("DISPLAY")) {
    return {-1, display};
  }
  XvfbServer server = startXvfb();
  if (!server.display.empty()) {
    setenv("DISPLAY", server.display.c_str(), 1);
  }
  return server;
}
