#pragma once

// Sleeps for ms milliseconds; a request of 0 still yields to the system.
// Each platform has its own, in app/sleep_<platform>.cpp.
void sleepMs(int ms);
