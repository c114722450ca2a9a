// The web page in Debian's headless Chromium on SwiftShader's WebGL 2: the
// real program, its console lines, its GL state and draws, its pictures in
// every camera mode, its keys and its end. QUILLAN_WEB_DIR names the built
// page (scripts/build-web's folder). SwiftShader draws slowly: everything
// here waits for frames and states, never for a rate.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';

import { launchChromium, recordWebGL, serveFolder, waitInPage } from './browser.mjs';
import {
  backgroundPixels, decodePng, differingPixels, markersAboveFigures, strayGrayPixels,
  walkerColoredPixels,
} from './pixels.mjs';

const pageDir = resolve(process.env.QUILLAN_WEB_DIR ?? '../../build-web');
const picturesDir = process.env.QUILLAN_WEB_PICTURES; // kept for a look when set
const kWait = 120000; // ms: generous, for a loaded machine

const kLoaderLines = [
  'Compiling shader : Shaders/VertexShader.vertexshader',
  'Compiling shader : Shaders/FragmentShader.fragmentshader',
  'Linking program',
];

// A WebGL error on the console: WebGL's own warnings ("WebGL: INVALID_...")
// and GL errors passed up by the driver. Chromium's performance notes
// ("GPU stall due to ReadPixels") are no error.
const isWebGLError = (text) =>
  /WebGL: |GL_INVALID|GL ERROR|CONTEXT_LOST|context lost/i.test(text) &&
  !/GL Driver Message \(OpenGL, Performance/.test(text);

// A page of its own in a browser of its own, recording the console, page
// errors, requests and (before any of the page's scripts) WebGL.
async function openPage(server, browser, beforeScripts = []) {
  const page = await browser.newPage();
  const seen = { console: [], pageErrors: [], requests: [] };
  page.on('console', (m) => seen.console.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => seen.pageErrors.push(String(e)));
  page.on('request', (r) => seen.requests.push(r.url()));
  page.on('response', (r) => { if (r.status() >= 400) seen.pageErrors.push(`${r.status()} for ${r.url()}`); });
  page.on('requestfailed', (r) => seen.pageErrors.push(`request failed: ${r.url()}`));
  await page.evaluateOnNewDocument(recordWebGL);
  for (const script of beforeScripts) await page.evaluateOnNewDocument(script);
  await page.goto(server.url, { waitUntil: 'load', timeout: kWait });
  return { page, seen };
}

// The program seeds its walkers from the calendar time. A clock that starts
// at one fixed moment gives every run the same field, so the pictures'
// checks never meet a chance arrangement (a marker lost behind a figure);
// the frames are still waited for, not timed.
function clockFromAFixedMoment() {
  const realNow = Date.now;
  const offset = Date.UTC(2026, 11, 22, 8, 0, 0) - realNow();
  Date.now = () => realNow() + offset;
}

const frames = (page) => page.evaluate(() => window.__quillan.frames);

// Waits until the program has drawn n more frames than now.
async function framesLater(page, n) {
  const now = await frames(page);
  await waitInPage(page, (target) => window.__quillan.frames >= target, kWait, now + n);
}

describe('the page in headless Chromium', () => {
  let server;
  let browser;
  let page;
  let seen;
  const pictures = {};
  let stateBeforeQ;
  let framesAtEnd;
  let framesAfterEnd;
  let statusAtEnd;
  let cursorWhileMoving;

  before(async () => {
    server = await serveFolder(pageDir);
    browser = await launchChromium();
    ({ page, seen } = await openPage(server, browser, [clockFromAFixedMoment]));
    if (picturesDir) await mkdir(picturesDir, { recursive: true });

    // The first new walker comes in frame 100; as many frames again for the
    // walkers to spread out, about as far as the desktop's pictures are
    // taken (scripts/screenshots: 4 s at 80 frames a second).
    await waitInPage(page, () => window.__quillan.frames >= 320, kWait);
    const canvas = await page.$('canvas');
    const box = await canvas.boundingBox(); // the keys reach the program without a click
    const shot = async (name) => {
      await framesLater(page, 3); // a frame drawn after the last key, at least
      const png = Buffer.from(await canvas.screenshot({ type: 'png' }));
      if (picturesDir) await writeFile(join(picturesDir, `${name}.png`), png);
      pictures[name] = decodePng(png);
    };
    const key = async (k) => {
      await page.keyboard.press(k);
      await framesLater(page, 2);
    };
    await shot('first-person');
    // Below and right of the centre: free look turns down onto the walker's
    // own body.
    await page.mouse.move(box.x + 640, box.y + 740);
    await key('v');
    await shot('free-look');
    await key('v');
    await shot('chase');
    await key('v');
    await shot('overview');
    await framesLater(page, 40);
    await shot('overview-later');
    await key('c');
    await shot('next-walker');

    // The pointer held still while the canvas moves under it: a new layout
    // above it, then a scroll; the program's cursor follows the canvas.
    cursorWhileMoving = await page.evaluate(async () => {
      const read = () => window.Module.cursorInWindow();
      const top = () => document.getElementById('canvas').getBoundingClientRect().top;
      const box = document.getElementById('canvas').getBoundingClientRect();
      const before = read();
      const above = document.createElement('div');
      above.style.height = '50px';
      document.body.prepend(above);
      await new Promise((r) => requestAnimationFrame(r));
      const shifted = read();
      const shiftedTop = top();
      const below = document.createElement('div');
      below.style.height = '3000px';
      document.body.append(below);
      await new Promise((r) => requestAnimationFrame(r));
      read(); // the canvas's place after the longer page, before the scroll
      window.scrollBy(0, 30);
      await new Promise((r) => requestAnimationFrame(r));
      const scrolled = read();
      const scrolledTop = top();
      window.scrollTo(0, 0);
      above.remove();
      below.remove();
      await new Promise((r) => requestAnimationFrame(r));
      return {
        before, shifted, scrolled, after: read(), scale: 768 / box.height,
        shift: shiftedTop - box.top, scroll: scrolledTop - shiftedTop,
      };
    });

    stateBeforeQ = await page.evaluate(() => {
      const gl = window.__quillan.contexts[0]?.context;
      return {
        contexts: window.__quillan.contexts.map((c) => c.kind),
        isWebGL2: gl instanceof WebGL2RenderingContext,
        programUsesIt: window.Module?.ctx === gl,
        blend: gl.getParameter(gl.BLEND),
        blendFunc: [gl.BLEND_SRC_RGB, gl.BLEND_DST_RGB, gl.BLEND_SRC_ALPHA, gl.BLEND_DST_ALPHA]
          .map((p) => gl.getParameter(p)),
        wantedBlendFunc: [gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA],
        depthTest: gl.getParameter(gl.DEPTH_TEST),
        depthFunc: gl.getParameter(gl.DEPTH_FUNC),
        less: gl.LESS,
        clearColor: Array.from(gl.getParameter(gl.COLOR_CLEAR_VALUE)),
        error: gl.getError(),
        draws: window.__quillan.draws,
        badDraws: window.__quillan.badDraws,
        drawsPerFrame: window.__quillan.drawsPerFrame,
        frames: window.__quillan.frames,
        status: document.getElementById('status-text').textContent,
      };
    });

    await page.keyboard.press('q');
    await waitInPage(page, () => /run has ended/.test(document.getElementById('status-text').textContent),
      kWait);
    statusAtEnd = await page.$eval('#status', (e) => ({
      text: e.querySelector('#status-text').textContent, kind: e.className,
    }));
    framesAtEnd = await frames(page);
    await new Promise((done) => setTimeout(done, 1500));
    framesAfterEnd = await frames(page);
  });

  after(async () => {
    await browser?.close();
    await server?.close();
  });

  test("prints the loader's three lines first, and no log", () => {
    const logs = seen.console.filter((m) => m.type === 'log').map((m) => m.text);
    assert.deepEqual(logs.slice(0, 3), kLoaderLines);
    // An empty log, reported by WebGL as one byte long, prints no line.
    assert.deepEqual(logs.filter((t) => !kLoaderLines.includes(t)), []);
  });

  test('draws on a WebGL 2 context with the desktop\'s blending and depth test', () => {
    assert.deepEqual(stateBeforeQ.contexts, ['webgl2']);
    assert.ok(stateBeforeQ.isWebGL2);
    assert.ok(stateBeforeQ.programUsesIt, 'the program draws on the page\'s context');
    assert.equal(stateBeforeQ.blend, true);
    assert.deepEqual(stateBeforeQ.blendFunc, stateBeforeQ.wantedBlendFunc);
    assert.equal(stateBeforeQ.depthTest, true);
    assert.equal(stateBeforeQ.depthFunc, stateBeforeQ.less);
    assert.deepEqual(stateBeforeQ.clearColor.map((c) => Math.round(c * 1000) / 1000), [0.2, 0.2, 0.2, 0]);
    assert.equal(stateBeforeQ.status, 'Running.');
  });

  test('every draw is a 722-vertex line strip, 13 a frame for the first walker alone', () => {
    assert.deepEqual(stateBeforeQ.badDraws, []);
    // Until the first new walker, drawn in frame 101, the selected walker is
    // alone, seen from its own head: its 15 parts but the head and marker.
    assert.deepEqual(stateBeforeQ.drawsPerFrame.slice(0, 100), Array(100).fill(13));
    assert.ok(stateBeforeQ.drawsPerFrame[100] > 13, 'more walkers from frame 101');
    assert.ok(stateBeforeQ.draws > 13 * stateBeforeQ.frames);
  });

  test('every picture is the whole canvas on the clear color', () => {
    for (const [name, p] of Object.entries(pictures)) {
      assert.equal(p.width, 1024, name);
      assert.equal(p.height, 768, name);
      assert.ok(backgroundPixels(p) > (p.width * p.height) / 2, `${name}: mostly the clear color`);
      const stray = strayGrayPixels(p);
      assert.ok(stray < 50, `${name}: ${stray} gray pixels that are not the clear color`);
    }
  });

  test("the walkers' colors show blended over the gray", () => {
    for (const name of ['chase', 'overview', 'overview-later', 'next-walker', 'free-look']) {
      const n = walkerColoredPixels(pictures[name]);
      assert.ok(n > 200, `${name}: ${n} walker-colored pixels`);
    }
  });

  test('the overview shows the marker above a figure, and C moves it', () => {
    const before = markersAboveFigures(pictures['overview']);
    const after = markersAboveFigures(pictures['next-walker']);
    assert.ok(before.length > 0, 'a marker in the overview');
    assert.ok(after.length > 0, 'a marker after C');
    const moved = after[0];
    for (const b of before) {
      assert.ok(Math.abs(b.x0 - moved.x0) > 3 || Math.abs(b.y0 - moved.y0) > 3,
        `a marker at ${b.x0}, ${b.y0} both before and after C`);
    }
  });

  test('V changes the picture, and the walkers move', () => {
    const pixels = 1024 * 768;
    assert.ok(differingPixels(pictures['first-person'], pictures['overview']) > pixels / 1000);
    assert.ok(differingPixels(pictures['first-person'], pictures['free-look']) > pixels / 100);
    assert.ok(differingPixels(pictures['overview'], pictures['overview-later']) > 100);
  });

  test('the cursor follows the canvas when it moves under a still pointer', () => {
    const { before, shifted, scrolled, scale, after, shift, scroll } = cursorWhileMoving;
    const near = (a, b) => Math.abs(a - b) < 0.01;
    assert.ok(shift > 0 && scroll < 0, `the canvas moved ${shift} px, then ${scroll} px`);
    assert.ok(near(shifted.y, before.y - shift * scale), `${before.y} -> ${shifted.y} after ${shift} px`);
    assert.ok(near(scrolled.y, shifted.y - scroll * scale), `${shifted.y} -> ${scrolled.y} after ${scroll} px`);
    assert.ok(near(after.y, before.y) && near(after.x, before.x) && near(shifted.x, before.x));
  });

  test('Q ends the loop, and the page says the run has ended', () => {
    assert.deepEqual(statusAtEnd, {
      text: 'The run has ended.', kind: 'ended',
    });
    assert.equal(framesAfterEnd, framesAtEnd, 'no frame after the end');
  });

  test('no WebGL error, no page error, nothing from another host', () => {
    assert.equal(stateBeforeQ.error, 0, 'glGetError after the pictures');
    assert.deepEqual(seen.console.filter((m) => isWebGLError(m.text)), []);
    assert.deepEqual(seen.console.filter((m) => m.type === 'error'), []);
    assert.deepEqual(seen.pageErrors, []);
    assert.ok(seen.requests.length >= 4);
    assert.deepEqual(seen.requests.filter((u) => !u.startsWith(server.url)), []);
  });
});

describe('frames over their budget', () => {
  test('still hand control to the browser, which shows them', async () => {
    let server;
    let browser;
    try {
      server = await serveFolder(pageDir);
      browser = await launchChromium();
      // Frames 1 to 40 take 20 ms of the page's thread at their start, more
      // than the 12.5 ms budget, so the program sleeps for none of them.
      // Only if each still yields does the browser get its turns between
      // them: it runs its animation frames, counted here at every frame.
      const { page, seen } = await openPage(server, browser, [
        () => {
          const turns = { animationFrames: 0, atFrame: [] };
          window.__turns = turns;
          const tick = () => { turns.animationFrames++; requestAnimationFrame(tick); };
          requestAnimationFrame(tick);
          const proto = WebGL2RenderingContext.prototype;
          const clear = proto.clear;
          proto.clear = function (mask) {
            const frame = window.__quillan.frames; // this frame's number, less one
            turns.atFrame.push(turns.animationFrames);
            if (frame < 40) {
              const until = performance.now() + 20;
              while (performance.now() < until) { /* a slow frame */ }
            }
            return clear.call(this, mask);
          };
        },
      ]);
      await waitInPage(page, () => window.__quillan.frames > 45, kWait);
      const turns = await page.evaluate(() => window.__turns);
      // Between the starts of frames 2 and 40, all over budget.
      const shown = turns.atFrame[39] - turns.atFrame[1];
      assert.ok(shown >= 10, `${shown} animation frames of the browser during 38 slow frames`);
      assert.deepEqual(seen.pageErrors, []);
    } finally {
      await browser?.close();
      await server?.close();
    }
  });
});

describe('the page without WebGL 2', () => {
  test('says so in plain words instead of showing a blank canvas, and does not start', async () => {
    let server;
    let browser;
    try {
      server = await serveFolder(pageDir);
      browser = await launchChromium();
      const { page, seen } = await openPage(server, browser, [
        () => {
          const getContext = HTMLCanvasElement.prototype.getContext;
          HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
            return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
          };
        },
      ]);
      // Once the page's files are all in, main would have started.
      await page.waitForNetworkIdle({ idleTime: 1000, timeout: kWait });
      const shown = await page.evaluate(() => ({
        status: document.getElementById('status-text').textContent,
        canvasShown: getComputedStyle(document.getElementById('canvas')).display !== 'none',
        frames: window.__quillan.frames,
      }));
      assert.match(shown.status, /needs WebGL 2/);
      assert.equal(shown.canvasShown, false);
      assert.equal(shown.frames, 0);
      assert.deepEqual(seen.console.filter((m) => m.text.startsWith('Compiling shader')), []);
      assert.deepEqual(seen.pageErrors, []);
    } finally {
      await browser?.close();
      await server?.close();
    }
  });
});
