// Figures of the web page in one browser engine (tests/web/engines.mjs),
// printed as table rows "| figure | value |"; nothing in here judges a time.
//   node bench/page_bench.mjs PAGE_DIR [RUNS] [ENGINE]   (from the top folder)
// ENGINE: chromium (headless on SwiftShader, without GPU compositing, as in
// the page's tests; the default), chromium-gpu-compositing, chromium-angle-gl,
// firefox or webkit. For each of RUNS fresh page loads (a browser of its own
// each):
//  - the time from the start of the navigation to the first frame's start
//    (its clear) and to the second's (the first frame drawn and handed to
//    the browser, which shows it, and back); not for WebKit, whose driver
//    runs nothing before the page's scripts;
//  - while the program has its first walker alone (13 draws a frame, until
//    the first new walker in frame 101): the steps a second and the period
//    between the starts of consecutive steps; and the browser's animation
//    frames (its display refreshes) meanwhile: how often they come, and how
//    many steps one of them draws at most.
// And the page's frame cost against a peer's, a hand-written WebGL 2 page
// that replays the page's own draws (bench/page_peer.mjs): kPeerSteps steps
// of the overview, from its FIELD_STEPS-th step on (default 4800: a minute
// at 80 steps a second, when the ring is full, as a user's overview shows
// it), in the same engine; the page recorded once, then COST_ROUNDS rounds
// (default 5) of the page timed and the peer replaying the recording both
// ways, each figure given as the median of the rounds and their spread
// (fastest and slowest round). Right after its timed steps, each timed load
// of the page is timed again with its WebGL calls made empty functions:
// what is left is its WebAssembly and emscripten's glue, and the difference
// is the WebGL calls. RUNS 0 gives the frame cost alone.
//   node bench/page_bench.mjs PAGE_DIR [RUNS] [ENGINE] [COST_ROUNDS] [FIELD_STEPS]

import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';

import { recordWebGL, serveFolder } from '../tests/web/browser.mjs';
import { launchEngine } from '../tests/web/engines.mjs';
import { emptyWebGL, fastForward, kIsolated, recordSteps, replayInPeer, stepCosts } from './page_peer.mjs';

const pageDir = resolve(process.argv[2] ?? 'build-web');
const runs = Number(process.argv[3] ?? 5);
const engine = process.argv[4] ?? 'chromium';
const costRounds = Number(process.argv[5] ?? 5);
const kOneWalkerFrames = 100;
const fieldSteps = Number(process.argv[6] ?? 4800);
const kWarmSteps = Math.min(200, fieldSteps);
const kPeerSteps = 150;

const median = (xs) => quantile(xs, 0.5);
// The program seeds its walkers from the calendar time: a clock from one
// fixed moment gives every load the same field (tests/web/page.test.mjs).
function clockFromAFixedMoment() {
  const realNow = Date.now;
  const offset = Date.UTC(2026, 11, 22, 8, 0, 0) - realNow();
  Date.now = () => realNow() + offset;
}
function quantile(xs, q) {
  const s = [...xs].sort((a, b) => a - b);
  const i = (s.length - 1) * q;
  const lo = Math.floor(i);
  return s[lo] + (s[Math.min(lo + 1, s.length - 1)] - s[lo]) * (i - lo);
}
const ms = (x) => x.toFixed(x < 10 ? 2 : 1);

// A wait of many minutes (a field a minute on, in a slow engine), as waits
// of a minute each: a single one through Chromium's protocol would outlast
// the protocol's own bound on a call.
async function waitLong(driver, condition, timeoutMs) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    try {
      return await driver.waitFor(condition, Math.max(1, Math.min(60000, until - Date.now())));
    } catch (e) {
      // Puppeteer's time-out, or the WebKit driver's (tests/web/engines.mjs).
      const timedOut = e.name === 'TimeoutError' || /^waited \d+ ms/.test(e.message);
      if (!timedOut || Date.now() >= until) throw e;
    }
  }
}

// The recording, in slices: a WebKit driver fails to pass a whole one of a
// full field (tens of MB) back.
async function collectRecording(driver) {
  const recording = await driver.run(() => ({ ...window.__peerRecord.collect(), frames: [] }));
  const count = await driver.run(() => window.__peerRecord.frames.length);
  for (let i = 0; i < count; i += 10) {
    recording.frames.push(...await driver.run((from) => window.__peerRecord.frames.slice(from, from + 10), i));
  }
  return recording;
}

// Runs in the page, after recordWebGL: the time of every animation frame it
// is called back in, and the frames begun by then (the first 400).
function recordRefreshes() {
  const refreshes = [];
  window.__refreshes = refreshes;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    if (refreshes.length < 400) refreshes.push({ time, frames: window.__quillan.frames });
    callback(time);
  });
}

