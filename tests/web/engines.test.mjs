// The page's behaviour in every engine (tests/web/engines.mjs): every key,
// the cursor anywhere, the status in each of its states (with the loading
// bar gone, and a calm placeholder where no picture is), the loading bar's
// count, the focus after a Stop by the keyboard, the buffer at
// devicePixelRatio 2, the phone layouts and the buttons by touch, and an
// accessibility check, each in every engine where it applies. Some do not
// apply to WebKit, whose classic WebDriver runs no script before the page's
// own (to take WebGL 2 away, or to watch the loading), sets no device pixel
// ratio or viewport and emulates no phone or touch; the touch test does not
// apply to Firefox either, whose WebDriver BiDi emulates no touch screen,
// nor the slow link, which only Chromium's protocol emulates.
// QUILLAN_WEB_DIR names the built page; QUILLAN_WEB_ENGINES picks engines.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, stat } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { serveFolder } from './browser.mjs';
import { enginesToTest, launchEngine } from './engines.mjs';
import { backgroundPixels, decodePng, walkerColoredPixels } from './pixels.mjs';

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

// Whether the loading bar shows (its hidden attribute can be overridden).
const barShown = () => getComputedStyle(document.getElementById('progress')).display !== 'none';

// Where no picture is, the picture's box is the calm placeholder: all of
// it the clear color's gray, no black, no white, no broken image.
async function assertPlaceholder(engine, what) {
  // A layout and a picture after the change of state (the help gone, the
  // page shorter, a scroll bar gone with it), so that the box is where the
  // picture is taken.
  await engine.run(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
  const box = decodePng(await engine.elementPng('#view'));
  assert.ok(box.width > 100 && box.height > 100, `${what}: the box is ${box.width} x ${box.height}`);
  // WebKit's driver takes an element's picture some rows too high, and
  // fills them black: a black band at the top, under a quarter of the
  // picture, is left out (a black canvas is black all over).
  const black = (y) => [...Array(box.width).keys()].every((x) => box.at(x, y).every((c) => c === 0));
  let band = 0;
  while (band < box.height && black(band)) ++band;
  assert.ok(band < box.height / 4, `${what}: the top ${band} rows of the picture's box are black`);
  // And a margin of 8 pixels all round: Chromium in a window with a scroll
  // bar takes an element's picture a few pixels aside.
  const kMargin = 8;
  const rest = {
    width: box.width - 2 * kMargin, height: box.height - band - 2 * kMargin,
    at: (x, y) => box.at(x + kMargin, y + band + kMargin),
  };
  const off = rest.width * rest.height - backgroundPixels(rest);
  assert.equal(off, 0, `${what}: ${off} pixels of the picture's box are not the placeholder's gray`);
}

// The view's turn in each of the next n steps the program draws, from the
// step's first draw, the selected walker's torso (in first person and free
// look its head is not drawn): the columns of its matrix that carry no
// translation and no depth (rows x, y and w of the projection times the
// view times the torso's turn and scale). They hold still while the walker
// walks on (but for the float rounding of its place: a millionth) and move
// with the cursor (a thousandth for a pixel). Read from the matrices the
// program hands to WebGL, not from a picture, which shows whichever frame
// the browser composited last.
const turnsOfNextSteps = (engine, n) => engine.run((n) => new Promise((done) => {
  const gl = document.getElementById('canvas').getContext('webgl2');
  const { clear, uniformMatrix4fv: upload } = gl;
  const turns = [];
  let first = false;
  gl.clear = function (mask) { first = true; return clear.call(this, mask); };
  // WebGL 2's form: the matrix at an offset into the program's heap.
  gl.uniformMatrix4fv = function (location, transpose, m, offset = 0, ...rest) {
    if (first) {
      first = false;
      turns.push([0, 1, 2].flatMap((c) => [m[offset + 4 * c], m[offset + 4 * c + 1], m[offset + 4 * c + 3]]));
      if (turns.length === n) {
        gl.clear = clear;
        gl.uniformMatrix4fv = upload;
        done(turns);
      }
    }
    return upload.call(this, location, transpose, m, offset, ...rest);
  };
}), n);
const turnsApart = (a, b) => Math.max(...a.map((v, i) => Math.abs(v - b[i])));

const canvasBox = (engine) => engine.run(() => {
  const r = document.getElementById('canvas').getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
});

for (const name of enginesToTest()) {
  const scriptsFirst = name !== 'webkit'; // and a device pixel ratio of our choice
  const touch = name.startsWith('chromium');
  // Pointer positions in fractions of a pixel reach the page in Chromium
  // only: Firefox's and WebKit's drivers round them.
  const fractionalPointer = name.startsWith('chromium');
  // Firefox's driver's Enter activates no button, on any page.
  const enterActivates = name !== 'firefox';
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
      assert.equal(await engine.run(barShown), false, 'no loading bar while running');
      assert.deepEqual(await engine.errors(), []);
    });

    test('free look follows the cursor outside the canvas, in the window\'s coordinates', async () => {
      await runningPage(engine, server.url);
      await engine.press('v'); // first person -> free look
      let box = await canvasBox(engine);
      const y = box.bottom + 20; // below the canvas, within the viewport
      const turns = {};
      for (const [side, x] of [['left', box.left + box.width * 0.05], ['right', box.right - box.width * 0.05]]) {
        await engine.moveMouse(x, y);
        await framesLater(engine, 3);
        const cursor = await engine.run(() => Module.cursorInWindow());
        box = await canvasBox(engine); // as laid out now: a scroll bar may have come
        const want = { x: ((x - box.left) * 1024) / box.width, y: ((y - box.top) * 768) / box.height };
        assert.ok(Math.abs(cursor.x - want.x) < 1.5 && Math.abs(cursor.y - want.y) < 1.5,
          `${side}: the program reads ${JSON.stringify(cursor)}, the pointer is at ${JSON.stringify(want)}`);
        [turns[side]] = await turnsOfNextSteps(engine, 1);
      }
      // Looking 65 degrees to the left and then to the right, where a view
      // stuck at the canvas's edge would not turn at all.
      const apart = turnsApart(turns.left, turns.right);
      assert.ok(apart > 0.1, `the view turns by ${apart} from the left to the right`);
      assert.deepEqual(await engine.errors(), []);
    });

    if (fractionalPointer) test('free look floors the cursor: half a pixel left of the canvas looks as -1 does', async () => {
      await runningPage(engine, server.url);
      await engine.press('v'); // first person -> free look
      const box = await canvasBox(engine);
      const y = box.top + box.height / 3;
      const turnAt = async (windowX) => {
        await engine.moveMouse(box.left + (windowX * box.width) / 1024, y);
        await framesLater(engine, 3);
        const cursor = await engine.run(() => Module.cursorInWindow());
        assert.ok(Math.abs(cursor.x - windowX) < 1e-6, `the page reads ${cursor.x} for ${windowX}`);
        const turns = await turnsOfNextSteps(engine, 2);
        assert.ok(turnsApart(turns[0], turns[1]) < kStill, `at ${windowX}, the view holds still between frames`);
        return turns[1];
      };
      const kStill = 1e-5;
      const atMinusHalf = await turnAt(-0.5);
      const atMinusOne = await turnAt(-1);
      const atZero = await turnAt(0);
      assert.ok(turnsApart(atZero, atMinusOne) > 10 * kStill, `a pixel turns the view: ${turnsApart(atZero, atMinusOne)}`);
      assert.ok(turnsApart(atMinusHalf, atMinusOne) < kStill,
        `-0.5 is floored to -1, not truncated to 0: ${turnsApart(atMinusHalf, atMinusOne)} from -1's view`);
      assert.deepEqual(await engine.errors(), []);
    });

    test('opened from disk, the status says to serve the page, which fetches nothing', async () => {
      // The browser would refuse the program's files one by one (console
      // and page errors): the page asks for none of them.
      const page = pathToFileURL(join(pageDir, 'index.html')).href;
      await engine.open(page);
      await engine.waitFor(() => document.getElementById('status').className === 'failed', kWait);
      assert.match(await engine.run(statusText), /opened from a file on disk.*scripts\/serve-web/);
      assert.equal(await engine.run(() => document.getElementById('help').hidden), true);
      assert.equal(await engine.run(barShown), false, 'no loading bar under the message');
      await assertPlaceholder(engine, 'from disk');
      if (engine.requests) {
        // Not the program's files, nor the icon.
        const asked = (await engine.requests()).filter((u) => u !== page && !u.startsWith('data:'));
        assert.deepEqual(asked, [], 'nothing but the page is asked for');
      }
      assert.deepEqual(await engine.errors(), []);
    });

    test('a page file that does not load is said, beside the placeholder', async () => {
      // The data file, the program's script (whose load error only a
      // listener in the capture phase hears) and its WebAssembly.
      for (const missing of ['/index.data', '/index.js', '/index.wasm']) {
        const broken = await serveFolder(pageDir, (path) => path !== missing);
        try {
          await engine.open(broken.url);
          await engine.waitFor(() => document.getElementById('status').className === 'failed', kWait);
          assert.match(await engine.run(statusText), /could not load/, missing);
          assert.deepEqual(await engine.run(() => [document.getElementById('action').textContent,
            document.getElementById('help').hidden]), ['Reload', true], missing);
          assert.equal(await engine.run(barShown), false, `${missing}: the loading bar is gone`);
          await assertPlaceholder(engine, `without ${missing}`);
          // The page's message, and no uncaught error beside it.
          assert.deepEqual(await engine.errors(), [], missing);
        } finally {
          await broken.close();
        }
      }
    });

    // The bar against the files' sizes as built (the page's file-sizes),
    // sent as they are, gzipped, or in brotli (which Chromium takes from
    // 127.0.0.1); and gzipped to a page without the sizes, where the packed
    // length says nothing of the bytes unpacked.
    const withoutSizes = (file, body) => (file.endsWith('index.html')
      ? Buffer.from(String(body).replace(/(id="file-sizes">)[^<]*/, '$1{}')) : body);
    for (const { how, encoding, sizes } of [
      { how: 'sent as they are', encoding: null, sizes: true },
      { how: 'sent gzipped', encoding: 'gzip', sizes: true },
      ...(name.startsWith('chromium') ? [{ how: 'sent in brotli', encoding: 'br', sizes: true }] : []),
      { how: 'sent gzipped without the built sizes', encoding: 'gzip', sizes: false },
    ]) test(`the loading bar, ${how}, counts the unpacked bytes or shows no value, never a wrong one`, async () => {
      const wasmBytes = (await stat(join(pageDir, 'index.wasm'))).size;
      const dataBytes = (await stat(join(pageDir, 'index.data'))).size;
      const total = wasmBytes + dataBytes;
      const built = /id="file-sizes">([^<]*)</.exec(await readFile(join(pageDir, 'index.html'), 'utf8'));
      assert.deepEqual(JSON.parse(built?.[1] ?? 'null'), { 'index.wasm': wasmBytes, 'index.data': dataBytes },
        'the page holds the built files\' sizes');
      // Every change of the bar until the program runs, and whether the
      // picture was hidden meanwhile, where a script can watch it.
      const watch = () => {
        window.__bar = [];
        const look = () => {
          const bar = document.getElementById('progress');
          const canvas = document.getElementById('canvas');
          if (bar && canvas) {
            window.__bar.push({ value: bar.hasAttribute('value') ? bar.value : null, max: bar.max,
              canvas: getComputedStyle(canvas).visibility,
              running: document.getElementById('status-text').textContent === 'Running.' });
          }
          if (!window.__bar.length || !window.__bar[window.__bar.length - 1].running) requestAnimationFrame(look);
        };
        look();
      };
      const served = await serveFolder(pageDir, () => true, {}, { encoding, rewrite: sizes ? undefined : withoutSizes });
      // Chromium's protocol can slow the link, so that the bar moves
      // (60 KB a second: a few seconds for the WebAssembly).
      const slow = name.startsWith('chromium');
      try {
        if (slow) {
          await engine.page.emulateNetworkConditions({ download: 60 * 1024, upload: 60 * 1024, latency: 0 });
        }
        await runningPage(engine, served.url, [watch]);
      } finally {
        if (slow) await engine.page.emulateNetworkConditions(null);
        await served.close();
      }
      const bar = await engine.run(() => {
        const b = document.getElementById('progress');
        return { value: b.hasAttribute('value') ? b.value : null, max: b.max };
      });
      if (sizes) {
        assert.deepEqual(bar, { value: total, max: total }, 'the bar counts the WebAssembly and the data, full at the end');
      } else {
        assert.equal(bar.value, null, 'no value without the sizes');
      }
      if (engine.preload) {
        const seen = await engine.run(() => window.__bar);
        const loading = seen.filter((b) => !b.running);
        assert.ok(loading.length > 0, 'the bar was seen while loading');
        assert.deepEqual([...new Set(loading.map((b) => b.canvas))], ['hidden'],
          'the placeholder, not the bare canvas, while loading');
        const values = loading.filter((b) => b.value !== null);
        if (!sizes) assert.deepEqual(values, [], 'no value without the sizes');
        for (const [i, b] of values.entries()) {
          assert.ok(b.max === total && b.value >= 0 && b.value <= total && (i === 0 || b.value >= values[i - 1].value),
            `the bar read ${b.value} of ${b.max} after ${values[i - 1]?.value}, in ${total}`);
        }
        if (slow && sizes) {
          assert.ok(values.some((b) => b.value > dataBytes && b.value < total / 2),
            `the bar went part of the way: ${JSON.stringify(loading.map((b) => b.value))}`);
        }
      }
      assert.deepEqual(await engine.errors(), []);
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
      assert.equal(await engine.run(barShown), false, 'no loading bar under the message');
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
      await assertPlaceholder(engine, 'after the loss');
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
        // The buffer keeps the shown size (not the 1 x 1 that would wipe it).
        size: [document.getElementById('canvas').width, document.getElementById('canvas').height],
        shown: ((r) => [Math.round(r.width * devicePixelRatio), Math.round(r.height * devicePixelRatio)])(
          document.getElementById('canvas').getBoundingClientRect()),
        buttons: [...document.querySelectorAll('#controls button')].map((b) => b.disabled),
      }));
      assert.ok(end.shown[0] > 500, `the picture is ${end.shown.join(' x ')}`);
      assert.deepEqual(end, {
        text: 'The run has ended.', action: 'Start again', size: end.shown, shown: end.shown, buttons: [true, true, true],
      });
      assert.equal(await engine.run(barShown), false, 'no loading bar at the end');
      const picture = decodePng(await engine.canvasPng());
      assert.ok(walkerColoredPixels(picture) > 200, 'the last picture is still shown');
      await engine.run(() => document.getElementById('action').click());
      await engine.waitFor(isRunning, kWait);
      assert.deepEqual(await engine.errors(), []);
    });

    test('Stop by the keyboard ends the run and moves the focus to Start again', async () => {
      await runningPage(engine, server.url);
      await engine.run(() => document.body.focus());
      // One Tab for each element the keyboard reaches before Stop, in the
      // order Tab takes (a positive tabindex first, then the page's order),
      // and one for Stop.
      const tabs = await engine.run(() => {
        const order = (e) => (e.tabIndex > 0 ? e.tabIndex : Number.MAX_SAFE_INTEGER);
        const reached = [...document.querySelectorAll('a[href], button, input, select, textarea, [tabindex]')]
          .filter((e) => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0)
          .sort((a, b) => order(a) - order(b));
        return reached.findIndex((e) => e.textContent === 'Stop (Q)') + 1;
      });
      assert.ok(tabs > 0, 'Stop is reached by the keyboard');
      for (let i = 0; i < tabs; ++i) await engine.press('Tab');
      assert.equal(await engine.run(() => document.activeElement.textContent), 'Stop (Q)');
      if (enterActivates) {
        await engine.press('Enter');
      } else {
        await engine.run(() => document.activeElement.click()); // as Enter would
      }
      await engine.waitFor(() => document.getElementById('status').className === 'ended', kWait);
      assert.equal(await engine.run(() => document.activeElement.textContent), 'Start again');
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
      // A quick drag on the canvas steers as the cursor does, outside it
      // too; its release would start a fling that eats the next tap, unless
      // the page stops it. So Stop is tapped right after.
      const box = await canvasBox(engine);
      const from = { x: box.left + box.width / 2, y: box.top + box.height / 2 };
      const to = { x: box.right - 1, y: box.bottom + 100 };
      await engine.page.touchscreen.touchStart(from.x, from.y);
      for (let i = 1; i <= 8; ++i) {
        await engine.page.touchscreen.touchMove(from.x + ((to.x - from.x) * i) / 8,
          from.y + ((to.y - from.y) * i) / 8);
      }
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

    // Laptops' windows and a phone held sideways: the title, the picture,
    // the status and the buttons all in sight, unscrolled, and nothing
    // below or beside them; the picture 4:3, as tall as the window leaves
    // it (at most the program's 768), drawn at the screen's resolution. On
    // the phone the keys' help is folded away, and opens in reach.
    const phone = touch ? { deviceScaleFactor: 3, isMobile: true, hasTouch: true } : { deviceScaleFactor: 3 };
    if (scriptsFirst) for (const screen of [
      { width: 1280, height: 800, deviceScaleFactor: 2 },
      { width: 1366, height: 768, deviceScaleFactor: 1 },
      { width: 1280, height: 720, deviceScaleFactor: 1 },
      { width: 844, height: 390, ...phone },
    ]) test(`at ${screen.width} x ${screen.height} the page fits the screen, unscrolled`, async (t) => {
      await runningPage(engine, server.url, [], screen);
      await framesLater(engine, 2);
      const layout = await engine.run(() => {
        const box = (e) => {
          const r = e.getBoundingClientRect();
          return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
        };
        const canvas = document.getElementById('canvas');
        // Shown: not hidden, nor in the folded help.
        const shown = (selector) => [...document.querySelectorAll(selector)]
          .filter((e) => (e.checkVisibility ? e.checkVisibility() : e.getClientRects().length > 0));
        const named = { title: 'h1', status: '#status-text', buttons: '#controls button',
                        help: '#keys summary', 'help text': '#keys p', 'key table': '#keys table' };
        return {
          width: innerWidth, height: innerHeight, scroll: [scrollX, scrollY],
          document: [document.documentElement.scrollWidth, document.documentElement.scrollHeight],
          canvas: box(canvas), buffer: [canvas.width, canvas.height], ratio: devicePixelRatio,
          controls: Object.fromEntries(Object.entries(named).flatMap(([name, selector]) => shown(selector)
            .map((e, i, all) => [all.length > 1 ? e.textContent : name, box(e)]))),
          keysOpen: document.getElementById('keys').open,
          // The help's words for this screen, folded or not.
          words: [...document.querySelectorAll('#keys p span')]
            .filter((e) => getComputedStyle(e).display !== 'none').map((e) => e.textContent),
        };
      });
      const round = (b) => [b.left, b.top, b.right, b.bottom].map((v) => Math.round(v)).join(',');
      t.diagnostic(`canvas ${round(layout.canvas)}, buffer ${layout.buffer.join(' x ')} at ${layout.ratio}; ` +
        Object.entries(layout.controls).map(([k, b]) => `${k}: ${round(b)}`).join('; ') +
        `; document ${layout.document.join(' x ')}`);
      const within = (b) => b.left >= 0 && b.top >= 0 && b.right <= layout.width && b.bottom <= layout.height;
      assert.deepEqual(layout.scroll, [0, 0]);
      assert.ok(layout.document[0] <= layout.width && layout.document[1] <= layout.height,
        `the document is ${layout.document.join(' x ')} in ${layout.width} x ${layout.height}`);
      assert.equal(layout.ratio, screen.deviceScaleFactor);
      assert.ok(within(layout.canvas), `the canvas at ${JSON.stringify(layout.canvas)} in ${layout.width} x ${layout.height}`);
      const { canvas } = layout;
      const [w, h] = [canvas.right - canvas.left, canvas.bottom - canvas.top];
      assert.ok(Math.abs(w / h - 4 / 3) < 0.01, `the canvas is ${w} x ${h}`);
      assert.ok(h >= Math.min(768, layout.height * 0.85), `the picture is ${h} tall in ${layout.height}`);
      assert.deepEqual(layout.buffer, [Math.round(w * layout.ratio), Math.round(h * layout.ratio)]);
      for (const control of ['title', 'status', 'Next walker (C)', 'Next view (V)', 'Stop (Q)', 'help']) {
        assert.ok(layout.controls[control] && within(layout.controls[control]),
          `${control} at ${JSON.stringify(layout.controls[control])} in ${layout.width} x ${layout.height}`);
      }
      const short = screen.height <= 600;
      assert.equal(layout.keysOpen, !short, 'the keys\' help is folded away on a short screen only');
      if (touch && screen.hasTouch) {
        assert.deepEqual(layout.words, ['Tap the buttons; a keyboard\'s keys, if one is attached, do the same.']);
      } else {
        assert.deepEqual(layout.words, ['The keys work anywhere on the page; the buttons do the same.']);
      }
      if (short) {
        // Opened, the help is all there, below, in a scroll's reach.
        const opened = await engine.run(() => {
          document.getElementById('keys').open = true;
          const table = document.querySelector('#keys table').getBoundingClientRect();
          return { bottom: table.bottom + scrollY, rows: table.height, document: document.documentElement.scrollHeight };
        });
        assert.ok(opened.rows > 40 && opened.bottom <= opened.document, `the opened help: ${JSON.stringify(opened)}`);
      }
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
