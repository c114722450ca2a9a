// A peer for the web page's frame cost: a hand-written WebGL 2 page that
// draws exactly the page's picture. The page's own run is recorded (every
// draw of a window of its steps: the strip and color buffers it draws from
// and its matrix, and the buffers' contents, the shaders, the render state
// and the context's attributes), and the peer replays it in the same engine:
// the same 722-vertex strips with the same matrices, the same multisampling,
// depth test and blending, one draw call a shape (a vertex array a pair of
// buffers, the matrix, the draw), paced by the same rule as the page's steps
// (12.5 ms apart, at most three a refresh). A second form of the peer makes
// the page's own calls for each shape instead (each attribute enabled, its
// buffer bound and pointed at, the matrix, the draw, the attributes
// disabled), so that what the calls cost and what the WebAssembly and its
// glue add are told apart. All are timed the same way: the
// page's thread from a step's clear to its hand-back (the next step's clear,
// or the request for the next refresh), and the steps a second.
// Used by bench/page_bench.mjs.

import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { serveFolder } from '../tests/web/browser.mjs';

// A page served with these is isolated from other origins, and its clock
// ticks in microseconds (5 µs in Chromium, 20 µs in Firefox) rather than
// in the 0.1 to 1 ms it gives otherwise: fine enough to time each step.
export const kIsolated = {
  'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp',
};

// Runs in the page: the next n steps with their drawing calls made empty
// functions, so that they take no longer than the pacing's 12.5 ms even in
// a slow engine (the field is the same: it moves by steps alone); then the
// calls are the browser's again, and then(...args) runs, from its source
// (the driver passes functions as their text), at that step's end.
export function fastForward(n, then, ...args) {
  const gl = document.getElementById('canvas').getContext('webgl2');
  const drawing = ['viewport', 'enableVertexAttribArray', 'vertexAttribPointer', 'uniformMatrix4fv',
    'drawArrays', 'disableVertexAttribArray'];
  for (const name of drawing) gl[name] = () => {};
  let steps = 0;
  gl.clear = () => {
    if (++steps < n) return;
    for (const name of [...drawing, 'clear']) delete gl[name];
    (0, eval)(`(${then})`)(...args);
  };
}

// Runs in the page: every WebGL call an empty function from now on (the
// picture stands still), but for the questions asked of the context.
export function emptyWebGL() {
  const gl = document.getElementById('canvas').getContext('webgl2');
  const proto = WebGL2RenderingContext.prototype;
  for (const name of Object.getOwnPropertyNames(proto)) {
    const d = Object.getOwnPropertyDescriptor(proto, name);
    if (typeof d.value === 'function' && !/^(get|is|create|check)/.test(name)) gl[name] = () => {};
  }
}

