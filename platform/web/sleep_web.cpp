#include "app/sleep.h"

#include <emscripten.h>

#include <optional>

#include "app/refresh_pacing.h"

// In a browser the program runs on the page's own thread, which shows a
// picture and delivers keys only once the program hands control back, and
// shows it at the display's next refresh. So the loop's steps keep a
// schedule of their own and each waits for the refresh that shows it
// (app/refresh_pacing.h): a timer would be tied to no refresh, hold
// pictures irregularly at 60 Hz, and be stretched to 4 ms when chained.

// The page's clock, which times its refreshes too.
EM_JS(double, pageClockMs, (), { return performance.now(); });

// Unwinds to the browser (Asyncify) and resumes in its next animation frame,
// returning that refresh's time. The resumption goes through emscripten's
// user-callback path, as its own sleep's does, so that the program's exit
// from there ends the run quietly; the runtime is kept alive meanwhile.
EM_JS(double, waitForRefreshMs, (), {
  return Asyncify.handleSleep(function(wakeUp) {
    runtimeKeepalivePush();
    requestAnimationFrame(function(time) {
      runtimeKeepalivePop();
      callUserCallback(function() { wakeUp(time); });
    });
  });
});

namespace {

std::optional<StepSchedule> lastStep;

void endStep(double dueInMs) {
  const StepSchedule last = lastStep ? *lastStep : firstStep(pageClockMs(), dueInMs);
  lastStep = nextStep(last, pageClockMs, waitForRefreshMs);
}

}  // namespace

// The loop's first sleep places its schedule; from then on the steps are
// due kFrameBudgetMs apart, however long each one's sleep would have been.
void sleepMs(int ms) { endStep(ms); }

void endSpentFrame() { endStep(0.0); }
