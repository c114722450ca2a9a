#include "app/sleep.h"

#include <emscripten.h>

// In a browser the program runs on the page's own thread, which shows a
// frame and delivers keys only once the program hands control back. With
// Asyncify, emscripten_sleep unwinds to the browser and resumes here when
// the time is up (a busy-waiting nanosleep would never let it in).

void sleepMs(int ms) { emscripten_sleep(static_cast<unsigned int>(ms)); }

void endSpentFrame() { emscripten_sleep(0); }