// Runs in the page: times every step and the page's requests for a refresh,
// and records the draws of the `steps` steps after the next `skip`. Without
// `draws`, only the times: the recording's own cost is left out of them.
export function recordSteps(steps, skip = 0, draws = true) {
  const gl = document.getElementById('canvas').getContext('webgl2');
  // Each draw names its attributes' set by its index in attribSets, which
  // keeps the recording of a full field small enough for every driver.
  const record = { events: [], frames: [], attribSets: [], done: false };
  const sets = new Map();
  const setIndex = (set) => {
    const key = JSON.stringify(set);
    if (!sets.has(key)) {
      sets.set(key, record.attribSets.length);
      record.attribSets.push(set.map((x) => ({ ...x })));
    }
    return sets.get(key);
  };
  window.__peerRecord = record;
  const buffers = new Map(); // WebGLBuffer -> its index in record.buffers
  const bufferIndex = (b) => {
    if (!buffers.has(b)) buffers.set(b, buffers.size);
    return buffers.get(b);
  };
  let bound = null;
  const attribs = [];
  let matrix = null;
  let frame = null;
  const wrap = (name, f) => {
    if (!draws && name !== 'clear') return;
    const real = gl[name];
    gl[name] = function (...args) { f(...args); return real.apply(this, args); };
  };
  wrap('bindBuffer', (target, buffer) => { if (target === gl.ARRAY_BUFFER) bound = buffer; });
  wrap('vertexAttribPointer', (index, size, type, normalized, stride, offset) => {
    attribs[index] = { buffer: bufferIndex(bound), size, type, normalized, stride, offset };
  });
  wrap('uniformMatrix4fv', (location, transpose, m, offset = 0) => {
    matrix = Array.from(m.subarray(offset, offset + 16));
  });
  wrap('drawArrays', (mode, first, count) => {
    if (frame) frame.draws.push({ mode, first, count, attribs: setIndex(attribs), matrix });
  });
  let skipped = 0;
  wrap('clear', () => {
    if (record.done || skipped++ < skip) return;
    if (record.frames.length === steps) {
      record.done = true;
      return;
    }
    frame = { draws: [] };
    record.frames.push(frame);
    record.events.push(['step', performance.now()]);
  });
  const request = window.requestAnimationFrame;
  window.requestAnimationFrame = function (callback) {
    if (frame && !record.done) record.events.push(['refresh', performance.now()]);
    return request.call(window, callback);
  };
  // What the peer needs besides the draws, read once the steps are in.
  record.collect = () => {
    const program = gl.getParameter(gl.CURRENT_PROGRAM);
    const attributes = [];
    for (let i = 0; i < gl.getProgramParameter(program, gl.ACTIVE_ATTRIBUTES); ++i) {
      const name = gl.getActiveAttrib(program, i).name;
      attributes.push({ name, location: gl.getAttribLocation(program, name) });
    }
    const shaders = gl.getAttachedShaders(program).map((s) => ({
      type: gl.getShaderParameter(s, gl.SHADER_TYPE), source: gl.getShaderSource(s),
    }));
    const contents = [];
    const previous = gl.getParameter(gl.ARRAY_BUFFER_BINDING);
    for (const [buffer] of [...buffers.entries()].sort((a, b) => a[1] - b[1])) {
      gl.bindBuffer.call(gl, gl.ARRAY_BUFFER, buffer);
      const bytes = gl.getBufferParameter(gl.ARRAY_BUFFER, gl.BUFFER_SIZE);
      const data = new Float32Array(bytes / 4);
      gl.getBufferSubData(gl.ARRAY_BUFFER, 0, data);
      contents.push(Array.from(data));
    }
    WebGL2RenderingContext.prototype.bindBuffer.call(gl, gl.ARRAY_BUFFER, previous);
    return {
      frames: record.frames, attribSets: record.attribSets, events: record.events, buffers: contents, shaders, attributes,
      attributes2d: gl.getContextAttributes(),
      state: {
        blend: gl.getParameter(gl.BLEND),
        blendFunc: [gl.BLEND_SRC_RGB, gl.BLEND_DST_RGB, gl.BLEND_SRC_ALPHA, gl.BLEND_DST_ALPHA]
          .map((p) => gl.getParameter(p)),
        depthTest: gl.getParameter(gl.DEPTH_TEST),
        depthFunc: gl.getParameter(gl.DEPTH_FUNC),
        clearColor: Array.from(gl.getParameter(gl.COLOR_CLEAR_VALUE)),
        viewport: Array.from(gl.getParameter(gl.VIEWPORT)),
        buffer: [gl.drawingBufferWidth, gl.drawingBufferHeight],
      },
    };
  };
}

