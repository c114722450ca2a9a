// The page's own rules (web/page.js) under node, no browser: its states and
// what the status says in each, where the focus goes, the buttons' keys,
// the loading bar's arithmetic, the pointer in the window's coordinates and
// the drawing buffer's size. What only a browser shows is in
// page.test.mjs and engines.test.mjs.
//   node --test tests/web/page_logic.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const web = new URL('../../web/', import.meta.url);
const page = createRequire(import.meta.url)(new URL('page.js', web).pathname);

const kCouldNotLoad = 'Some of the page\'s files could not load. Check the connection and reload;' +
  ' if it goes on, the page\'s server is missing files.';
const loading = {
  running: false, over: false, text: 'Loading…', kind: '', action: '', bar: true,
  shown: false, buttons: false, helpHidden: false, viewHidden: false,
};
const running = { ...loading, running: true, text: 'Running.', bar: false, shown: true, buttons: true };
const ended = (fields) => ({ ...running, running: false, over: true, buttons: false, ...fields });

const after = (events) => events.reduce((state, event) => page.next(state, event), page.loadingState());
const started = { type: 'started' };
const exited = (code) => ({ type: 'exited', code });
const aborted = { type: 'aborted', what: 'RuntimeError: unreachable' };
const [fromDisk, noWebGL, filesFailed, contextLost] =
  ['fromDisk', 'noWebGL', 'filesFailed', 'contextLost'].map((type) => ({ type }));

test('each course of events leaves the page in its state, the first end or failure said', () => {
  const couldNotLoad = { ...ended({ shown: false }), running: false, text: kCouldNotLoad, kind: 'failed',
    action: 'Reload', helpHidden: true };
  const theEnd = ended({ text: 'The run has ended.', kind: 'ended', action: 'Start again' });
  for (const [what, events, state] of [
    ['at first', [], loading],
    ['once the program runs', [started], running],
    ['after Q', [started, exited(0)], theEnd],
    ['after an exit with a status', [started, exited(3)],
      ended({ text: 'The run has ended with status 3 (the console says why).', kind: 'failed', action: 'Start again' })],
    ['after an abort while running', [started, aborted],
      ended({ text: 'The program stopped on an error: RuntimeError: unreachable', kind: 'failed',
        action: 'Start again' })],
    ['after an abort before the run', [aborted], couldNotLoad],
    ['after a file failed to load', [filesFailed], couldNotLoad],
    ['after a later error while running', [started, filesFailed], running],
    ['from disk', [fromDisk], { ...loading, over: true, bar: false, kind: 'failed', helpHidden: true,
      text: 'This page was opened from a file on disk, where browsers do not let it load its program.' +
        ' Serve its folder instead (for example with scripts/serve-web) and open the address that prints.' }],
    ['without WebGL 2', [noWebGL], { ...loading, over: true, bar: false, kind: 'failed', helpHidden: true,
      viewHidden: true, text: 'Quillan needs WebGL 2, which this browser does not offer (or has turned off).' +
        ' Try another browser, or turn on hardware acceleration in its settings.' }],
    ['after a lost context', [started, contextLost], ended({ shown: false, kind: 'failed', action: 'Restart',
      text: 'The picture\'s WebGL context was lost (the browser or the graphics driver reset it).' })],
    ['after a lost context at the end: the end said, the picture gone', [started, exited(0), contextLost],
      { ...theEnd, shown: false }],
    ['a start after a failure', [filesFailed, started], couldNotLoad],
    ['two ends', [started, exited(0), exited(1)], theEnd],
    ['a failed file from disk', [fromDisk, filesFailed], after([fromDisk])],
  ]) {
    assert.deepEqual(after(events), state, what);
  }
});

test('an event that changes nothing gives the same state back', () => {
  for (const events of [[started, filesFailed], [started, exited(0), started], [fromDisk, started]]) {
    const before = after(events.slice(0, -1));
    assert.equal(page.next(before, events[events.length - 1]), before, events.map((e) => e.type).join(', '));
  }
  assert.equal(page.next(page.loadingState(), { type: 'unheard of' }).text, 'Loading…');
});

test('the focus moves to the status\'s button only where the run ends with the focus on the help', () => {
  const run = after([started]);
  for (const [what, before, event, focusOnHelp, moves] of [
    ['Q, the focus on Stop', run, exited(0), true, true],
    ['Q, the focus elsewhere', run, exited(0), false, false],
    ['a lost context, the focus on a button', run, contextLost, true, true],
    ['a file that failed, the focus on the help', page.loadingState(), filesFailed, true, true],
    ['from disk: no button to move to', page.loadingState(), fromDisk, true, false],
    ['a second end', after([started, exited(0)]), exited(1), true, false],
    ['a later error while running', run, filesFailed, true, false],
  ]) {
    assert.equal(page.focusesAction(before, page.next(before, event), focusOnHelp), moves, what);
  }
});

test('Tab and Backspace are kept from the program, no other key', () => {
  for (const [key, kept] of [['Tab', true], ['Backspace', true], ['c', false], ['Escape', false],
    ['Enter', false], ['q', false], ['tab', false]]) {
    assert.equal(page.keptFromProgram(key), kept, key);
  }
});

