// The page in headless Chromium, opened from disk with every request off the machine refused:
// it loads without a console error, takes pictures through its file input, draws the panel,
// and each of its downloads equals the native programs' output on the same input and options,
// in a table of cases over panels, layouts, dithering and compression; a refused picture or
// setting shows its message beside its control, and the last good result stays.
//   node page_test.js PAGE NATIVE_BIN SOURCE_DIR WORK
// NATIVE_BIN holds bmp2epd, bmp2epd-prepare, bmp2epd-layout and bmp2epd-preview, built for
// this machine. puppeteer-core is found through NODE_PATH; without it the test is skipped.
'use strict';

const fs = require('fs');
const path = require('path');
const { execFileSync } = require('child_process');
const zlib = require('zlib');

let puppeteer;
try {
  puppeteer = require('puppeteer-core');
} catch (e) {
  console.log('skipped: the page is tested in Chromium through puppeteer-core, which is not found: ' +
    'npm install --prefix build/web-tools puppeteer-core@21.11.0 (as .ci/run does), then NODE_PATH');
  process.exit(77);
}

const [page_path, native, source_dir, work] = process.argv.slice(2);
const chromium = process.env.BMP2EPD_CHROMIUM || '/usr/bin/chromium';
if (!fs.existsSync(chromium)) {
  console.log('skipped: no Chromium at ' + chromium + ' (apt-get install -y chromium)');
  process.exit(77);
}

let failures = 0;
function fail(what) {
  console.log('FAILED: ' + what);
  failures += 1;
}

// A PNG of width x height RGBA pixels from pixel(x, y), for pictures of the test's own.
function png(width, height, pixel) {
  const rows = [];
  for (let y = 0; y < height; ++y) {
    const row = Buffer.alloc(1 + 4 * width);
    for (let x = 0; x < width; ++x) Buffer.from(pixel(x, y)).copy(row, 1 + 4 * x);
    rows.push(row);
  }
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xFFFFFFFF;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xFF] ^ (c >>> 8);
    return (c ^ 0xFFFFFFFF) >>> 0;
  };
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'ascii');
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, tail]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(Buffer.concat(rows))),
    chunk('IEND', Buffer.alloc(0))]);
}

// The pictures: the badge, the landscape, a logo with transparency, and a file that is none.
const pictures = path.join(work, 'pictures');
const screens = path.join(work, 'screens');
fs.mkdirSync(screens, { recursive: true });
fs.mkdirSync(pictures, { recursive: true });
fs.copyFileSync(path.join(source_dir, 'examples', 'badge.bmp'), path.join(pictures, 'badge.bmp'));
fs.copyFileSync(path.join(source_dir, 'examples', 'landscape.png'),
  path.join(pictures, 'landscape.png'));
fs.writeFileSync(path.join(pictures, 'logo.png'), png(90, 40, (x, y) => {
  const inside = (x - 45) ** 2 / 1600 + (y - 20) ** 2 / 300 < 1;
  return inside ? [30 + x, 40, 200 - y, 255] : [0, 0, 0, 0];
}));
fs.writeFileSync(path.join(pictures, 'notes.png'), 'not a picture\n');

