// Where the page's thread spends its time, in headless Chromium on
// SwiftShader: a CPU profile (the DevTools protocol's Profiler, sampling
// every 50 µs) of SECONDS of the page's overview, and one of the peer
// replaying the page's draws (bench/page_peer.mjs), each split into the
// page's WebAssembly, emscripten's GL functions, Asyncify and the rest of
// emscripten's glue, the page's own script, the WebGL calls themselves (the
// browser's functions that scripts call), the browser's other work on the
// thread, and idle; from the FIELD_STEPS-th step of the overview on (default
// 4800: a minute at 80 steps a second, the field a user sees then). Prints
// rows "| what | the page, ms | the peer, ms | the page, µs a step |".
// A sampling profile slows the short calls down, and gives a function the
// samples taken while the browser works under it: read it for the shares,
// not for the time of a step (bench/page_bench.mjs times the steps).
//   node bench/page_profile.mjs PAGE_DIR [SECONDS] [FIELD_STEPS]   (from the top folder)

import { resolve } from 'node:path';

import { launchChromium, serveFolder } from '../tests/web/browser.mjs';
import { fastForward, recordSteps, replayInPeer } from './page_peer.mjs';

const pageDir = resolve(process.argv[2] ?? 'build-web');
const seconds = Number(process.argv[3] ?? 6);
const fieldSteps = Number(process.argv[4] ?? 4800);

// What a sample's function is part of.
function kind({ url, functionName: name }) {
  if (name === '(idle)') return 'idle';
  if (name === '(program)') return 'the browser\'s own work';
  if (name === '(garbage collector)') return 'garbage collection';
  if (url.startsWith('wasm://') || (url === '' && /^\$/.test(name))) return 'the WebAssembly';
  if (url.endsWith('index.js')) {
    if (/^_gl[A-Z]|^webglGet/.test(name)) return 'emscripten\'s GL functions';
    if (/Asyncify|Sleep|Rewind|Unwind|DataRewind|allocateData|runAndAbortIfError|callUserCallback|Keepalive/.test(name)) {
      return 'Asyncify';
    }
    return 'emscripten\'s other glue';
  }
  if (url === '') return `the browser's functions: ${name}`;
  if (new URL(url).pathname === '/') return 'the page\'s own script';
  return 'the driver\'s and the peer\'s scripts';
}

async function profile(page, ms) {
  const cdp = await page.createCDPSession();
  try {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 50 });
    await cdp.send('Profiler.start');
    await new Promise((r) => setTimeout(r, ms));
    const { profile: p } = await cdp.send('Profiler.stop');
    const nodes = new Map(p.nodes.map((n) => [n.id, n]));
    const totals = new Map();
    for (let i = 0; i < p.samples.length; ++i) {
      const k = kind(nodes.get(p.samples[i]).callFrame);
      totals.set(k, (totals.get(k) ?? 0) + p.timeDeltas[i] / 1000);
    }
    return totals;
  } finally {
    await cdp.detach();
  }
}

const server = await serveFolder(pageDir);
const browser = await launchChromium();
try {
  const page = (await browser.pages())[0];
  await page.goto(server.url, { waitUntil: 'load' });
  await page.waitForFunction(() => document.getElementById('status-text').textContent === 'Running.',
    { timeout: 300000 });
  for (let i = 0; i < 3; ++i) await page.keyboard.press('v'); // first person -> overview
  // The field as full as a user's after a minute (fast-forwarded, with 200
  // steps drawn after), and the steps counted by the program's clears.
  const countSteps = (warm) => {
    const gl = document.getElementById('canvas').getContext('webgl2');
    const clear = gl.clear;
    window.__steps = -warm;
    gl.clear = function (mask) { ++window.__steps; return clear.call(this, mask); };
  };
  const warm = Math.min(200, fieldSteps);
  await page.evaluate(fastForward, fieldSteps - warm, String(countSteps), warm);
  await page.waitForFunction(() => window.__steps >= 0, { timeout: 300000, polling: 100 });
  const stepsBefore = fieldSteps + (await page.evaluate(() => window.__steps));
  const own = await profile(page, seconds * 1000);
  const steps = fieldSteps + (await page.evaluate(() => window.__steps)) - stepsBefore;
  await page.evaluate(recordSteps, 150, 0, true);
  await page.waitForFunction(() => window.__peerRecord.done, { timeout: 600000 });
  const recording = await page.evaluate(() => window.__peerRecord.collect());
  // The peer's profile starts with its replay.
  let peer;
  await replayInPeer({
    open: (url) => page.goto(url, { waitUntil: 'load' }),
    run: async (fn, ...args) => {
      const result = await page.evaluate(fn, ...args);
      if (fn.name === 'replaySteps') peer = profile(page, Math.min(seconds * 1000, 4000));
      return result;
    },
    waitFor: (fn, timeoutMs) => page.waitForFunction(fn, { timeout: timeoutMs, polling: 100 }),
  }, recording);
  peer = await peer;
  const kinds = [...new Set([...own.keys(), ...peer.keys()])]
    .sort((a, b) => (own.get(b) ?? 0) - (own.get(a) ?? 0));
  console.log(`Profiled: the page ${seconds} s (${steps} steps from step ${stepsBefore}),` +
    ` the peer ${Math.min(seconds, 4)} s`);
  console.log('| what | the page, ms | the peer, ms | the page, µs a step |');
  console.log('|---|---:|---:|---:|');
  for (const k of kinds) {
    console.log(`| ${k} | ${(own.get(k) ?? 0).toFixed(1)} | ${(peer.get(k) ?? 0).toFixed(1)} |` +
      ` ${(((own.get(k) ?? 0) * 1000) / steps).toFixed(1)} |`);
  }
} finally {
  await browser.close();
  await server.close();
}
