// The page's worker: runs the programs' steps in the module (pako and the module come before
// this script in the worker's source) on files of its own file system, and posts back the files
// that they wrote and what they printed. A step runs again only where its input or its
// settings changed.
'use strict';

const ready = createBmp2epd().then((module) => {
  module.FS.mkdir('/work');
  module.FS.mkdir('/work/picture');
  module.FS.chdir('/work');
  return module;
});

// What a step printed: its status, its console and its warnings.
function called(module, name, args) {
  const types = args.map((a) => (typeof a === 'number' ? 'number' : 'string'));
  const at = module.ccall(name, 'number', types, args);
  const text = module.UTF8ToString(at);
  module._free(at);
  const end = text.indexOf('\n');
  const [console, warnings] = text.slice(end + 1).split('\x1f');
  return { status: Number(text.slice(0, end)), console, warnings };
}

function read(module, path) {
  return module.FS.readFile(path);
}

function remove(module, path) {
  try {
    module.FS.unlink(path);
  } catch (e) {
    // Not there: nothing to take away.
  }
}

// The last run's keys and results, step by step.
const done = {};

function run(module, request) {
  const { picture, settings } = request;
  const stem = settings.stem;
  const answer = { id: request.id, steps: {}, files: {} };
  const pictureKey = picture.name + '\n' + picture.serial;
  if (done.picture !== pictureKey) {
    if (done.picturePath) remove(module, done.picturePath);
    done.picturePath = 'picture/' + picture.name;
    module.FS.writeFile(done.picturePath, new Uint8Array(picture.bytes));
    done.picture = pictureKey;
    done.prepare = null;
  }

  // bmp2epd-prepare, then bmp2epd.
  const prepared = stem + '.bmp';
  const source = stem + '.c';
  const p = settings.prepare;
  const prepareKey = JSON.stringify([pictureKey, stem, p]);
  if (done.prepare !== prepareKey) {
    done.prepare = null;
    done.layout = null;
    const step = called(module, 'bmp2epd_web_prepare',
      [done.picturePath, prepared, p.size, p.contain ? 1 : 0, p.rotate, p.panel, p.palette,
        p.dither]);
    answer.steps.prepare = step;
    if (step.status !== 0) return answer;
    const converted = called(module, 'bmp2epd_web_convert', [prepared, source]);
    answer.steps.convert = converted;
    if (converted.status !== 0) return answer;
    done.prepare = prepareKey;
    done.prepareSteps = { prepare: step, convert: converted };
  } else {
    Object.assign(answer.steps, done.prepareSteps);
  }
  answer.files[prepared] = read(module, prepared);
  answer.files[source] = read(module, source);

  // bmp2epd-layout, then bmp2epd-preview of what it wrote.
  const l = settings.layout;
  const layoutKey = JSON.stringify([prepareKey, l]);
  if (done.layout !== layoutKey) {
    done.layout = null;
    for (const name of done.layoutFiles || []) remove(module, name);
    const base = stem + '_' + l.layout;
    const out = l.unit ? base + '.c' : base + '.h';
    const header = l.unit ? base + '.h' : '';
    const step = called(module, 'bmp2epd_web_layout',
      [l.layout, source, out, header, l.mid, l.red, l.ink, l.rotate, l.pad, l.compress ? 1 : 0]);
    answer.steps.layout = step;
    if (step.status !== 0) return answer;
    done.layoutFiles = header ? [out, header] : [out];
    // The planes' own layout is drawn for the panel that they were prepared for; every other
    // as its layout's panel shows it.
    const preview = base + '-preview.png';
    const drawn = l.layout === 'planes'
      ? called(module, 'bmp2epd_web_preview', [source, preview, p.panel, l.palette])
      : called(module, 'bmp2epd_web_preview', [out, preview, '', l.palette]);
    answer.steps.preview = drawn;
    if (drawn.status !== 0) return answer;
    done.layoutFiles.push(preview);
    done.layout = layoutKey;
    done.layoutSteps = { layout: step, preview: drawn };
    done.compressed = /its rows compressed/.test(step.console);
  } else {
    Object.assign(answer.steps, done.layoutSteps);
  }
  for (const name of done.layoutFiles) answer.files[name] = read(module, name);
  if (done.compressed) {
    // The decoder's files, as the build put them in the module.
    for (const name of module.FS.readdir('/firmware')) {
      if (name !== '.' && name !== '..') answer.files[name] = read(module, '/firmware/' + name);
    }
  }
  answer.ok = true;
  return answer;
}

onmessage = (event) => {
  ready.then((module) => {
    let answer;
    try {
      answer = run(module, event.data);
    } catch (e) {
      answer = { id: event.data.id, steps: {}, files: {}, failure: String(e) };
    }
    postMessage(answer);
  });
};