// Each case: a picture, the page's controls, and the options of the programs that they stand
// for.
const cases = [
  { picture: 'badge.bmp', controls: { 'size-preset': '296x128', panel: 'bwr', dither: 'none' },
    prepare: ['--size', '296x128', '--rotate', '0', '--for', 'bwr', '--dither', 'none'],
    layout: { kind: 'bwr', options: ['--mid', 'checker', '--ink', '1', '--pad', '1'] } },
  { picture: 'landscape.png',
    controls: { 'size-preset': '400x300', panel: 'grey4', dither: 'atkinson', fit: 'contain',
      output: 'unit', compress: true },
    prepare: ['--size', '400x300', '--contain', '--rotate', '0', '--for', 'grey4', '--dither',
      'atkinson'],
    layout: { kind: 'grey4', unit: true, options: ['--pad', '1', '--compress'] } },
  { picture: 'landscape.png',
    controls: { 'size-preset': '250x122', panel: 'bw', dither: 'floyd-steinberg', rotate: '90',
      layout: 'bw', mid: 'white', ink: '0', pad: '8', 'layout-rotate': '180', output: 'unit' },
    prepare: ['--size', '250x122', '--rotate', '90', '--for', 'bw', '--dither', 'floyd-steinberg'],
    layout: { kind: 'bw', unit: true, rotate: '180',
      options: ['--mid', 'white', '--ink', '0', '--pad', '8'] } },
  { picture: 'logo.png',
    controls: { 'size-preset': 'own', panel: 'planes', dither: 'none', layout: 'planes',
      palette: 'white=#f0eee8,mid-grey=#909090,black=#202020,red=#b03030', output: 'unit',
      compress: true },
    prepare: ['--rotate', '0', '--for', 'planes', '--palette',
      'white=#f0eee8,mid-grey=#909090,black=#202020,red=#b03030', '--dither', 'none'],
    layout: { kind: 'planes', unit: true, options: ['--compress'] },
    preview: ['--for', 'planes', '--palette',
      'white=#f0eee8,mid-grey=#909090,black=#202020,red=#b03030'] },
  { picture: 'badge.bmp',
    controls: { 'size-preset': 'other', width: '300', height: '200', panel: 'bwr', layout: 'grey4',
      red: 'white', dither: 'floyd-steinberg' },
    prepare: ['--size', '300x200', '--rotate', '0', '--for', 'bwr', '--dither', 'floyd-steinberg'],
    layout: { kind: 'grey4', options: ['--red', 'white', '--pad', '1'] } },
];

// The files that the programs write for a case, in a folder of their own, named as the page
// names them, and what the preview printed.
function nativeFiles(c, folder) {
  fs.mkdirSync(path.join(folder, 'picture'), { recursive: true });
  fs.copyFileSync(path.join(pictures, c.picture), path.join(folder, 'picture', c.picture));
  const stem = c.picture.replace(/\.[^.]*$/, '');
  const run = (program, args) => execFileSync(path.join(native, program), args, { cwd: folder });
  run('bmp2epd-prepare', [...c.prepare, 'picture/' + c.picture, stem + '.bmp']);
  run('bmp2epd', [stem + '.bmp', stem + '.c']);
  const base = stem + '_' + c.layout.kind;
  const out = c.layout.unit ? base + '.c' : base + '.h';
  const header = c.layout.unit ? ['--header', base + '.h'] : [];
  run('bmp2epd-layout', [...c.layout.options, '--rotate', c.layout.rotate || '0', ...header,
    c.layout.kind, stem + '.c', out]);
  const files = [stem + '.bmp', stem + '.c', base + '.h', base + '-preview.png'];
  if (c.layout.unit) files.push(base + '.c');
  const drawnFile = c.layout.kind === 'planes' ? stem + '.c' : out;
  const previewConsole =
    run('bmp2epd-preview', [...(c.preview || []), drawnFile, base + '-preview.png']).toString();
  const made = {};
  for (const name of files) made[name] = fs.readFileSync(path.join(folder, name));
  if (c.layout.options.includes('--compress')) {
    for (const name of ['bmp2epd_unpack.c', 'bmp2epd_unpack.h', 'bmp2epd_unpack_avr.h']) {
      made[name] = fs.readFileSync(path.join(source_dir, 'firmware', name));
    }
  }
  return { made, previewConsole };
}

// The counts that a preview printed, each line after its size's ("white:      3287"), as a
// table shows them.
function countRows(previewConsole) {
  const lines = previewConsole.split(/\r?\n/);
  const first = lines.findIndex((line) => / pixels$/.test(line)) + 1;
  return lines.slice(first).map((line) => /^(.+): +(\d+)$/.exec(line)).filter(Boolean)
    .map((m) => [m[1], Number(m[2]).toLocaleString('en')]);
}

// Sets the page's controls as a person would, one change at a time.
async function setControls(page, controls) {
  for (const [id, value] of Object.entries(controls)) {
    if (id === 'fit' || id === 'output') {
      await page.click(`input[name="${id}"][value="${value}"]`);
    } else if (id === 'compress') {
      await page.$eval('#compress', (box, v) => {
        if (box.checked !== v) box.click();
      }, value);
    } else {
      const tag = await page.$eval('#' + id, (e) => e.tagName);
      if (tag === 'SELECT') {
        await page.select('#' + id, value);
      } else {
        // Cleared as a person clears it, which the page hears.
        await page.$eval('#' + id, (e) => {
          e.value = '';
          e.dispatchEvent(new Event('input'));
        });
        await page.type('#' + id, value);
      }
    }
  }
}

