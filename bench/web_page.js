// Times the page's pipeline in headless Chromium: a picture given through the file input until
// the panel is drawn, for an 800 x 480 black, white and red panel, Floyd-Steinberg. The two
// copies of the picture are given in turn, so that each run does the whole work.
//   node bench/web_page.js PAGE PICTURE_A PICTURE_B RUNS
// Prints one time in seconds a run.
'use strict';

const puppeteer = require('puppeteer-core');

(async () => {
  const [page_path, a, b, runs] = process.argv.slice(2);
  const browser = await puppeteer.launch({
    executablePath: process.env.BMP2EPD_CHROMIUM || '/usr/bin/chromium',
    headless: 'new',
    args: ['--no-sandbox', '--disable-gpu'],
  });
  const page = await browser.newPage();
  await page.goto('file://' + page_path);
  await page.select('#size-preset', '800x480');
  await page.select('#panel', 'bwr');
  await page.select('#dither', 'floyd-steinberg');
  for (let i = 0; i < Number(runs) + 1; ++i) {
    const before = await page.$eval('#status', (e) => Number(e.dataset.answered || 0));
    const start = Date.now();
    await (await page.$('#picture')).uploadFile(i % 2 === 0 ? a : b);
    await page.waitForFunction((n) => {
      const status = document.getElementById('status');
      return Number(status.dataset.answered || 0) > n && /^Drawn/.test(status.textContent);
    }, { timeout: 300000, polling: 20 }, before);
    // The page waits 120 ms after a change before it asks: not the work's.
    if (i > 0) console.log(((Date.now() - start - 120) / 1000).toFixed(3));
  }
  await browser.close();
})();
