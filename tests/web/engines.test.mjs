// The page's behaviour in every engine (tests/web/engines.mjs): every key,
// the cursor anywhere, the status in each of its states, the buffer at
// devicePixelRatio 2, the phone layout and its buttons by touch, and an
// accessibility check, each in every engine where it applies. Three do not
// apply to WebKit, whose classic WebDriver runs no script before the page's
// own (to take WebGL 2 away), sets no device pixel ratio and emulates no
// phone or touch; the phone and touch test does not apply to Firefox either,
// whose WebDriver BiDi emulates no touch screen.
// QUILLAN_WEB_DIR names the built page; QUILLAN_WEB_ENGINES picks engines.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { serveFolder } from './browser.mjs';
import { enginesToTest, launchEngine } from './engines.mjs';
import { decodePng, differingPixels, walkerColoredPixels } from './pixels.mjs';

const pageDir = resolve(process.env.QUILLAN_WEB_DIR ?? '../../build-web');
const kWait = 120000; // ms: generous, for a loaded machine
const axeSource = await readFile(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

const statusText = () => document.getElementById('status-text').textContent;
const isRunning = () => document.getElementById('status-text').textContent === 'Running.';
// Frames drawn, counted by the page's own animation frames' sight of the
// program's clears (a wrapper put on once the page runs, for every engine).
function countClears() {
  const gl = document.getElementById('canvas').getContext('webgl2');
  if (gl.__clears !== undefined) return;
  gl.__clears = 0;
  const clear = gl.clear;
  gl.clear = function (mask) { gl.__clears++; return clear.call(this, mask); };
}
const clears = () => document.getElementById('canvas').getContext('webgl2').__clears;

async function runningPage(engine, url, before, viewport) {
  await engine.open(url, before, viewport);
  await engine.waitFor(isRunning, kWait);
  await engine.run(countClears);
}

async function framesLater(engine, n) {
  const now = await engine.run(clears);
  await engine.waitFor((target) => document.getElementById('canvas').getContext('webgl2').__clears >= target,
    kWait, now + n);
}

const canvasBox = (engine) => engine.run(() => {
  const r = document.getElementById('canvas').getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
});

for (const name of enginesToTest()) {
  const scriptsFirst = name !== 'webkit'; // and a device pixel ratio of our choice
  const touch = name.startsWith('chromium');
  describe(`the page in ${name}`, () => {
    let server;
    let engine;

    before(async () => {
      server = await serveFolder(pageDir);
      engine = await launchEngine(name);
    });

    after(async () => {
      await engine?.close();
      await server?.close();
    });

    test('modifier, arrow, Tab and function keys: no page error, and Tab moves the focus', async () => {
      await runningPage(engine, server.url);
      for (const key of ['Shift', 'Control', 'Alt', 'ArrowLeft', 'ArrowUp', 'Enter', 'F2', 'F9', 'Backspace']) {
        await engine.press(key);
      }
      await engine.run(() => document.body.focus());
      await engine.press('Tab');
      await framesLater(engine, 2);
      const focused = await engine.run(() => document.activeElement.textContent);
      assert.equal(focused, 'Next walker (C)', 'Tab moved the focus to the first button');
      assert.equal(await engine.run(statusText), 'Running.');
      assert.deepEqual(await engine.errors(), []);
    });

    test('free look follows the cursor outside the canvas, in the window\'s coordinates', async () => {
      await runningPage(engine, server.url);
      await engine.press('v'); // first person -> free look
      let box = await canvasBox(engine);
      const y = box.bottom + 20; // below the canvas, within the viewport
      const shots = {};
      for (const [side, x] of [['left', box.left + box.width * 0.05], ['right', box.right - box.width * 0.05]]) {
        await engine.moveMouse(x, y);
        await framesLater(engine, 3);
        const cursor = await engine.run(() => Module.cursorInWindow());
        box = await canvasBox(engine); // as laid out now: a scroll bar may have come
        const want = { x: ((x - box.left) * 1024) / box.width, y: ((y - box.top) * 768) / box.height };
        assert.ok(Math.abs(cursor.x - want.x) < 1.5 && Math.abs(cursor.y - want.y) < 1.5,
          `${side}: the program reads ${JSON.stringify(cursor)}, the pointer is at ${JSON.stringify(want)}`);
        shots[side] = decodePng(await engine.canvasPng());
      }
      // Looking 65 degrees to the left and then to the right: a different
      // picture, where a view stuck at the canvas's edge would hardly move.
      const pixels = shots.left.width * shots.left.height;
      assert.ok(differingPixels(shots.left, shots.right) > pixels / 20);
      assert.deepEqual(await engine.errors(), []);
    });

    test('opened from disk, the status says to serve the page', async () => {
      // The browser's own refusals of the page's files follow (console and
      // page errors), so only the page's words are checked.
      await engine.open(pathToFileURL(join(pageDir, 'index.html')).href);
      await engine.waitFor(() => document.getElementById('status').className === 'failed', kWait);
      assert.match(await engine.run(statusText), /opened from a file on disk.*scripts\/serve-web/);
      assert.equal(await engine.run(() => document.getElementById('help').hidden), true);
    });

    test('a page file that does not load is said', async () => {
      const broken = await serveFolder(pageDir, (path) => path !== '/index.data');
      try {
        await engine.open(broken.url);
        await engine.waitFor(() => document.getElementById('status').className === 'failed', kWait);
        assert.match(await engine.run(statusText), /could not load/);
        assert.equal(await engine.run(() => document.getElementById('action').textContent), 'Reload');
      } finally {
        await broken.close();
      }
    });

    if (scriptsFirst) test('without WebGL 2 the status says so and the key hints are hidden', async () => {
      await engine.open(server.url, [() => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
        };
      }]);
      await engine.waitFor(() => document.getElementById('status').className === 'failed', kWait);
      assert.match(await engine.run(statusText), /needs WebGL 2/);
      assert.deepEqual(await engine.run(() => [document.getElementById('help').hidden,
        getComputedStyle(document.getElementById('canvas')).display]), [true, 'none']);
      assert.deepEqual(await engine.errors(), []);
    });

    test('a lost context ends the run, says so, and Restart starts again', async () => {
      await runningPage(engine, server.url);
      await engine.run(() => {
        document.getElementById('canvas').getContext('webgl2').getExtension('WEBGL_lose_context').loseContext();
      });
      await engine.waitFor(() => /context was lost/.test(document.getElementById('status-text').textContent), kWait);
      const action = await engine.run(() => {
        const a = document.getElementById('action');
        return { hidden: a.hidden, text: a.textContent };
      });
      assert.deepEqual(action, { hidden: false, text: 'Restart' });
      const clearsAtLoss = await engine.run(clears);
      await engine.run(() => new Promise((done) => setTimeout(done, 500)));
      assert.equal(await engine.run(clears), clearsAtLoss, 'no frame after the loss');
      await engine.run(() => document.getElementById('action').click());
      await engine.waitFor(isRunning, kWait);
      assert.deepEqual(await engine.errors(), []);
    });

    test('the ended run keeps its last picture, with a button to start again', async () => {
      await runningPage(engine, server.url);
      await engine.press('v');
      await engine.press('v'); // chase: the walker and its field in view
      await framesLater(engine, 3);
      await engine.press('q');
      await engine.waitFor(() => document.getElementById('status').className === 'ended', kWait);
      const end = await engine.run(() => ({
        text: document.getElementById('status-text').textContent,
        action: document.getElementById('action').textContent,
        size: [document.getElementById('canvas').width, document.getElementById('canvas').height],
        buttons: [...document.querySelectorAll('#controls button')].map((b) => b.disabled),
      }));
      assert.deepEqual(end, {
        text: 'The run has ended.', action: 'Start again', size: [1024, 768], buttons: [true, true, true],
      });
      const picture = decodePng(await engine.canvasPng());
      assert.ok(walkerColoredPixels(picture) > 200, 'the last picture is still shown');
      await engine.run(() => document.getElementById('action').click());
      await engine.waitFor(isRunning, kWait);
      assert.deepEqual(await engine.errors(), []);
    });

    if (scriptsFirst) test('the drawing buffer at devicePixelRatio 2 is twice the shown size', async () => {
      await runningPage(engine, server.url, [], { width: 1200, height: 1000, deviceScaleFactor: 2 });
      await framesLater(engine, 2);
      const box = await canvasBox(engine);
      const shown = await engine.run(() => {
        const canvas = document.getElementById('canvas');
        const gl = canvas.getContext('webgl2');
        return { ratio: devicePixelRatio, buffer: [canvas.width, canvas.height],
                 viewport: Array.from(gl.getParameter(gl.VIEWPORT)) };
      });
      assert.equal(shown.ratio, 2);
      assert.deepEqual(shown.buffer, [Math.round(box.width * 2), Math.round(box.height * 2)]);
      assert.deepEqual(shown.viewport, [0, 0, ...shown.buffer]);
      await engine.moveMouse(box.left + box.width / 2, box.top + box.height / 2);
      const cursor = await engine.run(() => Module.cursorInWindow());
      assert.ok(Math.abs(cursor.x - 512) < 1 && Math.abs(cursor.y - 384) < 1,
        `the centre reads ${JSON.stringify(cursor)}`);
      assert.deepEqual(await engine.errors(), []);
    });

    if (touch) test('on a phone: no sideways scroll, the canvas within the width, the buttons by touch', async () => {
      await runningPage(engine, server.url, [], {
        width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
      });
      const layout = await engine.run(() => {
        const r = document.getElementById('canvas').getBoundingClientRect();
        return { scrollWidth: document.documentElement.scrollWidth, width: innerWidth,
                 left: r.left, right: r.right, ratio: r.width / r.height };
      });
      assert.ok(layout.scrollWidth <= layout.width, `the page is ${layout.scrollWidth} px wide in ${layout.width}`);
      assert.ok(layout.left >= 0 && layout.right <= layout.width);
      assert.ok(Math.abs(layout.ratio - 4 / 3) < 0.01);

      // Each button presses its key in the program: the keys they pass on,
      // and Q's end of the run. (No picture here: a screenshot ends the
      // touch emulation.)
      await engine.run(() => {
        window.__pressed = [];
        // Emscripten's export puts its real function in place at its first
        // call: that lands in real here.
        let real = Module._pressKeyFromPage;
        Object.defineProperty(Module, '_pressKeyFromPage', {
          configurable: true,
          get: () => (key) => { window.__pressed.push(key); return real(key); },
          set: (f) => { real = f; },
        });
      });
      // A tap, then frames drawn after it (none after Q's).
      const tapButton = async (label, frames = 2) => {
        const r = await engine.run((l) => {
          const b = [...document.querySelectorAll('#controls button')].find((e) => e.textContent === l);
          b.scrollIntoView();
          const q = b.getBoundingClientRect();
          return { x: q.left + q.width / 2, y: q.top + q.height / 2 };
        }, label);
        await engine.page.touchscreen.tap(r.x, r.y);
        if (frames) await framesLater(engine, frames);
      };
      await tapButton('Next view (V)');
      await tapButton('Next walker (C)');
      await engine.run(() => window.scrollTo(0, 0));
      // A drag on the canvas steers as the cursor does, outside it too.
      const box = await canvasBox(engine);
      await engine.page.touchscreen.touchStart(box.left + box.width / 2, box.top + box.height / 2);
      await engine.page.touchscreen.touchMove(box.right - 1, box.bottom + 100);
      const dragged = await engine.run(() => Module.cursorInWindow());
      await engine.page.touchscreen.touchEnd();
      assert.ok(Math.abs(dragged.x - ((box.width - 1) * 1024) / box.width) < 1.5 &&
                Math.abs(dragged.y - ((box.height + 100) * 768) / box.height) < 1.5,
        `the drag reads ${JSON.stringify(dragged)}`);

      await tapButton('Stop (Q)', 0);
      await engine.waitFor(() => document.getElementById('status').className === 'ended', kWait);
      assert.deepEqual(await engine.run(() => window.__pressed), [86, 67, 81]);
      assert.deepEqual(await engine.errors(), []);
    });

    test('passes an automated accessibility check (axe-core)', async () => {
      await runningPage(engine, server.url);
      await engine.press('Tab'); // a button with its focus ring
      const result = await engine.run(async (source) => {
        (0, eval)(source);
        const r = await window.axe.run(document, {
          runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'] },
        });
        return r.violations.map((v) => ({ id: v.id, nodes: v.nodes.map((n) => n.html) }));
      }, axeSource);
      assert.deepEqual(result, []);
    });
  });
}
