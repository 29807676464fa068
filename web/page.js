// The page: reads its controls, hands the picture and the settings to the worker, and shows what
// comes back: the preview, the counts of each class or colour, the flash of each array, the
// files to download, and any step's one-line error beside the control that it concerns. The
// last good result stays while a picture or a setting is refused.
'use strict';

const $ = (id) => document.getElementById(id);

const workerSource = $('worker-source').textContent;
const worker = new Worker(URL.createObjectURL(new Blob([workerSource],
  { type: 'text/javascript' })));

let picture = null;      // { name, bytes, serial }
let serial = 0;
let latest = 0;          // the id of the last request
let layoutChosen = false;  // the layout follows the panel's colours until it is chosen
let downloads = [];      // the object URLs of the files shown

// The name that the files are given: the picture's, without its extension.
function stemOf(name) {
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  return stem.replace(/[\\/]/g, '_') || 'picture';
}

function sizeSetting() {
  const preset = $('size-preset').value;
  if (preset === 'own') return '';
  if (preset === 'other') return $('width').value.trim() + 'x' + $('height').value.trim();
  return preset;
}

function applies(element, layout) {
  return element.dataset.layouts.split(' ').includes(layout);
}

// What the controls ask for, as the programs' options take them; an option that the layout does
// not take is left out.
function settings() {
  const layout = $('layout').value;
  const panel = $('panel').value;
  const palette = $('palette').value.trim();
  const taken = (id) => applies($(id).closest('.option'), layout);
  const unit = document.querySelector('input[name="output"]:checked').value === 'unit';
  return {
    stem: stemOf(picture.name),
    prepare: {
      size: sizeSetting(),
      contain: document.querySelector('input[name="fit"]:checked').value === 'contain',
      rotate: $('rotate').value,
      panel,
      palette,
      dither: $('dither').value,
    },
    layout: {
      layout,
      mid: taken('mid') ? $('mid').value : '',
      red: taken('red') ? $('red').value : '',
      ink: taken('ink') ? $('ink').value : '',
      pad: taken('pad') ? $('pad').value.trim() : '',
      rotate: $('layout-rotate').value,
      unit,
      compress: unit && $('compress').checked,
      // The measured colours are the panel's: its own layout draws in them.
      palette: layout === panel || layout === 'planes' ? palette : '',
    },
  };
}

// Shows the options that the layout takes, and the red that it can be given.
function showLayoutOptions() {
  const layout = $('layout').value;
  for (const option of document.querySelectorAll('.option')) option.hidden = !applies(option, layout);
  for (const choice of $('red').options) {
    if (choice.dataset.layouts) choice.hidden = !applies(choice, layout);
  }
  if ($('red').selectedOptions[0].hidden) $('red').value = '';
  const unit = document.querySelector('input[name="output"]:checked').value === 'unit';
  $('compress').disabled = !unit;
}

const errorFields = ['picture', 'size', 'fit', 'rotate', 'palette', 'layout', 'mid', 'red', 'ink',
  'pad', 'layout-rotate', 'compress'];
const controlOf = { size: 'size-preset', fit: 'fit', layout: 'layout' };

function clearErrors() {
  for (const field of errorFields) {
    $(field + '-error').textContent = '';
    $(controlOf[field] || field).removeAttribute('aria-invalid');
  }
}

// The control that a step's error concerns: the option that it names, else the step's own.
function fieldOf(step, line) {
  const option = /^Error: --([a-z-]+):/.exec(line);
  if (option) {
    const name = option[1];
    if (name === 'rotate') return step === 'prepare' ? 'rotate' : 'layout-rotate';
    if (name === 'contain') return 'fit';
    if (errorFields.includes(name)) return name;
  }
  return step === 'layout' ? 'layout' : step === 'preview' ? 'palette' : 'picture';
}

// A program's error: its first line that says what went wrong, without the pointer to --help,
// which the page has not.
function errorLine(text) {
  const lines = text.split('\n').filter((line) => /^Error/.test(line));
  return shown((lines[0] || text.split('\n')[0]).replace(' (--help shows the options)', ''));
}