// Waits for the answer after the one that came last before (none at first): what the status
// says.
async function answered(page) {
  return page.$eval('#status', (e) => Number(e.dataset.answered || 0));
}

async function drawn(page, after = 0) {
  await page.waitForFunction((before) => {
    const status = document.getElementById('status');
    return Number(status.dataset.answered || 0) > before &&
      /^(Drawn|Not drawn)/.test(status.textContent);
  }, { timeout: 120000 }, after);
  return page.$eval('#status', (e) => e.textContent);
}

// Clicks every download and waits for the files in the download folder.
async function download(page, folder) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder, { recursive: true });
  const client = await page.target().createCDPSession();
  await client.send('Page.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  const names = await page.$$eval('#downloads a', (links) => links.map((a) => a.download));
  for (const name of names) await page.click(`#downloads a[download="${name}"]`);
  const deadline = Date.now() + 60000;
  while (Date.now() < deadline) {
    const there = fs.readdirSync(folder);
    if (names.every((n) => there.includes(n)) && !there.some((n) => n.endsWith('.crdownload'))) {
      break;
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const files = {};
  for (const name of names) {
    const file = path.join(folder, name);
    files[name] = fs.existsSync(file) ? fs.readFileSync(file) : null;
  }
  return files;
}

(async () => {
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: 'new',
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run'],
  });
  const problems = [];
  const open = async () => {
    const page = await browser.newPage();
    page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
    page.on('pageerror', (e) => problems.push('page error: ' + e.message));
    await page.setRequestInterception(true);
    page.on('request', (request) => {
      if (/^(file|data|blob):/.test(request.url())) {
        request.continue();
      } else {
        problems.push('a request off the machine: ' + request.url());
        request.abort();
      }
    });
    await page.goto('file://' + path.resolve(page_path), { waitUntil: 'load' });
    return page;
  };

  for (const [i, c] of cases.entries()) {
    const what = `case ${i + 1}, ${c.picture}, ${JSON.stringify(c.controls)}`;
    const page = await open();
    await setControls(page, c.controls);
    await (await page.$('#picture')).uploadFile(path.join(pictures, c.picture));
    const status = await drawn(page);
    if (!status.startsWith('Drawn')) {
      fail(what + ': ' + status);
      await page.close();
      continue;
    }
    const drawnAs = await answered(page);
    const got = await download(page, path.join(work, 'downloads', String(i + 1)));
    // Clicking takes the focus from the box typed in last, which says "change": the page must
    // not draw again for it, or the links go while they are clicked.
    await new Promise((resolve) => setTimeout(resolve, 400));
    const asked = await page.$eval('#status', (e) => Number(e.dataset.asked || 0));
    if (asked !== drawnAs) fail(what + ': the page drew again when its files were clicked');
    const { made: expected, previewConsole } =
      nativeFiles(c, path.join(work, 'native', String(i + 1)));
    const names = Object.keys(got).sort();
    if (JSON.stringify(names) !== JSON.stringify(Object.keys(expected).sort())) {
      fail(what + ': the page gives ' + names.join(' ') + ', the programs ' +
        Object.keys(expected).sort().join(' '));
    }
    for (const name of names) {
      if (!expected[name]) continue;
      if (!got[name] || Buffer.compare(got[name], expected[name]) !== 0) {
        fail(what + ': ' + name + ' is not the programs\' file (' +
          (got[name] ? got[name].length : 'none') + ' bytes, not ' + expected[name].length + ')');
      }
    }
    // Each of the decoder's files is said to be the decoder, not the unit's header.
    const titles = await page.$$eval('#downloads a',
      (links) => links.map((a) => [a.download, a.title]));
    for (const [name, title] of titles) {
      if (name.startsWith('bmp2epd_unpack') && title !== 'the decoder of compressed rows') {
        fail(what + ': ' + name + ' is said to be ' + title);
      }
    }
    const shown = await page.$$eval('#counts tbody tr',
      (rows) => rows.map((row) => [...row.cells].map((cell) => cell.textContent)));
    if (JSON.stringify(shown) !== JSON.stringify(countRows(previewConsole))) {
      fail(what + ': the page counts ' + JSON.stringify(shown) + ', the preview ' +
        JSON.stringify(countRows(previewConsole)));
    }
    console.log(what + ': ' + names.length + ' files, each the programs\' own');
    // What a person sees of each case, kept for a look.
    await page.screenshot({ path: path.join(screens, `case-${i + 1}.png`), fullPage: true });
    await page.close();
  }

  // Refusals: each shows the program's line beside its control, and the last good result stays.
  const page = await open();
  await (await page.$('#picture')).uploadFile(path.join(pictures, 'badge.bmp'));
  await drawn(page);
  const before = await page.$$eval('#downloads a', (links) => links.map((a) => a.download));
  const refusals = [
    { control: 'palette', set: () => setControls(page, { palette: 'white=#fff' }),
      line: 'Error: --palette: white=#fff is not #rrggbb, such as #e8e4d8',
      undo: () => setControls(page, { palette: '' }) },
    { control: 'size', set: () => setControls(page, { 'size-preset': 'other', width: '0' }),
      line: 'Error: --size: 0x128 has no pixels: a panel is at least 1x1',
      undo: () => setControls(page, { 'size-preset': '296x128' }) },
    { control: 'picture',
      set: async () => (await page.$('#picture')).uploadFile(path.join(pictures, 'notes.png')),
      line: 'Error: "notes.png" is not a picture that bmp2epd-prepare reads (PNG, JPEG, GIF, BMP, ' +
        'TGA, PPM or PGM)' },
  ];
  for (const refusal of refusals) {
    let before_answer = await answered(page);
    await refusal.set();
    const status = await drawn(page, before_answer);
    const message = await page.$eval('#' + refusal.control + '-error', (e) => e.textContent);
    if (!status.startsWith('Not drawn') || message !== refusal.line) {
      fail(`refusal at ${refusal.control}: "${message}", status "${status}"`);
    }
    const after = await page.$$eval('#downloads a', (links) => links.map((a) => a.download));
    if (JSON.stringify(after) !== JSON.stringify(before)) fail('the last good result went');
    if (refusal.undo) {
      before_answer = await answered(page);
      await refusal.undo();
      if (!(await drawn(page, before_answer)).startsWith('Drawn')) {
        fail('no drawing after ' + refusal.control);
      }
    }
    console.log(`refused at ${refusal.control}: ${message}`);
  }
  await page.close();

  // Everyone's: each control has a name that a screen reader says, Tab reaches each of them,
  // and nothing runs off the side of a phone's width or of a window at 200 % zoom.
  const reach = await open();
  await (await reach.$('#picture')).uploadFile(path.join(pictures, 'badge.bmp'));
  await drawn(reach);
  const tree = await reach.accessibility.snapshot({ interestingOnly: true });
  const unnamed = [];
  const walk = (node) => {
    if (['combobox', 'textbox', 'spinbutton', 'radio', 'checkbox', 'button', 'link']
      .includes(node.role) && !(node.name || '').trim()) {
      unnamed.push(node.role);
    }
    for (const child of node.children || []) walk(child);
  };
  walk(tree);
  if (unnamed.length > 0) fail('controls without a name: ' + unnamed.join(' '));
  const controls = await reach.$$eval('main input, main select, main button, main a',
    (elements) => elements.filter((e) => e.offsetParent !== null && !e.disabled)
      .map((e) => e.id || e.name || e.download));
  const reached = new Set();
  for (let i = 0; i < 3 * controls.length; ++i) {
    await reach.keyboard.press('Tab');
    reached.add(await reach.evaluate(() => {
      const e = document.activeElement;
      return e.id || e.name || e.download || '';
    }));
  }
  const missed = controls.filter((c) => !reached.has(c));
  if (missed.length > 0) fail('Tab does not reach ' + missed.join(' '));
  for (const [width, height] of [[360, 740], [640, 480]]) {
    await reach.setViewport({ width, height });
    const wide = await reach.evaluate(() => document.documentElement.scrollWidth);
    if (wide > width) fail(`at ${width} pixels wide the page is ${wide} wide`);
    await reach.screenshot({ path: path.join(screens, `at-${width}-pixels.png`), fullPage: true });
  }
  console.log(`every control is named and reached by Tab (${controls.length}); the page fits ` +
    '360 pixels and 200 % zoom');
  await reach.close();
  await browser.close();
  for (const problem of problems) fail(problem);
  if (failures > 0) process.exit(1);
  console.log('the page gives the programs\' files, and says why where it does not');
})().catch((e) => {
  console.log('FAILED: ' + e.stack);
  process.exit(1);
});