// The frame cost's loads of the page, isolated as the peer's are, for the
// same clock; and from a copy of the page whose first script fixes the
// calendar's clock, for the drivers that run nothing before the page's own
// scripts (WebKit's): the same field in every load there too.
const fixedClockDir = await mkdtemp(join(tmpdir(), 'quillan-bench-page-'));
await cp(pageDir, fixedClockDir, { recursive: true });
const shell = await readFile(join(pageDir, 'index.html'), 'utf8');
await writeFile(join(fixedClockDir, 'index.html'),
  shell.replace('<head>', `<head><script>(${clockFromAFixedMoment})();</script>`));
const server = await serveFolder(pageDir);
const isolatedServer = await serveFolder(fixedClockDir, () => true, kIsolated);
const firstFrame = [];
const secondFrame = [];
const loaded = [];
const periods = [];
let periodsMs = 0; // the one-walker steps' span, summed
let refreshes = 0; // the refreshes' periods within it
let refreshesMs = 0;
let mostStepsARefresh = 0;
let preload = true;
let peer = null;
let isolated = true; // every timed page isolated, its clock fine
try {
  for (let run = 0; run < runs; ++run) {
    const driver = await launchEngine(engine);
    try {
      preload = driver.preload;
      await driver.open(server.url, [recordWebGL, recordRefreshes]);
      if (!preload) {
        await driver.run(recordWebGL);
        await driver.run(recordRefreshes);
      }
      await driver.waitFor((n) => window.__quillan.frames > n, 300000, kOneWalkerFrames + 1);
      const r = await driver.run(() => ({
        starts: window.__quillan.frameStarts,
        draws: window.__quillan.drawsPerFrame,
        load: performance.getEntriesByType('navigation')[0].loadEventStart,
        refreshes: window.__refreshes,
      }));
      if (preload) {
        firstFrame.push(r.starts[0]);
        secondFrame.push(r.starts[1]);
        loaded.push(r.load);
      }
      // Steps i with one walker; draws[i] is step i's count.
      const one = [];
      for (let i = 0; i < r.draws.length; ++i) if (r.draws[i] === 13) one.push(i);
      for (let k = 1; k < one.length; ++k) {
        if (one[k] === one[k - 1] + 1) periods.push(r.starts[one[k]] - r.starts[one[k - 1]]);
      }
      periodsMs += r.starts[one[one.length - 1]] - r.starts[one[0]];
      // The refreshes from the first one-walker step to the last, each with
      // the steps begun in its callback.
      const during = r.refreshes.filter((x) => x.frames > one[0] && x.frames <= one[one.length - 1]);
      refreshes += during.length - 1;
      refreshesMs += during[during.length - 1].time - during[0].time;
      for (let i = 0; i + 1 < during.length; ++i) {
        mostStepsARefresh = Math.max(mostStepsARefresh, during[i + 1].frames - during[i].frames);
      }
    } finally {
      await driver.close();
    }
  }
  // The frame cost, the page's and its peer's: one load of the page timed,
  // one recorded (the same field, where the engine's driver can fix the
  // page's clock: the same steps), the peer replaying the recording.
  const driver = await launchEngine(engine);
  try {
    const overviewSteps = async (draws) => {
      await driver.open(isolatedServer.url);
      await driver.waitFor(() => document.getElementById('status-text').textContent === 'Running.', 300000);
      isolated = isolated && await driver.run(() => window.crossOriginIsolated);
      for (let i = 0; i < 3; ++i) await driver.press('v'); // first person -> overview
      // The field fast-forwarded to its age, then kWarmSteps steps drawn
      // before the recorded or timed ones.
      await driver.run(fastForward, fieldSteps - kWarmSteps, String(recordSteps), kPeerSteps, kWarmSteps, draws);
      await waitLong(driver, () => window.__peerRecord?.done, 3600000);
      if (draws) return collectRecording(driver);
      const { events } = await driver.run(() => ({ events: window.__peerRecord.events }));
      await driver.run(emptyWebGL);
      await driver.run(recordSteps, kPeerSteps, 0, false);
      await waitLong(driver, () => window.__peerRecord?.done, 3600000);
      return { events, emptied: await driver.run(() => window.__peerRecord.events) };
    };
    const recording = await overviewSteps(true);
    const draws = recording.frames.reduce((n, f) => n + f.draws.length, 0);
    peer = { page: [], emptied: [], peer: [], calls: [], draws };
    // Round after round, so that a slower spell of the machine falls on
    // all three alike.
    for (let round = 0; round < costRounds; ++round) {
      const { events, emptied } = await overviewSteps(false);
      peer.page.push(stepCosts(events));
      peer.emptied.push(stepCosts(emptied));
      peer.peer.push(stepCosts(await replayInPeer(driver, recording)));
      peer.calls.push(stepCosts(await replayInPeer(driver, recording, true)));
    }
  } finally {
    await driver.close();
  }
} finally {
  await server.close();
  await isolatedServer.close();
  await rm(fixedClockDir, { recursive: true, force: true });
}