// A program's line as the person sees it: the picture by its own name, not the worker's folder.
function shown(line) {
  return line.split('"picture/').join('"');
}

function showError(step, text) {
  const line = errorLine(text);
  const field = fieldOf(step, line);
  $(field + '-error').textContent = line;
  $(controlOf[field] || field).setAttribute('aria-invalid', 'true');
  $('status').textContent = 'Not drawn again: ' + line + ' The last good result stays below.';
}

function fillTable(table, rows) {
  const body = table.tBodies[0];
  body.replaceChildren();
  for (const cells of rows) {
    const row = body.insertRow();
    cells.forEach((text, i) => {
      const cell = i === 0 ? document.createElement('th') : row.insertCell();
      if (i === 0) {
        cell.scope = 'row';
        row.appendChild(cell);
      } else {
        cell.className = 'number';
      }
      cell.textContent = text;
    });
  }
}

// The preview's counts: "white:    21567", of the planes' classes or of another panel's colours.
function counts(previewConsole) {
  return [...previewConsole.matchAll(
    /^(white|mid grey|dark|red|light grey|dark grey|black): *(\d+)$/gm)]
    .map((m) => [m[1], Number(m[2]).toLocaleString('en')]);
}

// The layout's line of bytes: each array, and where compressed, its rows' and its index's.
function flash(layoutConsole) {
  const line = /pixels in the \w+ layout[^:]*: (.*)\.$/m.exec(layoutConsole);
  if (!line) return [];
  const arrays = [...line[1].matchAll(
    /(\w+) (\d+) bytes(?: of (\d+) \((\d+) of rows, (\d+) of index\))?(?: \(kept as they are: ([^)]*)\))?/g)];
  return arrays.map((m) => {
    let bytes = Number(m[2]).toLocaleString('en');
    if (m[3]) bytes += ' of ' + Number(m[3]).toLocaleString('en') + ' compressed';
    if (m[6]) bytes += ' (kept: ' + m[6] + ')';
    return [m[1], bytes];
  });
}

const descriptions = [
  [/\.bmp$/, 'the prepared picture (BMP)'],
  [/-preview\.png$/, 'what the panel shows (PNG)'],
  [/^bmp2epd_unpack\w*\.[ch]$/, 'the decoder of compressed rows'],
];

function describe(name, settingsUsed) {
  for (const [pattern, text] of descriptions) if (pattern.test(name)) return text;
  if (name === settingsUsed.stem + '.c') return "bmp2epd's planes (C)";
  if (settingsUsed.layout.unit) return name.endsWith('.h') ? 'the header' : 'the unit (C)';
  return 'the ' + settingsUsed.layout.layout + ' layout (C)';
}

function showFiles(files, settingsUsed) {
  for (const url of downloads) URL.revokeObjectURL(url);
  downloads = [];
  const list = $('downloads');
  list.replaceChildren();
  for (const [name, bytes] of Object.entries(files)) {
    const url = URL.createObjectURL(new Blob([bytes]));
    downloads.push(url);
    const link = document.createElement('a');
    link.href = url;
    link.download = name;
    link.textContent = name;
    link.title = describe(name, settingsUsed);
    link.setAttribute('aria-label', 'Download ' + name + ', ' + describe(name, settingsUsed));
    const item = document.createElement('li');
    item.appendChild(link);
    list.appendChild(item);
  }
  const preview = Object.keys(files).find((name) => name.endsWith('-preview.png'));
  const image = new Blob([files[preview]], { type: 'image/png' });
  const url = URL.createObjectURL(image);
  downloads.push(url);
  const panelText = 'The ' + settingsUsed.layout.layout + ' layout of ' + picture.name +
    ' as the panel shows it';
  for (const id of ['preview-actual', 'preview-large']) {
    const img = $(id);
    img.src = url;
    img.alt = panelText;
    img.hidden = false;
  }
  $('preview-actual').onload = () => {
    const w = $('preview-actual').naturalWidth;
    const scale = w <= 200 ? 4 : w <= 400 ? 2 : 1;
    $('preview-large').style.width = w * scale + 'px';
  };
  // The C text to copy: the layout's file, or the unit.
  const base = settingsUsed.stem + '_' + settingsUsed.layout.layout;
  const text = files[base + '.h'] && !settingsUsed.layout.unit ? files[base + '.h'] : files[base + '.c'];
  $('copy').disabled = !text;
  $('copy').onclick = () => copyText(new TextDecoder().decode(text));
}

