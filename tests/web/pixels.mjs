// Pictures of the page's canvas, checked from their pixels as the desktop
// program's screenshots are (tests/app/screenshots_test.cpp).

import { PNG } from 'pngjs';

export function decodePng(buffer) {
  const png = PNG.sync.read(buffer);
  return {
    width: png.width,
    height: png.height,
    at(x, y) {
      const i = 4 * (y * png.width + x);
      return [png.data[i], png.data[i + 1], png.data[i + 2]];
    },
  };
}

// The clear color, 0.2 gray.
export const isBackground = ([r, g, b]) => r === 51 && g === 51 && b === 51;

// The walker colors; a wire over the gray, or stacked over wires of its own
// color, lands between the gray and the full color.
const kColors = [
  [255, 255, 0], // yellow
  [77, 255, 0], // green
  [255, 0, 0], // red
  [77, 0, 255], // blue-violet
];

// How far along the line from the gray to color k the pixel lies, or -1 if
// it is not on that line.
export function towardsColor(p, k) {
  const d = kColors[k].map((c) => c - 51);
  const v = p.map((c) => c - 51);
  const dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const t = (v[0] * d[0] + v[1] * d[1] + v[2] * d[2]) / dd;
  let off = 0;
  for (let i = 0; i < 3; ++i) off += (v[i] - t * d[i]) ** 2;
  return Math.sqrt(off) <= 4 ? t : -1;
}

function count(picture, test) {
  let n = 0;
  for (let y = 0; y < picture.height; ++y) {
    for (let x = 0; x < picture.width; ++x) n += test(picture.at(x, y)) ? 1 : 0;
  }
  return n;
}

export const walkerColoredPixels = (picture) =>
  count(picture, (p) => [0, 1, 2, 3].some((k) => towardsColor(p, k) > 0.2));
export const backgroundPixels = (picture) => count(picture, isBackground);
// Gray pixels that are not the clear color: no wire is gray.
export const strayGrayPixels = (picture) =>
  count(picture, (p) => p[0] === p[1] && p[1] === p[2] && !isBackground(p));

export function differingPixels(a, b) {
  let n = 0;
  for (let y = 0; y < Math.min(a.height, b.height); ++y) {
    for (let x = 0; x < Math.min(a.width, b.width); ++x) {
      const p = a.at(x, y);
      const q = b.at(x, y);
      n += p[0] !== q[0] || p[1] !== q[1] || p[2] !== q[2] ? 1 : 0;
    }
  }
  return n;
}

// Red blobs that could be the marker: compact and round, with something
// drawn below them (the selected walker's head, 1.8 lower; in a crowd the
// figures behind may fill the gap). A red walker's own head is joined to its
// torso, and a red hand to its forearm, so neither stands alone like this.
export function markersAboveFigures(picture) {
  const { width, height } = picture;
  const red = (x, y) => towardsColor(picture.at(x, y), 2) > 0.3;
  const seen = new Uint8Array(width * height);
  const found = [];
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      if (seen[y * width + x] || !red(x, y)) continue;
      const box = { x0: x, y0: y, x1: x, y1: y, pixels: 0 };
      const stack = [[x, y]];
      seen[y * width + x] = 1;
      while (stack.length > 0) {
        const [cx, cy] = stack.pop();
        box.x0 = Math.min(box.x0, cx);
        box.y0 = Math.min(box.y0, cy);
        box.x1 = Math.max(box.x1, cx);
        box.y1 = Math.max(box.y1, cy);
        box.pixels++;
        for (const [nx, ny] of [[cx + 1, cy], [cx - 1, cy], [cx, cy + 1], [cx, cy - 1]]) {
          if (nx >= 0 && ny >= 0 && nx < width && ny < height && !seen[ny * width + nx] &&
              red(nx, ny)) {
            seen[ny * width + nx] = 1;
            stack.push([nx, ny]);
          }
        }
      }
      const w = box.x1 - box.x0 + 1;
      const h = box.y1 - box.y0 + 1;
      const round = w >= 3 && h >= 3 && w <= 80 && h <= 80 && 2 * w >= Math.trunc((3 * h) / 2) &&
                    2 * h >= Math.trunc((3 * w) / 2) && 2 * box.pixels >= w * h;
      if (!round) continue;
      // Past the blob's soft edge, something drawn below it.
      let drawnBelow = 0;
      for (let row = box.y1 + 2; row <= Math.min(height - 1, box.y1 + 3 * h); ++row) {
        for (let cx = box.x0; cx <= box.x1; ++cx) drawnBelow += isBackground(picture.at(cx, row)) ? 0 : 1;
      }
      if (drawnBelow >= w) found.push(box);
    }
  }
  return found;
}
