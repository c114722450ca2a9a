import { serveFolder, launchChromium } from './browser.mjs';
const server = await serveFolder('/tmp/web38/micro');
const browser = await launchChromium();
const page = await browser.newPage();
await page.goto(server.url);
await page.waitForFunction(() => window.Module && Module.calledRun, { timeout: 30000 });
const r = await page.evaluate(() => {
  Module.ctx = { bindBuffer() {} }; Module.table = [null, {}, {}];
  const n = 1000000, out = {};
  for (const f of ['_loopNothing', '_loopLookup', '_loopClock']) {
    Module[f](1000);
    const t = performance.now(); Module[f](n); out[f] = ((performance.now() - t) * 1e6 / n).toFixed(1) + ' ns';
  }
  return out;
});
console.log(JSON.stringify(r));
await browser.close(); await server.close();
