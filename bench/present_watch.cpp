// Times a program's frames from outside it, on an X display it has to
// itself: every picture the program presents damages the screen, and the X
// DAMAGE extension reports each damage to the root window as it happens. It
// needs nothing inside the program, so a Linux build and a Windows build
// under Wine are measured alike.
//
//   present_watch FRAMES         waits for FRAMES presents (up to a minute)
//                                and prints the period before each but the
//                                first, in ms, one a line
//   present_watch --table-header prints the header of the benchmark table
//   present_watch --table LABEL FILE...
//                                prints the figures of all periods in the
//                                files as rows of the benchmark table

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/stats.h"
#include "bench/support/table.h"

namespace {

using Clock = std::chrono::steady_clock;

// One damage report can come as several events; the last has `more` unset.
std::vector<Clock::time_point> watchPresents(int frames) {
  std::vector<Clock::time_point> presents;
  Display* display = XOpenDisplay(nullptr);
  int eventBase = 0;
  int errorBase = 0;
  if (display == nullptr || !XDamageQueryExtension(display, &eventBase, &errorBase)) {
    std::fprintf(stderr, "present_watch: no X display with the DAMAGE extension\n");
    return presents;
  }
  const Damage damage =
      XDamageCreate(display, DefaultRootWindow(display), XDamageReportRawRectangles);
  XSync(display, False);
  std::printf("ready\n");  // the program may start now
  std::fflush(stdout);
  const Clock::time_point deadline = Clock::now() + std::chrono::minutes(1);
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  while (static_cast<int>(presents.size()) < frames && Clock::now() < deadline) {
    if (XPending(display) == 0) {
      poll(&connection, 1, 100);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == eventBase + XDamageNotify &&
        !reinterpret_cast<XDamageNotifyEvent*>(&event)->more) {
      presents.push_back(Clock::now());
    }
  }
  XDamageDestroy(display, damage);
  XCloseDisplay(display);
  return presents;
}

int table(const std::string& label, int fileCount, char** files) {
  std::vector<double> periods;
  for (int i = 0; i < fileCount; ++i) {
    std::ifstream in(files[i]);
    for (double ms = 0; in >> ms;) {
      periods.push_back(ms);
    }
  }
  double sum = 0;
  for (const double ms : periods) {
    sum += ms;
  }
  const double mean = periods.empty() ? NAN : sum / static_cast<double>(periods.size());
  printRow(label, "periods", formatValue(static_cast<double>(periods.size())));
  printRow(label, "period median, ms", formatValue(median(periods)));
  printRow(label, "period mean, ms", formatValue(mean));
  printRow(label, "period 1st percentile, ms", formatValue(percentile(periods, 1)));
  printRow(label, "period 99th percentile, ms", formatValue(percentile(periods, 99)));
  return periods.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--table-header") == 0) {
    printTableHeader();
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--table") == 0) {
    return table(argv[2], argc - 3, argv + 3);
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: present_watch FRAMES | --table-header | --table LABEL FILE...\n");
    return 2;
  }
  const int frames = std::atoi(argv[1]);
  const std::vector<Clock::time_point> presents = watchPresents(frames);
  for (size_t i = 1; i < presents.size(); ++i) {
    std::printf("%.3f\n",
                std::chrono::duration<double, std::milli>(presents[i] - presents[i - 1]).count());
  }
  return static_cast<int>(presents.size()) == frames ? 0 : 1;
}
