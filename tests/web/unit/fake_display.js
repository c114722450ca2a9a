// A display for the web build's tests under node, which has none: each
// requestAnimationFrame callback runs at the next tick of a 60 Hz clock with
// the time it runs at, as a browser's would. The refreshes are counted, and
// flagged while their callbacks run, so that a test can see the program
// wait for one and go on in it.
globalThis.testDisplay = { refreshes: 0, inRefresh: false };
globalThis.requestAnimationFrame = (callback) => {
  const periodMs = 1000 / 60;
  setTimeout(() => {
    testDisplay.refreshes++;
    testDisplay.inRefresh = true;
    try {
      callback(performance.now());
    } finally {
      testDisplay.inRefresh = false;
    }
  }, periodMs - (performance.now() % periodMs));
  return 0;
};
