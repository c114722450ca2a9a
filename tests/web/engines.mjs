// The browser engines the page is tested in, all Debian's, behind one small
// driver, so that a test is written once: Chromium on SwiftShader
// (headless) and on ANGLE over desktop GL (llvmpipe), Firefox ESR
// (puppeteer-core over WebDriver BiDi) and WebKitGTK (WebKitWebDriver,
// plain WebDriver calls). All but headless Chromium draw in a window, on an
// Xvfb display of the driver's own: headless Firefox offers no WebGL here.
//
// A driver: open(url), run(fn, ...args) (fn runs in the page; its value
// comes back), waitFor(fn, timeoutMs, ...args), press(key), moveMouse(x, y)
// and click(x, y) in the viewport's CSS pixels, canvasPng() and
// elementPng(selector), errors() (the page's uncaught errors since open),
// close(). Puppeteer's engines also have .page and requests() (the URLs
// asked for since open), and take scripts that run before the page's own
// (open(url, [fn])); WebKit's classic WebDriver has no such hook, so the
// tests that need one do not apply to it (engine.preload is false).

import { spawn } from 'node:child_process';
import { createServer } from 'node:net';
import { createInterface } from 'node:readline';
import { getuid } from 'node:process';
import puppeteer from 'puppeteer-core';

import { launchChromium } from './browser.mjs';

const kStartMs = 60000; // ms: a browser or display that takes longer has failed