const unseen = '-';
const rows = runs === 0 ? [] : [
  ['page loads (fresh browser each)', `${runs}`],
  ['navigation to the load event, median ms', preload ? ms(median(loaded)) : unseen],
  ['navigation to the first frame\'s start, median ms', preload ? ms(median(firstFrame)) : unseen],
  ['navigation to the first frame shown (2nd frame\'s start), median ms',
    preload ? ms(median(secondFrame)) : unseen],
  ['· fastest / slowest, ms',
    preload ? `${ms(Math.min(...secondFrame))} / ${ms(Math.max(...secondFrame))}` : unseen],
  ['steps measured, 1 walker', `${periods.length}`],
  ['steps a second, 1 walker', (periods.length * 1000 / periodsMs).toFixed(1)],
  ['refreshes (animation frames) a second, 1 walker', (refreshes * 1000 / refreshesMs).toFixed(1)],
  ['steps drawn at one refresh, most', `${mostStepsARefresh}`],
  ['step period, 1 walker: median ms', ms(median(periods))],
  ['step period, 1 walker: 1st percentile ms', ms(quantile(periods, 0.01))],
  ['step period, 1 walker: 99th percentile ms', ms(quantile(periods, 0.99))],
];
const us = (x) => (x * 1000).toFixed(0);
// The median of the rounds, and the fastest and slowest round.
const spread = (xs, f) => `${f(median(xs))} (${f(Math.min(...xs))}-${f(Math.max(...xs))})`;
const each = (side, figure) => peer[side].map((c) => c[figure]);
const ratios = (a, b, figure) => peer[a].map((c, i) => c[figure] / peer[b][i][figure]);
const two = (x) => x.toFixed(2);
const perStep = (peer.draws / kPeerSteps).toFixed(0);
const one = (x) => x.toFixed(1);
rows.push(
  ['frame cost: steps of the overview, recorded and replayed', `${kPeerSteps}`],
  ['frame cost: the steps before them (the field\'s age)', `${fieldSteps}`],
  ['frame cost: rounds (median, and fastest-slowest round)', `${costRounds}`],
  ['frame cost: the pages isolated, their clocks fine', isolated ? 'yes' : 'no'],
  ['frame cost: draws a step, mean', (peer.draws / kPeerSteps).toFixed(1)],
  ['frame cost: the page, its thread\'s µs a step, mean', spread(each('page', 'mean'), us)],
  ['frame cost: the peer, its thread\'s µs a step, mean', spread(each('peer', 'mean'), us)],
  ['frame cost: the peer with the page\'s calls, its thread\'s µs a step, mean',
    spread(each('calls', 'mean'), us)],
  ['frame cost: the page, its thread\'s µs a step, median', spread(each('page', 'median'), us)],
  ['frame cost: the peer, its thread\'s µs a step, median', spread(each('peer', 'median'), us)],
  ['frame cost: the peer with the page\'s calls, its thread\'s µs a step, median',
    spread(each('calls', 'median'), us)],
  ['frame cost: the page / the peer, thread time a step',
    `${spread(ratios('page', 'peer', 'mean'), two)} at ${perStep} draws a step`],
  ['frame cost: the page / the peer with its calls, thread time a step',
    `${spread(ratios('page', 'calls', 'mean'), two)} at ${perStep} draws a step`],
  ['frame cost: the page / the peer, thread time a step, medians',
    spread(ratios('page', 'peer', 'median'), two)],
  ['frame cost: the page / the peer with its calls, thread time a step, medians',
    `${spread(ratios('page', 'calls', 'median'), two)} at ${perStep} draws a step`],
  ['split: the page\'s WebGL calls (the page less the same with them empty), µs a step, mean',
    spread(peer.page.map((c, i) => c.mean - peer.emptied[i].mean), us)],
  ['split: the page\'s WebAssembly and glue (its WebGL calls empty), µs a step, mean',
    spread(each('emptied', 'mean'), us)],
  ['split: the same, median', spread(each('emptied', 'median'), us)],
  ['split: the peer making the page\'s calls, its own script (its time less the page\'s WebGL calls), µs a step, mean',
    spread(peer.calls.map((c, i) => c.mean - (peer.page[i].mean - peer.emptied[i].mean)), us)],
  ['frame cost: the page, steps a second', spread(each('page', 'stepsASecond'), one)],
  ['frame cost: the peer, steps a second', spread(each('peer', 'stepsASecond'), one)],
  ['frame cost: the peer with the page\'s calls, steps a second', spread(each('calls', 'stepsASecond'), one)],
  ['frame cost: the page\'s steps a second / the peer\'s',
    spread(ratios('page', 'peer', 'stepsASecond'), two)],
);
for (const [what, value] of rows) console.log(`| ${what} | ${value} |`);
