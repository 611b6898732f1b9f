// Cuts the asset pack into the parts the browser page streams (web/site/split.js says which
// file goes where), writes each part as one file under SITE/pack/ with a content hash in its
// name, the index the page reads (SITE/pack.js) and the service worker (SITE/sw.js, from
// web/page/sw.js) with this build's name and the site's own files, which it keeps for offline
// play. Which screen needs which file comes from the native game: the QA port's `dump files`
// after a walk through the menus and after each level's script.
//
//   node web/site/pack_site.js PACK NATIVE_DUSKFELL QA_SCRIPTS SITE [--jobs N]
//
// A part's file: a 4-byte little-endian length, that many bytes of JSON naming its files and
// their sizes ([["name", bytes], ...], names as the game's file system has them, "2x/" for the
// denser pictures), then the files' bytes one after the other.
'use strict';
const {spawn} = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const {assign, partOrder, levelNeeds} = require('./split');

// The main screen as it starts, until its gear column has unfolded: run once for each of the
// game's languages, whose titles differ.
const kLanguages = ['pl', 'zh', 'en', 'fr', 'de', 'nl', 'ru', 'pt', 'hu', 'ja', 'es'];
const kStartWalk = 'wait 3\ndump files\n';

// The menus as a child goes through them: the gear column and its sound button, the language
// panel with every language chosen once (each title), the album, the level screen and an entry
// loading screen. Each step is followed by a dump, so a step that fails keeps what came before.
function menusWalk() {
  const steps = ['wait 3', 'tap-node Sound-On_Duskfell.png\nwait 0.5',
                 'tap-node Sound-Off_Duskfell.png\nwait 0.5'];
  for (let language = 1; language <= 11; language++) {
    steps.push(`tap-node Multi_Button_Duskfell.png\nwait 2.5\n` +
               `tap-node Language_${language}_Duskfell.png\nwait 1`);
  }
  steps.push('tap-node Album_Button_Duskfell.png\nwait 1\nnative KeybackCalled\nwait 1',
             'tap 512 240\nwait 1.5', 'tap-node LevelScreen_Button_1_Duskfell.png\nwait 1');
  return steps.map((step) => `${step}\ndump files\n`).join('');
}