function copyText(text) {
  const done = () => { $('copied').textContent = 'Copied.'; };
  if (navigator.clipboard && navigator.clipboard.writeText) {
    navigator.clipboard.writeText(text).then(done, () => copyByHand(text, done));
  } else {
    copyByHand(text, done);
  }
}

function copyByHand(text, done) {
  const area = document.createElement('textarea');
  area.value = text;
  document.body.appendChild(area);
  area.select();
  if (document.execCommand('copy')) done();
  area.remove();
}

worker.onmessage = (event) => {
  const answer = event.data;
  if (answer.id !== latest) return;  // a later request is on its way
  // How many requests have been answered, for whoever waits for the next one.
  $('status').dataset.answered = String(answer.id);
  const used = pending;
  clearErrors();
  $('warning').textContent = '';
  if (answer.failure) {
    $('status').textContent = 'The page failed: ' + answer.failure;
    return;
  }
  for (const step of ['prepare', 'convert', 'layout', 'preview']) {
    const result = answer.steps[step];
    if (result && result.status !== 0) {
      showError(step, result.console);
      return;
    }
  }
  const prepare = answer.steps.prepare;
  if (prepare && prepare.warnings) $('warning').textContent = shown(prepare.warnings.trim());
  fillTable($('counts'), counts(answer.steps.preview.console));
  fillTable($('flash'), flash(answer.steps.layout.console));
  showFiles(answer.files, used);
  const size = /(\d+) x (\d+) pixels/.exec(answer.steps.preview.console);
  $('status').textContent = 'Drawn: ' + picture.name + ', ' + (size ? size[1] + ' × ' + size[2] +
    ' pixels, ' : '') + 'in the ' + used.layout.layout + ' layout.';
};

let pending = null;
let timer = 0;
let asked = '';  // the picture and the settings of the last request

// Draws again a moment after the last change. A change that asks for what was asked last is
// not drawn again: a text box that loses its focus says "change" after its "input" did, and
// drawing again would replace the downloads while they are being clicked.
function redraw() {
  if (!picture) return;
  clearTimeout(timer);
  timer = setTimeout(() => {
    const wanted = settings();
    const ask = JSON.stringify([picture.serial, wanted]);
    if (ask === asked) return;
    asked = ask;
    pending = wanted;
    latest += 1;
    $('status').dataset.asked = String(latest);
    $('status').textContent = 'Drawing…';
    worker.postMessage({ id: latest, picture, settings: pending });
  }, 120);
}

function takePicture(file) {
  if (!file) return;
  file.arrayBuffer().then((bytes) => {
    serial += 1;
    picture = { name: file.name, bytes, serial };
    $('picture-name').textContent = file.name + ', ' + bytes.byteLength.toLocaleString('en') +
      ' bytes';
    redraw();
  });
}

$('picture').addEventListener('change', () => takePicture($('picture').files[0]));
const drop = $('drop');
drop.addEventListener('dragover', (event) => {
  event.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (event) => {
  event.preventDefault();
  drop.classList.remove('over');
  takePicture(event.dataTransfer.files[0]);
});

$('size-preset').addEventListener('change', () => {
  $('other-size').hidden = $('size-preset').value !== 'other';
});
$('panel').addEventListener('change', () => {
  if (!layoutChosen) {
    $('layout').value = $('panel').value;
    showLayoutOptions();
  }
});
$('layout').addEventListener('change', () => {
  layoutChosen = true;
  showLayoutOptions();
});
for (const input of document.querySelectorAll('input[name="output"]')) {
  input.addEventListener('change', showLayoutOptions);
}
for (const element of document.querySelectorAll('main select, main input:not([type="file"])')) {
  element.addEventListener('change', redraw);
  if (element.type === 'text' || element.type === 'number') element.addEventListener('input', redraw);
}
showLayoutOptions();
