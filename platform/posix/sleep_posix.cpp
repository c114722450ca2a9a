#include "app/sleep.h"

#include <cerrno>
#include <ctime>

void sleepMs(int ms) {
  timespec request{ms / 1000, (ms % 1000) * 1000000L};
  timespec remaining{};
  // nanosleep, unlike a zero sleep_for, makes the system call even for 0.
  while (nanosleep(&request, &remaining) != 0 && errno == EINTR) {
    request = remaining;
  }
}

void endSpentFrame() {}