test('a button gives its key only while the program runs', () => {
  const run = after([started]);
  for (const [what, state, dataKey, key] of [
    ['running, C', run, '67', 67],
    ['running, Q', run, '81', 81],
    ['loading', page.loadingState(), '67', null],
    ['ended', after([started, exited(0)]), '86', null],
    ['no key', run, '', null],
    ['not a number', run, 'C', null],
    ['not a whole number', run, '6.5', null],
    ['below zero', run, '-67', null],
  ]) {
    assert.equal(page.buttonKey(state, dataKey), key, what);
  }
  // The page's own buttons, as their markup gives them.
  const shell = readFileSync(new URL('shell.html', web), 'utf8');
  const keys = [...shell.matchAll(/data-key="([^"]*)"/g)].map((m) => page.buttonKey(run, m[1]));
  assert.deepEqual(keys, [67, 86, 81]);
  const stop = /data-key="(\d+)"[^>]*>Stop \(/.exec(shell);
  assert.equal(page.stopKey, Number(stop?.[1]), 'a lost context presses the Stop button\'s key');
  assert.equal(page.keyOnContextLost(run), 81, 'a lost context stops a running program');
  assert.equal(page.keyOnContextLost(page.loadingState()), null, 'and no program before it runs');
});

test('a file counts against its uncompressed length, else its built size, else nothing', () => {
  for (const [encoding, length, built, total] of [
    [null, '435000', 435000, 435000],
    [null, '435000', undefined, 435000],
    [null, '435000', 99, 435000],
    ['gzip', '126000', 435000, 435000],
    ['br', '100000', 435000, 435000],
    ['gzip', '126000', undefined, 0],
    [null, null, 664, 664],
    [null, '0', 664, 664],
    [null, null, undefined, 0],
    ['gzip', '1', 1, 1],
    ['gzip', '126000', 0, 0],
    [null, 'x', 'y', 0],
  ]) {
    assert.equal(page.fileTotal(encoding, length, built), total, `${encoding} ${length} ${built}`);
  }
});

test('the bar sums what is loaded, never past a file\'s total, and has no value while one is unknown', () => {
  for (const [what, files, bar] of [
    ['both under way', [{ loaded: 100, total: 1000 }, { loaded: 10, total: 50 }], { value: 110, max: 1050 }],
    ['both in', [{ loaded: 1000, total: 1000 }, { loaded: 50, total: 50 }], { value: 1050, max: 1050 }],
    ['a file longer than said', [{ loaded: 1500, total: 1000 }, { loaded: 0, total: 50 }], { value: 1000, max: 1050 }],
    ['nothing yet', [{ loaded: 0, total: 1000 }, { loaded: 0, total: 50 }], { value: 0, max: 1050 }],
    ['the data\'s size unknown', [{ loaded: 1000, total: 1000 }, { loaded: 50, total: 0 }], null],
    ['the WebAssembly\'s size unknown', [{ loaded: 10, total: 0 }, { loaded: 50, total: 50 }], null],
  ]) {
    assert.deepEqual(page.barOf(files), bar, what);
  }
});

test('the built sizes are read from the page, or none', () => {
  for (const [text, sizes] of [
    ['{"index.wasm": 55151, "index.data": 664}', { 'index.wasm': 55151, 'index.data': 664 }],
    ['{}', {}], ['', {}], ['null', {}], ['7', {}], ['{"index.wasm": ', {}],
  ]) {
    assert.deepEqual(page.builtSizes(text), sizes, text);
  }
});

test('a body\'s chunks join in their order', () => {
  for (const [chunks, bytes] of [
    [[[1, 2], [3], [4, 5, 6]], [1, 2, 3, 4, 5, 6]], [[[7]], [7]], [[], []], [[[], [8]], [8]],
  ]) {
    assert.deepEqual([...new Uint8Array(page.joined(chunks.map((c) => Uint8Array.from(c))))], bytes);
  }
});

test('the pointer is read in the window\'s 1024 x 768, unclamped, or the centre', () => {
  const box = { left: 10, top: 20, width: 512, height: 384 }; // shown at half size
  for (const [what, pointer, at, cursor] of [
    ['before the pointer is seen', null, box, { x: 512, y: 384 }],
    ['on a canvas without a size', { x: 50, y: 50 }, { ...box, width: 0 }, { x: 512, y: 384 }],
    ['on a canvas without a height', { x: 50, y: 50 }, { ...box, height: 0 }, { x: 512, y: 384 }],
    ['before the place is known', { x: 50, y: 50 }, null, { x: 512, y: 384 }],
    ['at the top-left corner', { x: 10, y: 20 }, box, { x: 0, y: 0 }],
    ['at the bottom-right corner', { x: 522, y: 404 }, box, { x: 1024, y: 768 }],
    ['half a pixel left, above', { x: 9.75, y: 0 }, box, { x: -0.5, y: -40 }],
    ['past the right', { x: 600, y: 212 }, box, { x: 1180, y: 384 }],
  ]) {
    assert.deepEqual(page.cursorInWindow(pointer, at), cursor, what);
  }
});

test('the drawing buffer is the shown size times the pixel ratio, at least 1 x 1', () => {
  for (const [box, ratio, size] of [
    [{ width: 1024, height: 768 }, 1, { width: 1024, height: 768 }],
    [{ width: 512, height: 384 }, 2, { width: 1024, height: 768 }],
    [{ width: 390.4, height: 292.8 }, 3, { width: 1171, height: 878 }],
    [{ width: 100.4, height: 0.2 }, 1, { width: 100, height: 1 }],
    [{ width: 0.4, height: 0.3 }, 1, { width: 1, height: 1 }],
    [{ width: 100.6, height: 50.5 }, 1, { width: 101, height: 51 }],
    [{ width: 0, height: 768 }, 2, null],
  ]) {
    assert.deepEqual(page.bufferSize(box, ratio), size, `${box.width} x ${box.height} at ${ratio}`);
  }
});
