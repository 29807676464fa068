// Makes README's picture of the page: the landscape on a black, white and red panel of
// 400 x 300, as the page shows it at a desktop's width. Needs the web build and puppeteer-core
// (see docs/web.md):
//   NODE_PATH=build/web-tools/node_modules node web/screenshot.js examples/page.png
'use strict';

const path = require('path');
const puppeteer = require('puppeteer-core');

(async () => {
  const browser = await puppeteer.launch({
    executablePath: process.env.BMP2EPD_CHROMIUM || '/usr/bin/chromium',
    headless: 'new',
    args: ['--no-sandbox', '--disable-gpu'],
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 1500 });
  const root = path.resolve(__dirname, '..');
  await page.goto('file://' + path.join(root, 'build', 'web', 'web', 'bmp2epd.html'));
  await page.select('#size-preset', '400x300');
  await page.select('#panel', 'bwr');
  await (await page.$('#picture')).uploadFile(path.join(root, 'examples', 'landscape.png'));
  await page.waitForFunction(() => /^Drawn/.test(document.getElementById('status').textContent));
  const result = await page.$('.result');
  await result.screenshot({ path: process.argv[2] });
  await browser.close();
})();
