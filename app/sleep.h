#pragma once

// Sleeps for ms milliseconds; a request of 0 still yields to the system.
// Each platform has its own, as platform/.../sleep_<platform>.cpp. The web's waits
// instead for the display refresh at its next step (app/refresh_pacing.h),
// which is where a page can show a picture.
void sleepMs(int ms);

// Ends a frame that has spent its whole budget, so that no sleep is due.
// A desktop goes straight on to the next frame; where the program shares
// its thread with a browser, the browser must still get its turn.
void endSpentFrame();