// Runs one script headless on a store of its own; resolves with the names of the last dump
// and how the run ended.
function trace(native, script, work, flags = []) {
  const store = fs.mkdtempSync(path.join(work, 'store-'));
  return new Promise((resolve, reject) => {
    const child = spawn(native, ['--headless', '--fresh', '--store', path.join(store, 's.sqlite'),
                                 ...flags, '--script', '-'], {stdio: ['pipe', 'pipe', 'pipe']});
    let out = '', err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    child.on('error', reject);
    child.on('close', (code) => {
      const dumps = [];
      let current = null;
      for (const line of out.split('\n')) {
        if (line.startsWith('{"file":')) {
          if (!current) dumps.push(current = new Set());
          // A denser picture asked for is its picture's, whose part carries both densities.
          current.add(JSON.parse(line).file.replace(/^2x\//, ''));
        } else {
          current = null;
        }
      }
      resolve({names: dumps.length ? dumps[dumps.length - 1] : new Set(), code,
               error: err.trim().split('\n')[0] || ''});
    });
    child.stdin.end(script);
  });
}

// Runs `tasks` (functions returning promises), at most `jobs` at a time, keeping their order.
async function pool(tasks, jobs) {
  const results = new Array(tasks.length);
  let next = 0;
  async function worker() {
    while (next < tasks.length) {
      const i = next++;
      results[i] = await tasks[i]();
    }
  }
  await Promise.all(Array.from({length: Math.min(jobs, tasks.length)}, worker));
  return results;
}

function readManifest(pack) {
  const files = [];
  for (const line of fs.readFileSync(path.join(pack, 'manifest.tsv'), 'utf8').split('\n')) {
    if (!line || line.startsWith('#')) continue;
    const [name, kind] = line.split('\t');
    files.push({name, kind});
  }
  return files;
}

function hash(data, length = 12) {
  return crypto.createHash('sha256').update(data).digest('hex').slice(0, length);
}

// One part's file at one density: the denser set takes each picture's "2x/" file where the
// pack has one and the file itself for everything else.
function partBytes(pack, names, density) {
  const entries = [], chunks = [];
  for (const name of names) {
    let stored = name;
    if (density === 2 && fs.existsSync(path.join(pack, '2x', name))) stored = `2x/${name}`;
    const data = fs.readFileSync(path.join(pack, stored));
    entries.push([stored, data.length]);
    chunks.push(data);
  }
  const header = Buffer.from(JSON.stringify(entries), 'utf8');
  const length = Buffer.alloc(4);
  length.writeUInt32LE(header.length);
  return Buffer.concat([length, header, ...chunks]);
}

// Every file of the site folder but the worker itself and the parts, as the worker names them.
function shellFiles(site) {
  const out = [];
  (function walk(dir, prefix) {
    for (const entry of fs.readdirSync(dir, {withFileTypes: true}).sort((a, b) =>
      a.name < b.name ? -1 : 1)) {
      const rel = prefix + entry.name;
      if (entry.isDirectory()) {
        if (rel !== 'pack') walk(path.join(dir, entry.name), `${rel}/`);
      } else if (rel !== 'sw.js') {
        out.push(rel);
      }
    }
  })(site, '');
  return out;
}

async function main() {
  const args = process.argv.slice(2);
  const jobsAt = args.indexOf('--jobs');
  const jobs = jobsAt >= 0 ? Math.max(1, Number(args.splice(jobsAt, 2)[1]) || 1) : os.cpus().length;
  const [pack, native, scripts, site] = args;
  if (!site) {
    console.error('usage: node web/site/pack_site.js PACK NATIVE_DUSKFELL QA_SCRIPTS SITE ' +
                  '[--jobs N]');
    process.exit(2);
  }
  const manifest = readManifest(pack);
  for (const {name} of manifest) {
    if (!fs.existsSync(path.join(pack, name))) throw new Error(`the pack has no ${name}`);
  }

  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'duskfell-pack-'));
  const levelScripts = fs.readdirSync(scripts)
    .map((file) => /^level_(\d+)_.*\.qa$/.exec(file))
    .filter(Boolean)
    .map((m) => ({level: Number(m[1]), file: path.join(scripts, m[0])}));
  const runs = await pool([
    () => trace(native, menusWalk(), work),
    ...kLanguages.map((code) => () =>
      trace(native, kStartWalk, work, ['--device-language', code])),
    ...levelScripts.map(({file}) => () =>
      trace(native, `${fs.readFileSync(file, 'utf8')}\ndump files\n`, work)),
  ], jobs);
  fs.rmSync(work, {recursive: true, force: true});
  const menus = runs[0];
  const startRuns = runs.slice(1, 1 + kLanguages.length);
  const levelRuns = runs.slice(1 + kLanguages.length);
  const start = new Set();
  for (const run of startRuns) {
    if (run.code !== 0) throw new Error(`the game did not start: ${run.error}`);
    for (const name of run.names) start.add(name);
  }
  if (menus.code !== 0) {
    console.warn(`web: the walk through the menus stopped early (${menus.error}); the files ` +
                 'of its later screens go by their names');
  }
  const levels = new Map();
  levelScripts.forEach(({level, file}, i) => {
    const run = levelRuns[i];
    if (run.code !== 0) {
      console.warn(`web: ${path.basename(file)} failed (${run.error}); level ${level}'s files ` +
                   'go by their names');
      return;
    }
    const names = levels.get(level) || new Set();
    for (const name of run.names) names.add(name);
    levels.set(level, names);
  });

  const kinds = new Map(manifest.map(({name, kind}) => [name, kind]));
  const late = new Set([...start].filter((name) => kinds.get(name) === 'music'));
  const parts = assign({files: manifest.map(({name}) => name), start, menus: menus.names, levels,
                        late});
  // The pack's table of sizes goes with the start where the pack has denser pictures, which
  // the picture cache sizes by it.
  if (fs.existsSync(path.join(pack, '2x'))) parts.set('manifest.tsv', 'start');

  const densities = [1];
  if (fs.existsSync(path.join(pack, '2x'))) densities.push(2);
  fs.rmSync(path.join(site, 'pack'), {recursive: true, force: true});
  fs.mkdirSync(path.join(site, 'pack'), {recursive: true});
  const index = {build: '', densities, parts: [], needs: levelNeeds(parts),
                 late: Object.fromEntries([...late].map((name) => [name, parts.get(name)]))};
  const summary = [];
  for (const part of partOrder(parts)) {
    const names = [...parts].filter(([, p]) => p === part).map(([name]) => name);
    const entry = {name: part, files: names.length, at: {}};
    for (const density of densities) {
      const bytes = partBytes(pack, names, density);
      const url = `pack/${part}-${density}x-${hash(bytes)}.bin`;
      fs.writeFileSync(path.join(site, url), bytes);
      entry.at[density] = {url, bytes: bytes.length};
    }
    index.parts.push(entry);
    summary.push(`${part} ${(entry.at[1].bytes / 1048576).toFixed(2)}`);
  }

  // The build's name: everything the page loads, so that any change is a new build whose
  // worker replaces the old one and its cache.
  const shell = shellFiles(site).filter((file) => file !== 'pack.js');
  const digest = crypto.createHash('sha256');
  for (const file of shell) digest.update(file).update(fs.readFileSync(path.join(site, file)));
  for (const part of index.parts) for (const d of densities) digest.update(part.at[d].url);
  index.build = digest.digest('hex').slice(0, 16);
  fs.writeFileSync(path.join(site, 'pack.js'),
                   '// The pack\'s parts for the page (written by web/site/pack_site.js).\n' +
                   `self.duskfellPack = ${JSON.stringify(index)};\n`);
  shell.push('pack.js');
  const template = fs.readFileSync(path.join(__dirname, '..', 'page', 'sw.js'), 'utf8');
  if (!template.includes("'@BUILD@'") || !template.includes('[/* @SHELL@ */]')) {
    throw new Error('web/page/sw.js lacks its @BUILD@ or @SHELL@ place');
  }
  fs.writeFileSync(path.join(site, 'sw.js'),
                   template.replace("'@BUILD@'", JSON.stringify(index.build))
                     .replace('[/* @SHELL@ */]', JSON.stringify(['./', ...shell])));
  console.log(`web: pack in ${index.parts.length} parts (MiB at 1x: ${summary.join(', ')}), ` +
              `build ${index.build}`);
}

main().catch((e) => {
  console.error(`web: ${e.message}`);
  process.exit(1);
});