// Runs in the peer page: sets up what was recorded and starts the replay,
// timed as the page's steps were; window.__peer.done when it is over.
// pageCalls: each shape drawn with the page's calls, not a vertex array.
export function replaySteps(recording, pageCalls) {
  const peer = { events: [], done: false, error: null };
  window.__peer = peer;
  try {
    const canvas = document.getElementById('canvas');
    const [width, height] = recording.state.buffer;
    canvas.width = width;
    canvas.height = height;
    const { alpha, antialias, depth, stencil, premultipliedAlpha, preserveDrawingBuffer,
      powerPreference, desynchronized } = recording.attributes2d;
    const gl = canvas.getContext('webgl2', {
      alpha, antialias, depth, stencil, premultipliedAlpha, preserveDrawingBuffer, powerPreference,
      desynchronized,
    });
    const program = gl.createProgram();
    for (const { type, source } of recording.shaders) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      gl.attachShader(program, shader);
    }
    for (const { name, location } of recording.attributes) gl.bindAttribLocation(program, location, name);
    gl.linkProgram(program);
    if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
    gl.useProgram(program);
    const mvp = gl.getUniformLocation(program, 'MVP');
    const buffers = recording.buffers.map((data) => {
      const b = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, b);
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(data), gl.STATIC_DRAW);
      return b;
    });
    // One vertex array for each set of buffers a draw uses.
    const arrays = new Map();
    const arrayFor = (attribs) => {
      const key = attribs.map((a) => a?.buffer ?? '-').join(',');
      if (!arrays.has(key)) {
        const vao = gl.createVertexArray();
        gl.bindVertexArray(vao);
        attribs.forEach((a, index) => {
          if (!a) return;
          gl.bindBuffer(gl.ARRAY_BUFFER, buffers[a.buffer]);
          gl.enableVertexAttribArray(index);
          gl.vertexAttribPointer(index, a.size, a.type, a.normalized, a.stride, a.offset);
        });
        arrays.set(key, vao);
      }
      return arrays.get(key);
    };
    const frames = recording.frames.map((f) => f.draws.map((d) => ({
      mode: d.mode, first: d.first, count: d.count,
      vao: pageCalls ? null : arrayFor(recording.attribSets[d.attribs]),
      attribs: recording.attribSets[d.attribs], matrix: new Float32Array(d.matrix),
    })));
    gl.bindVertexArray(null);
    const s = recording.state;
    if (s.blend) gl.enable(gl.BLEND);
    gl.blendFuncSeparate(...s.blendFunc);
    if (s.depthTest) gl.enable(gl.DEPTH_TEST);
    gl.depthFunc(s.depthFunc);
    gl.clearColor(...s.clearColor);

    const kBudgetMs = 12.5;
    const kMostSteps = 3;
    let k = 0;
    let due = 0;
    let stepsThisRefresh = 1;
    // The frames go round twice, timed the second time only: the page had
    // drawn as many before its recording began (the driver's first uses of
    // a state cost more).
    let round = 0;
    const drawStep = () => {
      if (round === 1) peer.events.push(['step', performance.now()]);
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      gl.viewport(...s.viewport);
      for (const d of frames[k]) {
        if (pageCalls) {
          d.attribs.forEach((a, index) => {
            gl.enableVertexAttribArray(index);
            gl.bindBuffer(gl.ARRAY_BUFFER, buffers[a.buffer]);
            gl.vertexAttribPointer(index, a.size, a.type, a.normalized, a.stride, a.offset);
          });
        } else {
          gl.bindVertexArray(d.vao);
        }
        gl.uniformMatrix4fv(mvp, false, d.matrix);
        gl.drawArrays(d.mode, d.first, d.count);
        if (pageCalls) d.attribs.forEach((a, index) => gl.disableVertexAttribArray(index));
      }
      ++k;
      if (k === frames.length && round === 0) {
        k = 0;
        round = 1;
      }
    };
    // The page's pacing rule (app/refresh_pacing.cpp), in JavaScript.
    const onRefresh = (time) => {
      if (time < due + kBudgetMs) {
        requestAnimationFrame(onRefresh);
        return;
      }
      due = time - (due + kBudgetMs) > kMostSteps * kBudgetMs ? time - (kMostSteps - 1) * kBudgetMs
        : due + kBudgetMs;
      stepsThisRefresh = 1;
      run();
    };
    const run = () => {
      for (;;) {
        drawStep();
        if (k === frames.length) {
          peer.done = true;
          return;
        }
        if (stepsThisRefresh < kMostSteps && performance.now() >= due + kBudgetMs) {
          due += kBudgetMs;
          ++stepsThisRefresh;
          continue;
        }
        if (round === 1) peer.events.push(['refresh', performance.now()]);
        requestAnimationFrame(onRefresh);
        return;
      }
    };
    requestAnimationFrame((time) => {
      due = time;
      run();
    });
  } catch (e) {
    peer.error = String(e);
    peer.done = true;
  }
}

// From the timed events: the page's thread's time a step (from its start to
// the next step's or to its request for a refresh, whichever is first), its
// mean and its median (the one that a step held up by something else, a
// garbage collection or a busy machine, leaves alone; where the clock ticks
// finely), and the steps a second over the window.
export function stepCosts(events) {
  const busy = [];
  const starts = [];
  for (let i = 0; i < events.length; ++i) {
    if (events[i][0] !== 'step') continue;
    starts.push(events[i][1]);
    if (i + 1 < events.length) busy.push(events[i + 1][1] - events[i][1]);
  }
  const span = starts[starts.length - 1] - starts[0];
  const mean = busy.reduce((a, b) => a + b, 0) / busy.length;
  const sorted = [...busy].sort((a, b) => a - b);
  const median = (sorted[(sorted.length - 1) >> 1] + sorted[sorted.length >> 1]) / 2;
  return { busy, mean, median, stepsASecond: ((starts.length - 1) * 1000) / span };
}

const kPeerPage = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>peer</title>
<style>body { margin: 0; padding: 16px; background: #1e1e1e; }
canvas { display: block; width: 1024px; height: 768px; }</style></head>
<body><canvas id="canvas" width="1024" height="768"></canvas></body></html>
`;

// Replays recording in a page of the peer's in driver's engine; resolves to
// the peer's timed events.
export async function replayInPeer(driver, recording, pageCalls = false) {
  const folder = await mkdtemp(join(tmpdir(), 'quillan-peer-'));
  let server;
  try {
    await writeFile(join(folder, 'index.html'), kPeerPage);
    server = await serveFolder(folder, () => true, kIsolated);
    await driver.open(server.url);
    await driver.run(replaySteps, recording, pageCalls);
    await driver.waitFor(() => window.__peer.done, 600000);
    if (process.env.QUILLAN_PEER_PICTURE) {
      await writeFile(process.env.QUILLAN_PEER_PICTURE, await driver.canvasPng());
    }
    const result = await driver.run(() => ({ events: window.__peer.events, error: window.__peer.error }));
    if (result.error) throw new Error(`the peer page: ${result.error}`);
    return result.events;
  } finally {
    await server?.close();
    await rm(folder, { recursive: true, force: true });
  }
}