// Fails with what it waited for when promise takes longer than ms.
export function bounded(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer in ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// A process group of our own, ended by its id.
function start(command, args, env = {}) {
  const child = spawn(command, args, {
    detached: true, stdio: ['ignore', 'pipe', 'pipe'], env: { ...process.env, ...env },
  });
  const stop = () => {
    if (child.exitCode === null && child.signalCode === null) {
      try { process.kill(-child.pid, 'SIGTERM'); } catch { /* already gone */ }
    }
  };
  return { child, stop };
}

// An Xvfb display of our own; resolves to { display, stop }.
export async function startXvfb() {
  const { child, stop } = start('Xvfb', [
    '-displayfd', '1', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp', '-noreset',
  ]);
  try {
    const line = await bounded(new Promise((resolve, reject) => {
      child.once('exit', (code) => reject(new Error(`Xvfb ended with ${code}`)));
      createInterface({ input: child.stdout }).once('line', resolve);
    }), kStartMs, 'Xvfb');
    return { display: `:${line.trim()}`, stop };
  } catch (e) {
    stop();
    throw e;
  }
}

// Records the page's uncaught errors (for WebKit, which reports none itself).
function recordErrors() {
  if (window.__pageErrors) return;
  window.__pageErrors = [];
  window.addEventListener('error', (e) => window.__pageErrors.push(String(e.message)));
  window.addEventListener('unhandledrejection', (e) => window.__pageErrors.push(String(e.reason)));
}

// Chromium or Firefox through puppeteer-core.
async function puppeteerDriver(browser, { display } = {}) {
  const page = (await browser.pages())[0] ?? await browser.newPage();
  let pageErrors = [];
  let requests = [];
  let scripts = [];
  return {
    preload: true,
    page,
    async open(url, beforeScripts = [], viewport = { width: 1200, height: 1000 }) {
      await page.setViewport(viewport);
      pageErrors = [];
      requests = [];
      page.removeAllListeners('pageerror');
      page.removeAllListeners('request');
      page.on('pageerror', (e) => pageErrors.push(String(e)));
      page.on('request', (r) => requests.push(r.url()));
      // Only this opening's scripts run before the page's.
      for (const { identifier } of scripts) await page.removeScriptToEvaluateOnNewDocument(identifier);
      scripts = [];
      for (const script of beforeScripts) scripts.push(await page.evaluateOnNewDocument(script));
      await page.goto(url, { waitUntil: 'load', timeout: kStartMs });
    },
    run: (fn, ...args) => page.evaluate(fn, ...args),
    waitFor: (fn, timeoutMs, ...args) =>
      page.waitForFunction(fn, { timeout: timeoutMs, polling: 100 }, ...args),
    press: (key) => page.keyboard.press(key),
    moveMouse: (x, y) => page.mouse.move(x, y),
    click: (x, y) => page.mouse.click(x, y),
    tap: (x, y) => page.touchscreen.tap(x, y),
    canvasPng: async () => Buffer.from(await (await page.$('canvas')).screenshot({ type: 'png' })),
    elementPng: async (selector) =>
      Buffer.from(await (await page.$(selector)).screenshot({ type: 'png' })),
    errors: async () => pageErrors.slice(),
    requests: async () => requests.slice(),
    async close() {
      await bounded(browser.close(), kStartMs, 'closing the browser').catch(() => {
        browser.process()?.kill('SIGKILL');
      });
      display?.stop();
    },
  };
}

// WebKitGTK's own WebDriver, driving its MiniBrowser.
const kWebKitKeys = {
  Shift: '\uE008', Control: '\uE009', Alt: '\uE00A', Tab: '\uE004', Enter: '\uE007',
  Backspace: '\uE003', Escape: '\uE00C', ArrowLeft: '\uE012', ArrowUp: '\uE013',
  ArrowRight: '\uE014', ArrowDown: '\uE015', F1: '\uE031', F2: '\uE032', F9: '\uE039',
};

// A port no one listens on now: the system picks it for a listener of our
// own, which closes at once. A guessed port could be another run's driver.
async function freePort() {
  const server = createServer();
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

async function webkitDriver(display) {
  const port = await freePort();
  // WebKit's sandbox does not run as root.
  const env = { DISPLAY: display.display };
  if (getuid() === 0) env.WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS = '1';
  const server = start(process.env.QUILLAN_WEBKIT_DRIVER ?? '/usr/bin/WebKitWebDriver',
    [`--port=${port}`, '--host=127.0.0.1'], env);
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const response = await bounded(fetch(base + path, {
      method, headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    }), 120000, `WebDriver ${method} ${path}`);
    const answer = await response.json();
    if (!response.ok) throw new Error(`WebDriver ${path}: ${JSON.stringify(answer.value)}`);
    return answer.value;
  };
  let session;
  const stop = () => { server.stop(); display.stop(); };
  try {
    // The driver takes a moment to listen.
    const until = Date.now() + kStartMs;
    for (;;) {
      try { await fetch(`${base}/status`); break; } catch (e) {
        if (Date.now() > until) throw e;
        await new Promise((r) => setTimeout(r, 100));
      }
    }
    const binary = process.env.QUILLAN_WEBKIT_BROWSER ??
      '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
    session = (await call('POST', '/session', {
      capabilities: { alwaysMatch: {
        'webkitgtk:browserOptions': { binary, args: ['--automation'] },
      } },
    })).sessionId;
  } catch (e) {
    stop();
    throw e;
  }
  const s = (path) => `/session/${session}${path}`;
  const run = async (fn, ...args) =>
    call('POST', s('/execute/sync'), { script: `return (${fn}).apply(null, arguments);`, args });
  const actions = (list) => call('POST', s('/actions'), { actions: list });
  const pointer = (type, moves) => actions([{
    type: 'pointer', id: 'mouse', parameters: { pointerType: type }, actions: moves,
  }]);
  return {
    preload: false,
    async open(url) {
      await call('POST', s('/window/rect'), { width: 1200, height: 1000 });
      await call('POST', s('/url'), { url });
      await run(recordErrors);
    },
    run,
    async waitFor(fn, timeoutMs, ...args) {
      const until = Date.now() + timeoutMs;
      // A page that is being replaced (a reload, say) answers a poll with
      // "no such frame": not yet, as for any other false.
      const poll = () => run(fn, ...args).catch((e) => {
        if (/no such frame|before the unload event/.test(e.message)) return false;
        throw e;
      });
      while (!(await poll())) {
        if (Date.now() > until) throw new Error(`waited ${timeoutMs} ms for ${fn}`);
        await new Promise((r) => setTimeout(r, 100));
      }
    },
    press: (key) => {
      const value = kWebKitKeys[key] ?? key;
      return actions([{ type: 'key', id: 'keys', actions: [
        { type: 'keyDown', value }, { type: 'keyUp', value }] }]);
    },
    moveMouse: (x, y) => pointer('mouse', [{ type: 'pointerMove', x: Math.round(x), y: Math.round(y) }]),
    click: (x, y) => pointer('mouse', [
      { type: 'pointerMove', x: Math.round(x), y: Math.round(y) },
      { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]),
    canvasPng() { return this.elementPng('canvas'); },
    async elementPng(selector) {
      const element = await call('POST', s('/element'), { using: 'css selector', value: selector });
      const id = Object.values(element)[0];
      return Buffer.from(await call('GET', s(`/element/${id}/screenshot`)), 'base64');
    },
    errors: () => run(() => window.__pageErrors ?? []),
    async close() {
      await call('DELETE', s('')).catch(() => {});
      stop();
    },
  };
}

// The engines by name; QUILLAN_WEB_ENGINES (comma-separated) picks some.
export const kEngines = ['chromium', 'chromium-angle-gl', 'firefox', 'webkit'];

export function enginesToTest() {
  const wanted = process.env.QUILLAN_WEB_ENGINES?.split(',').filter(Boolean) ?? kEngines;
  for (const name of wanted) {
    if (!kEngines.includes(name)) throw new Error(`no web engine called ${name}`);
  }
  return wanted;
}

// Starts engine name, with a display of its own when it draws in a window.
// Also chromium-gpu-compositing, headless Chromium with GPU compositing,
// for the benchmark.
export async function launchEngine(name) {
  if (name === 'chromium') return puppeteerDriver(await launchChromium());
  if (name === 'chromium-gpu-compositing') {
    return puppeteerDriver(await launchChromium([], { gpuCompositing: true }));
  }
  const display = await startXvfb();
  try {
    if (name === 'chromium-angle-gl') {
      const args = [
        '--use-gl=angle', '--use-angle=gl', '--ignore-gpu-blocklist',
        '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1',
        '--no-first-run', '--no-default-browser-check', '--window-size=1200,1000',
      ];
      if (getuid() === 0) args.push('--no-sandbox'); // its sandbox does not run as root
      const browser = await puppeteer.launch({
        executablePath: process.env.QUILLAN_CHROMIUM ?? '/usr/bin/chromium',
        headless: false, args, env: { ...process.env, DISPLAY: display.display },
        defaultViewport: null, protocolTimeout: 300000, timeout: kStartMs,
      });
      return puppeteerDriver(browser, { display });
    }
    if (name === 'firefox') {
      const browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: process.env.QUILLAN_FIREFOX ?? '/usr/bin/firefox-esr',
        headless: false, env: { ...process.env, DISPLAY: display.display },
        extraPrefsFirefox: { 'webgl.force-enabled': true },
        defaultViewport: null, protocolTimeout: 300000, timeout: kStartMs,
      });
      return puppeteerDriver(browser, { display });
    }
    return await webkitDriver(display);
  } catch (e) {
    display.stop();
    throw e;
  }
}
