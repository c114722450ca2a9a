// Figures of the web page in headless Chromium on SwiftShader, printed as
// table rows "| figure | value |"; nothing in here judges a time.
//   node page_bench.mjs PAGE_DIR [RUNS] [gpu-compositing]
// Chromium runs without GPU compositing, as in the page's tests, unless
// gpu-compositing is given. For each of RUNS fresh page loads (a browser of
// its own each):
//  - the time from the start of the navigation to the first frame's start
//    (its clear) and to the second's (the first frame drawn and handed to
//    the browser, which shows it, and back);
//  - the frame period while the program has its first walker alone (frames
//    1 to 100: the first new walker is drawn in frame 101), from the starts
//    of consecutive frames, and the steps a second over those frames;
//  - the browser's animation frames (its display refreshes) meanwhile: how
//    often they come, and how many steps each one draws at most.

import { resolve } from 'node:path';

import { launchChromium, recordWebGL, serveFolder, waitInPage } from './browser.mjs';

const pageDir = resolve(process.argv[2] ?? '../../build-web');
const runs = Number(process.argv[3] ?? 5);
const gpuCompositing = process.argv[4] === 'gpu-compositing';
const kOneWalkerFrames = 100;

const median = (xs) => quantile(xs, 0.5);
function quantile(xs, q) {
  const s = [...xs].sort((a, b) => a - b);
  const i = (s.length - 1) * q;
  const lo = Math.floor(i);
  return s[lo] + (s[Math.min(lo + 1, s.length - 1)] - s[lo]) * (i - lo);
}
const ms = (x) => x.toFixed(x < 10 ? 2 : 1);

// Runs before the page's scripts: the time of every animation frame the
// page is called back in (the first 400).
function recordRefreshes() {
  const times = [];
  window.__refreshes = times;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    if (times.length < 400) times.push(time);
    callback(time);
  });
}

const server = await serveFolder(pageDir);
const firstFrame = [];
const secondFrame = [];
const loaded = [];
const periods = [];
let periodsMs = 0; // their sum
let refreshes = 0; // during those frames
let refreshesMs = 0;
let mostStepsARefresh = 0;
let oneWalkerFrames = true;
try {
  for (let run = 0; run < runs; ++run) {
    const browser = await launchChromium([], { gpuCompositing });
    try {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(recordWebGL);
      await page.evaluateOnNewDocument(recordRefreshes);
      await page.goto(server.url, { waitUntil: 'load', timeout: 120000 });
      await waitInPage(page, (n) => window.__quillan.frames > n, 300000, kOneWalkerFrames + 1);
      const r = await page.evaluate(() => ({
        starts: window.__quillan.frameStarts,
        draws: window.__quillan.drawsPerFrame,
        load: performance.getEntriesByType('navigation')[0].loadEventStart,
        refreshes: window.__refreshes,
      }));
      firstFrame.push(r.starts[0]);
      secondFrame.push(r.starts[1]);
      loaded.push(r.load);
      for (let f = 1; f < kOneWalkerFrames; ++f) periods.push(r.starts[f] - r.starts[f - 1]);
      periodsMs += r.starts[kOneWalkerFrames - 1] - r.starts[0];
      const first = r.starts[0];
      const last = r.starts[kOneWalkerFrames - 1];
      const during = r.refreshes.filter((t) => t > first && t <= last);
      refreshes += during.length - 1;
      refreshesMs += during[during.length - 1] - during[0];
      // The steps started between one refresh's time and the next's.
      const oneWalker = r.starts.slice(0, kOneWalkerFrames);
      for (let i = 0; i + 1 < during.length; ++i) {
        const steps = oneWalker.filter((t) => t >= during[i] && t < during[i + 1]).length;
        mostStepsARefresh = Math.max(mostStepsARefresh, steps);
      }
    } finally {
      await browser.close();
    }
  }
} finally {
  await server.close();
}

const rows = [
  ['page loads (fresh browser each)', `${runs}`],
  ['navigation to the load event, median ms', ms(median(loaded))],
  ['navigation to the first frame\'s start, median ms', ms(median(firstFrame))],
  ['navigation to the first frame shown (2nd frame\'s start), median ms', ms(median(secondFrame))],
  ['· fastest / slowest, ms', `${ms(Math.min(...secondFrame))} / ${ms(Math.max(...secondFrame))}`],
  ['frame period, 1 walker: periods', `${periods.length}${oneWalkerFrames ? '' : ' (not all with one walker!)'}`],
  ['steps a second, 1 walker', (periods.length * 1000 / periodsMs).toFixed(1)],
  ['refreshes (animation frames) a second, 1 walker', (refreshes * 1000 / refreshesMs).toFixed(1)],
  ['steps drawn at one refresh, most', `${mostStepsARefresh}`],
  ['frame period, 1 walker: median ms', ms(median(periods))],
  ['frame period, 1 walker: 1st percentile ms', ms(quantile(periods, 0.01))],
  ['frame period, 1 walker: 99th percentile ms', ms(quantile(periods, 0.99))],
];
for (const [what, value] of rows) console.log(`| ${what} | ${value} |`);
