// The web page's test and benchmark support: a static server of our own on
// 127.0.0.1, and Debian's Chromium, headless on SwiftShader's WebGL.

import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';
import { getuid } from 'node:process';
import { brotliCompressSync, gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.svg': 'image/svg+xml',
};

const kPack = { gzip: gzipSync, br: brotliCompressSync };

// Serves folder on 127.0.0.1 at a free port; resolves to { url, close }.
// A path that served(path) refuses is not found; headers go with every file.
// With an encoding (gzip or br), every file goes compressed so
// (Content-Encoding, and its Content-Length the packed size), as a
// deployment sends it; rewrite(file, body) may change a file's body first.
export async function serveFolder(folder, served = () => true, headers = {},
                                  { encoding = null, rewrite = (file, body) => body } = {}) {
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    const file = join(folder, path.endsWith('/') ? path + 'index.html' : path);
    try {
      if (!served(path) || !file.startsWith(folder) || !(await stat(file)).isFile()) throw new Error('not a file');
      let body = rewrite(file, await readFile(file));
      if (encoding) body = kPack[encoding](body);
      response.writeHead(200, {
        'Content-Type': kTypes[extname(file)] ?? 'application/octet-stream',
        'Content-Length': body.length,
        ...(encoding ? { 'Content-Encoding': encoding, Vary: 'Accept-Encoding' } : {}),
        ...headers,
      });
      response.end(body);
    } catch {
      response.writeHead(404);
      response.end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    // A browser's idle keep-alive connections would hold the close up.
    close: () => new Promise((resolve) => { server.close(resolve); server.closeAllConnections(); }),
  };
}

// Debian's Chromium, headless, with WebGL 2 on SwiftShader. It resolves no
// host but 127.0.0.1, so nothing reaches another host (its own service
// look-ups included). Without GPU compositing unless asked for (the
// benchmark compares both).
export function launchChromium(extraArgs = [], { gpuCompositing = false } = {}) {
  const args = [
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    ...(gpuCompositing ? [] : ['--disable-gpu-compositing']),
    '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding',
    '--window-size=1200,1000',
    ...extraArgs,
  ];
  // Chromium's sandbox does not run as root.
  if (getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.QUILLAN_CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args,
    defaultViewport: { width: 1200, height: 1000 },
    protocolTimeout: 300000,
  });
}

// Runs before any of the page's scripts: records every WebGL context made
// and every drawArrays call on one, so a test can look at what the program
// did: contexts, draws, and the start of every frame (its clear), with
// nothing that slows a frame much.
export function recordWebGL() {
  // frameStarts and drawsPerFrame: the first kKept frames only.
  const kKept = 400;
  const record = {
    contexts: [], draws: 0, badDraws: [], frames: 0, frameStarts: [], drawsPerFrame: [],
  };
  window.__quillan = record;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind, attributes) {
    const context = getContext.call(this, kind, attributes);
    if (context) record.contexts.push({ kind, context });
    return context;
  };
  const proto = WebGL2RenderingContext.prototype;
  const drawArrays = proto.drawArrays;
  proto.drawArrays = function (mode, first, count) {
    record.draws++;
    if ((mode !== this.LINE_STRIP || first !== 0 || count !== 722) && record.badDraws.length < 10) {
      record.badDraws.push({ mode, first, count });
    }
    return drawArrays.call(this, mode, first, count);
  };
  const clear = proto.clear;
  // The program clears once at the start of every frame.
  let drawsBefore = 0;
  proto.clear = function (mask) {
    if (record.frames > 0 && record.frames <= kKept) record.drawsPerFrame.push(record.draws - drawsBefore);
    drawsBefore = record.draws;
    record.frames++;
    if (record.frames <= kKept) record.frameStarts.push(performance.now());
    return clear.call(this, mask);
  };
}

// Polls condition (a function run in the page) until it holds.
export function waitInPage(page, condition, timeoutMs, ...args) {
  return page.waitForFunction(condition, { timeout: timeoutMs, polling: 100 }, ...args);
}
