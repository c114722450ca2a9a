// Takes a picture of the whole page in headless Chromium, as a visitor sees
// it, for the README: the chase camera once a few walkers are out.
//   node page_picture.mjs PAGE_DIR OUT.png

import { resolve } from 'node:path';

import { launchChromium, recordWebGL, serveFolder, waitInPage } from './browser.mjs';

const pageDir = resolve(process.argv[2] ?? '../../build-web');
const out = resolve(process.argv[3] ?? 'page.png');
const server = await serveFolder(pageDir);
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1056, height: 1010 });
  await page.evaluateOnNewDocument(recordWebGL);
  await page.goto(server.url, { waitUntil: 'load', timeout: 120000 });
  await waitInPage(page, () => window.__quillan.frames >= 450, 300000);
  await page.click('canvas');
  await page.keyboard.press('v');
  await page.keyboard.press('v');
  const now = await page.evaluate(() => window.__quillan.frames);
  await waitInPage(page, (n) => window.__quillan.frames >= n, 120000, now + 30);
  await page.screenshot({ path: out, fullPage: true });
  console.log(out);
} finally {
  await browser.close();
  await server.close();
}
