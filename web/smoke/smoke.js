// The browser build played in headless Chromium, as a player would: the page loads and draws
// the main screen at the window's own pixels, kept at 4:3 with the background in the bars
// (compared with the native build's picture of the same frame) with the game's own icon, a tap
// in a bar does nothing, a mouse tap on the play button reaches the level screen, the first tap
// of a mouse, a finger or a pen starts the sound, a finger's tap on a locked item asks for the
// video, the reward unlocks it, and the unlock is still there after the page is reloaded; a
// screen of twice the pixels loads the denser pack and draws at its own size; a touch screen
// held upright shows a tablet turning over a game that waits. The pack streams: a level whose
// files have not come waits on its loading screen; on an emulated 32 Mbit/s line the first
// frame comes before most of the pack. The game installs, plays with the network off, and a new
// build replaces the old one. No page writes an error or a warning on the console. With
// --figures it also prints what a frame costs in the browser against the native build.
//
//   node web/smoke/smoke.js SITE NATIVE_DUSKFELL [--figures]
'use strict';
const {spawnSync} = require('child_process');
const crypto = require('crypto');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {Chromium} = require('./chromium');
const {serve} = require('./serve');

const [site, native] = process.argv.slice(2);
const figures = process.argv.includes('--figures');
if (!site || !native) {
  console.error('usage: node web/smoke/smoke.js SITE NATIVE_DUSKFELL [--figures]');
  process.exit(2);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'duskfell-web-smoke-'));

// The native headless build, on a fresh store of its own; its stdout is the event log.
function runNative(script, flags = []) {
  const store = path.join(work, `native-${Date.now()}-${Math.random()}.sqlite`);
  const run = spawnSync(native, ['--headless', '--fresh', '--store', store,
                                 '--device-language', 'en', ...flags, '--script', '-'],
                        {input: script, encoding: 'utf8', maxBuffer: 64 << 20});
  if (run.status !== 0) throw new Error(`native run failed (${run.status}): ${run.stderr}`);
  return run.stdout;
}

// The level row is dragged to level 13 (four drags from its start) and the girl's dress-up
// opened, as the QA scripts do.
function toGirlDressUp(drags = 4) {
  return [...Array(drags).fill('drag 900 400 100 400 20\nwait 2'),
          'tap-node LevelScreen_Button_13_Duskfell.png', 'wait 8', 'expect scene Girl_DressUp',
  ].join('\n');
}
const kLockedItem = 'Girl_DressUp_Panel_Item_1_2_Duskfell.png';
const kLockKey = 'Girl_DressUp_Item_lock[1][2]';

let passed = 0, failed = 0;
async function check(name, body) {
  try {
    await body();
    passed++;
    console.log(`ok: ${name}`);
  } catch (e) {
    failed++;
    console.log(`FAILED: ${name}: ${e.message}`);
  }
}
function assert(condition, message) {
  if (!condition) throw new Error(message);
}

class Game {
  constructor(page, base) {
    this.page = page;
    this.base = base;
  }

  async open(url) {
    await this.page.goto(url);
    await this.started();
  }
  async started() {
    const state = await this.page.waitFor(
      '(window.duskfell && (duskfell.failed || duskfell.firstFrameMs)) && ' +
      '{failed: duskfell.failed, firstFrameMs: duskfell.firstFrameMs}');
    assert(!state.failed, `the game stopped: ${state.failed}`);
    return state;
  }
  // QA-port commands in the page; fails with the driver's message unless they all pass.
  async qa(commands) {
    const result = await this.page.evaluate(`duskfell.qa(${JSON.stringify(commands)})`);
    assert(result.code === 0, `"${commands.split('\n').join('; ')}" gave ${result.code}: ` +
                              result.messages.join(' | '));
    return result.lines;
  }
  // A design point (origin lower left) as a point of the page: the canvas holds the game's
  // frame, in which the design area is kept at 4:3, centred, in whole pixels (as the game's
  // FrameLayout lays it), unless stretched.
  async pagePoint(x, y) {
    const r = await this.page.evaluate(
      '(() => { const c = document.getElementById("canvas"), r = c.getBoundingClientRect();' +
      ' return {left: r.left, top: r.top, width: r.width, height: r.height, w: c.width,' +
      ' h: c.height}; })()');
    const area = gameArea(r.w, r.h);
    const px = area.x0 + x * (area.x1 - area.x0) / 1024;
    const py = area.y0 + (768 - y) * (area.y1 - area.y0) / 768;
    return {x: r.left + px * r.width / r.w, y: r.top + py * r.height / r.h};
  }
  // The middle of the first visible node showing `picture`, from the QA port's tree dump.
  async nodeCentre(picture) {
    const lines = await this.qa('dump tree');
    for (const line of lines) {
      const node = JSON.parse(line);
      if (node.picture === picture && node.visible !== false) {
        const [x0, y0, x1, y1] = node.box;
        return {x: (x0 + x1) / 2, y: (y0 + y1) / 2};
      }
    }
    throw new Error(`no node shows ${picture}`);
  }
  // What the host's screens show: 1 a notice, 2 the rewarded video, 4 the exit dialog.
  screens() { return this.page.evaluate('Module._duskfell_screens_showing()'); }
  // A press, `steps` moves and a release, a frame apart each, as the QA port's drag.
  async mouseDrag(x1, y1, x2, y2, steps) {
    const from = await this.pagePoint(x1, y1), to = await this.pagePoint(x2, y2);
    await this.page.mouse('mousePressed', from.x, from.y);
    await this.qa('frames 1');
    for (let i = 1; i <= steps; i++) {
      await this.page.mouse('mouseMoved', from.x + (to.x - from.x) * i / steps,
                            from.y + (to.y - from.y) * i / steps);
      await this.qa('frames 1');
    }
    await this.page.mouse('mouseReleased', to.x, to.y);
    await this.qa('frames 1');
  }
  // A press and a release one frame apart, as the QA port's tap.
  async mouseTap(x, y) {
    const p = await this.pagePoint(x, y);
    await this.page.mouse('mousePressed', p.x, p.y);
    await this.qa('frames 1');
    await this.page.mouse('mouseReleased', p.x, p.y);
    await this.qa('frames 1');
  }
  async penTap(x, y) {
    const p = await this.pagePoint(x, y);
    await this.page.mouse('mousePressed', p.x, p.y, 'pen');
    await this.qa('frames 1');
    await this.page.mouse('mouseReleased', p.x, p.y, 'pen');
    await this.qa('frames 1');
  }
  async fingerTap(x, y) {
    const p = await this.pagePoint(x, y);
    await this.page.touch('touchStart', p.x, p.y);
    await this.qa('frames 1');
    await this.page.touch('touchEnd', p.x, p.y);
    await this.qa('frames 1');
  }
}

// The game area of a frame of w by h pixels kept at 4:3, as the game lays it out.
function gameArea(w, h) {
  const s = Math.min(w / 1024, h / 768);
  const gw = Math.min(w, Math.max(1, Math.round(1024 * s)));
  const gh = Math.min(h, Math.max(1, Math.round(768 * s)));
  const x0 = Math.floor((w - gw) / 2), y0 = Math.floor((h - gh) / 2);
  return {x0: x0, y0: y0, x1: x0 + gw, y1: y0 + gh};
}

// Compares the game's canvas with the picture at `url` (of the canvas's size): the mean
// difference of a pixel's channels and the share of pixels that differ visibly.
const kCompare = `(async (url) => {
  const picture = new Image();
  picture.src = url;
  await picture.decode();
  const canvas = document.getElementById('canvas');
  const w = canvas.width, h = canvas.height;
  if (picture.width !== w || picture.height !== h) return {size: [picture.width, picture.height]};
  const scratch = document.createElement('canvas');
  scratch.width = w;
  scratch.height = h;
  const g = scratch.getContext('2d');
  g.drawImage(picture, 0, 0);
  const a = g.getImageData(0, 0, w, h).data;
  const b = canvas.getContext('2d').getImageData(0, 0, w, h).data;
  let sum = 0, visible = 0;
  for (let i = 0; i < a.length; i += 4) {
    const d = Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]),
                       Math.abs(a[i + 2] - b[i + 2]));
    sum += d;
    if (d > 24) visible++;
  }
  return {mean: sum / (a.length / 4), visible: visible / (a.length / 4)};
})`;

// A copy of the site as the next build would be: the same files under another build's name.
function nextBuild(from) {
  const to = fs.mkdtempSync(path.join(work, 'next-build-'));
  fs.cpSync(from, to, {recursive: true});
  const build = /"build":"([0-9a-f]+)"/.exec(fs.readFileSync(path.join(from, 'pack.js'), 'utf8'))[1];
  const next = crypto.createHash('sha256').update(`${build} next`).digest('hex').slice(0, build.length);
  for (const file of ['pack.js', 'sw.js']) {
    const text = fs.readFileSync(path.join(from, file), 'utf8');
    fs.writeFileSync(path.join(to, file), text.split(build).join(next));
  }
  return {root: to, build: next};
}

// Console lines that are the page's own faults: errors and warnings of its scripts and of the
// browser about it (a missing file, a refused AudioContext), not of what a test ran in it (its
// pictures read back from the canvas).
function consoleFaults(pages) {
  const out = [];
  for (const page of pages) {
    for (const e of page.errors) out.push(`uncaught: ${e}`);
    for (const line of page.console) {
      if (/^(error|warning|warn|assert)$/.test(line.level) && !line.byTest)
        out.push(`${line.level}: ${line.text}`);
    }
  }
  return out;
}

// By the page's own clock: the bytes that came over the network before `untilMs`, the
// navigation and every resource that ended by then, headers included.
const kBytes = `((untilMs) => {
  const entries = [...performance.getEntriesByType('navigation'),
                   ...performance.getEntriesByType('resource')];
  let before = 0;
  for (const e of entries) if (e.responseEnd <= untilMs) before += e.transferSize;
  return {before};
})`;

// Every file of the site, in bytes.
function siteBytes() {
  let bytes = 0;
  (function walk(dir) {
    for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else bytes += fs.statSync(full).size;
    }
  })(site);
  return bytes;
}

async function main() {
  // The window's size: the canvas and the game's frame are its pixels.
  const kWindow = {width: 1280, height: 800};
  const nativeShot = path.join(work, 'native-main.png');
  runNative(`wait 1\nscreenshot ${nativeShot}\n`,
            ['--frame', `${kWindow.width}x${kWindow.height}`]);
  const server = await serve(site, 0, {'/native-main.png': nativeShot});
  const port = server.address().port;
  const base = `http://127.0.0.1:${port}/index.html?lang=en&manual`;
  const browser = await Chromium.launch();
  const pages = [];
  async function newPage({width = kWindow.width, height = kWindow.height, scale = 1, touch = true,
                          mobile = false} = {}) {
    const page = await browser.newPage();
    pages.push(page);
    // A window of another shape than the game's: the game keeps its shape in the canvas and
    // the taps are mapped.
    await page.send('Emulation.setDeviceMetricsOverride',
                    {width, height, deviceScaleFactor: scale, mobile});
    if (touch) {
      await page.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 1});
    }
    return page;
  }
  const report = {};
  const servers = [server];
  try {
    const page = await newPage();
    const game = new Game(page, base);

    await check('the page loads and draws the main screen', async () => {
      await page.goto(base);
      report.firstFrameMs = (await game.started()).firstFrameMs;
      await game.qa('wait 1\nexpect scene Mainscreen');
    });
    await check('the main screen matches the native build\'s picture of the same frame',
                async () => {
      const diff = await page.evaluate(`${kCompare}('/native-main.png')`);
      report.pictureDifference = diff;
      assert(!diff.size, `the canvas is not the window's ${kWindow.width}x${kWindow.height} ` +
                         `pixels, which the native picture is (${diff.size})`);
      assert(diff.visible < 0.005 && diff.mean < 1.5,
             `mean difference ${diff.mean.toFixed(2)}, ${(100 * diff.visible).toFixed(2)} % ` +
             'of the pixels visibly different');
    });
    await check('the page names the game\'s own icon, and the manifest the same in two sizes',
                async () => {
      const icons = await page.evaluate(`(async () => {
        const links = [...document.querySelectorAll('link[rel~="icon"], link[rel="manifest"]')];
        const manifest = await (await fetch(document.querySelector('link[rel="manifest"]').href))
                                 .json();
        const sizes = [];
        for (const icon of manifest.icons) {
          const picture = new Image();
          picture.src = new URL(icon.src, location.href);
          await picture.decode();
          sizes.push([icon.sizes, picture.naturalWidth + 'x' + picture.naturalHeight]);
        }
        return {links: links.length, sizes, display: manifest.display,
                orientation: manifest.orientation};
      })()`);
      assert(icons.links >= 2, `${icons.links} icon and manifest links`);
      for (const [said, real] of icons.sizes) assert(said === real, `${said} is ${real}`);
      assert(icons.sizes.some(([said]) => said === '512x512') &&
             icons.sizes.some(([said]) => said === '192x192'), JSON.stringify(icons.sizes));
      assert(icons.display === 'fullscreen' && icons.orientation === 'landscape',
             JSON.stringify(icons));
    });
    // The levels below need their parts of the pack.
    await page.waitFor('duskfell.pack.complete', 30000);
    await check('the rate button shows the desktop host\'s notice of the store', async () => {
      // The gear column unfolds at the start; its buttons answer once it has.
      await game.qa('wait 3');
      const rate = await game.nodeCentre('Rate-Us_Duskfell.png');
      await game.mouseTap(rate.x, rate.y);
      await game.qa('expect log host showRatingBarDialog\nexpect log window notice store-rating');
      assert((await game.screens()) & 1, 'no notice on show');
      await game.qa('wait 2.5');
      assert(!((await game.screens()) & 1), 'the notice stays');
    });
    await check('the bars beside the game show its background, and a tap there does nothing',
                async () => {
      const bar = await page.evaluate(`(() => {
        const c = document.getElementById('canvas');
        const p = c.getContext('2d').getImageData(20, c.height >> 1, 1, 1).data;
        return p[0] + p[1] + p[2];
      })()`);
      assert(bar > 150, `the bar is nearly black (${bar})`);
      const r = await page.evaluate('document.getElementById("canvas").getBoundingClientRect().left');
      await page.mouse('mousePressed', r + 20, kWindow.height / 2);
      await game.qa('frames 1');
      await page.mouse('mouseReleased', r + 20, kWindow.height / 2);
      await game.qa('frames 1\nexpect scene Mainscreen');
    });
    await check('a mouse tap on the play button reaches the level screen', async () => {
      await game.mouseTap(512, 240);
      await game.qa('wait 0.5\nexpect scene LevelScreen');
    });
    await check('the mouse\'s first tap starts the sound, and the browser decodes the game\'s ' +
                'MP3s', async () => {
      const audio = await page.waitFor(`${kSounding} && (() => {
        const a = Module.duskfellAudio;
        const decoded = [...a.buffers.entries()].filter(([, b]) => b instanceof AudioBuffer);
        return decoded.length > 0 &&
               {decoded: decoded.map(([name]) => name), music: a.music.buffer.duration};
      })()`, 10000);
      report.decodedSounds = audio.decoded.map((name) => path.basename(name));
      // The browser read the encoder-delay tag: the decoded loop is exactly the piece's 64 s,
      // with no silent lead-in to stutter through at every turn.
      assert(Math.abs(audio.music - 64) < 0.002, `the music decodes to ${audio.music} s`);
    });
    await check('Escape and the browser\'s back go back as the phone\'s back button does',
                async () => {
      await page.press('Escape', 27);
      await game.qa('wait 1\nexpect scene Mainscreen');
      await game.mouseTap(512, 240);
      await game.qa('wait 0.5\nexpect scene LevelScreen');
      await page.evaluate('history.back()');
      await page.waitFor('history.state && history.state.duskfell');
      await game.qa('wait 1\nexpect scene Mainscreen');
      // On the main screen it asks whether to leave; Escape keeps the game.
      await page.press('Escape', 27);
      await game.qa('wait 0.2\nexpect log host extiDialog\nexpect log window exit-dialog');
      assert((await game.screens()) & 4, 'no exit dialog');
      await page.press('Escape', 27);
      await game.qa('frames 1\nexpect log window exit-dialog stay');
      assert(!((await game.screens()) & 4), 'the dialog stays');
      await game.mouseTap(512, 240);
      await game.qa('wait 0.5\nexpect scene LevelScreen');
    });
    await check('a mouse drag scrolls the level row', async () => {
      const before = await game.nodeCentre('LevelScreen_Button_1_Duskfell.png');
      await game.mouseDrag(900, 400, 100, 400, 20);
      await game.qa('wait 2');
      const after = await game.nodeCentre('LevelScreen_Button_1_Duskfell.png');
      assert(before.x - after.x > 300, `the row moved from ${before.x} to ${after.x}`);
    });
    await check('a finger on a locked item asks for the video, and the reward unlocks it',
                async () => {
      await game.qa(toGirlDressUp(3));  // the mouse drag above was the first
      await game.qa('tap-node Girl_DressUp_Button_1_Duskfell.png\nwait 0.6');
      const persists = await page.evaluate('duskfell.persists');
      const item = await game.nodeCentre(kLockedItem);
      await game.fingerTap(item.x, item.y);
      await game.qa(`expect log host callRewardedVideo\nexpect store ${kLockKey} false`);
      assert((await game.screens()) & 2, 'no video on show');
      await game.qa(`wait 3.1\nexpect store ${kLockKey} true\nexpect log window video done`);
      // Saved to the page's storage before the page goes.
      await page.waitFor(`duskfell.persists > ${persists}`, 10000);
    });
    await check('the unlock survives a reload', async () => {
      await page.reload();
      await game.started();
      await game.qa(`expect store ${kLockKey} true\nexpect store temp 1`);
    });
    await check('the exit dialog\'s tick leaves the page, back to where the player came from',
                async () => {
      await page.press('Escape', 27);
      await game.qa('wait 0.2\nexpect log window exit-dialog');
      await page.press('ArrowRight', 39);
      // The tick, chosen with the keys; the page goes at the next frame.
      await page.press('Enter', 13);
      await page.waitFor('location.href === "about:blank"', 10000);
    });
    await check('a screen of twice the pixels loads the denser pack and draws at its own size',
                async () => {
      const dense = await newPage({width: 1024, height: 768, scale: 2, touch: false});
      const big = new Game(dense, base);
      await big.open(base);
      await dense.waitFor('duskfell.pack.parts.get("menus").state === "done"', 30000);
      const shown = await dense.evaluate(`(() => {
        const c = document.getElementById('canvas');
        return {w: c.width, h: c.height, density: duskfell.pack.density};
      })()`);
      assert(shown.w === 2048 && shown.h === 1536 && shown.density === 2,
             `canvas ${shown.w}x${shown.h}, parts of density ${shown.density}`);
      await big.qa('wait 1\nexpect scene Mainscreen');
      await big.mouseTap(512, 240);
      await big.qa('wait 0.5\nexpect scene LevelScreen');
      const warned = (await dense.evaluate('duskfell.log')).filter((l) => / warn /.test(l));
      assert(warned.length === 0, warned.join(' | '));
    });

    await check('the first tap of a finger or of a pen starts the sound', async () => {
      for (const by of ['finger', 'pen']) {
        const tab = await newPage();
        const tabGame = new Game(tab, base);
        await tabGame.open(base);
        await tab.waitFor('duskfell.pack.parts.get("music").state === "done"', 30000);
        // On the title, clear of every button: the tap does nothing but start the sound.
        if (by === 'finger') await tabGame.fingerTap(512, 650);
        else await tabGame.penTap(512, 650);
        try {
          await tab.waitFor(kSounding, 5000);
        } catch (e) {
          throw new Error(`${by}: ${await tab.evaluate(kSoundState)}`);
        }
      }
    });

    await check('held upright, a touch screen shows a tablet turning on its side over the game, ' +
                'which waits meanwhile and goes on where it was', async () => {
      const tab = await newPage({width: 844, height: 390, mobile: true});
      const url = base.replace('&manual', '');
      const tabGame = new Game(tab, url);
      await tabGame.open(url);
      await tab.waitFor('duskfell.pack.complete', 30000);
      await tabGame.qa('tap 512 240');
      await tab.waitFor('duskfell.log.some((l) => / scene LevelScreen$/.test(l))', 10000);
      // The game's clock: the time stamp of a line it writes now.
      const clock = async () => Number(/^t=(\S+)/.exec((await tabGame.qa('echo clock'))[0])[1]);
      const runs = async () => {
        const from = await clock();
        await new Promise((r) => setTimeout(r, 600));
        return (await clock()) - from;
      };
      const turn = `(() => { const turn = document.getElementById('turn');
        const shown = getComputedStyle(turn).display !== 'none';
        return {shown, onTop: turn.contains(document.elementFromPoint(innerWidth / 2,
                                                                    innerHeight / 2))}; })()`;
      const rotate = (width, height) => tab.send('Emulation.setDeviceMetricsOverride', {
        width, height, deviceScaleFactor: 1, mobile: true,
        screenOrientation: width < height ? {type: 'portraitPrimary', angle: 0}
                                          : {type: 'landscapePrimary', angle: 90}});
      assert(!(await tab.evaluate(turn)).shown, 'the picture shows in landscape');
      assert(await runs() > 0.3, 'the game does not run in landscape');
      await rotate(390, 844);
      await tab.waitFor('duskfell.away', 5000);
      const upright = await tab.evaluate(turn);
      assert(upright.shown && upright.onTop, `the picture: ${JSON.stringify(upright)}`);
      assert(await runs() === 0, 'the game ran on while the picture showed');
      await rotate(844, 390);
      await tab.waitFor('!duskfell.away', 5000);
      assert(!(await tab.evaluate(turn)).shown, 'the picture stays');
      assert(await runs() > 0.3, 'the game did not go on');
      await tabGame.qa('expect scene LevelScreen');
    });

    // A fresh address is a first visit: nothing kept, no service worker.
    const held = await serve(site);
    servers.push(held);
    await check('a level whose files are still on their way waits on its loading screen, its ' +
                'bar at what has come, and starts once they are there', async () => {
      const release = held.hold(/\/pack\/level-18-/);
      const tab = await newPage();
      const url = `http://127.0.0.1:${held.address().port}/index.html?lang=en&manual`;
      const tabGame = new Game(tab, url);
      await tabGame.open(url);
      await tab.waitFor('[...duskfell.pack.parts.values()].filter((p) => p.state !== "done")' +
                        '.map((p) => p.name).join() === "level-18"', 30000);
      await tabGame.qa(['tap 512 240', 'wait 0.5', ...Array(5).fill('drag 900 400 100 400 20\nwait 2'),
                        'tap-node LevelScreen_Button_18_Duskfell.png', 'wait 12',
                        'expect scene LevelScreen'].join('\n'));
      const shown = async () => {
        for (const line of await tabGame.qa('dump tree')) {
          const node = JSON.parse(line);
          if (node.kind === 'Label' && /^\d+ $/.test(node.text || '')) return node.text;
        }
        return null;
      };
      // The shared part has come, level 18's own has not: the bar stands at that share.
      const share = await tab.evaluate('duskfell.pack.parts.get("shared").bytes / ' +
        '(duskfell.pack.parts.get("shared").bytes + duskfell.pack.parts.get("level-18").bytes)');
      const expected = `${3 * Math.floor(96 * share / 3)} `;
      const waiting = await shown();
      assert(waiting === expected, `the label shows "${waiting}", not "${expected}"`);
      release();
      await tab.waitFor('duskfell.pack.complete', 30000);
      await tabGame.qa('wait 9\nexpect scene Boy_DressUp');
      const warned = (await tab.evaluate('duskfell.log')).filter((l) => / warn /.test(l));
      assert(warned.length === 0, warned.join(' | '));
    });

    const line = await serve(site);
    servers.push(line);
    await warm(line);
    await check('on a 32 Mbit/s line with 40 ms latency the first frame comes before the rest ' +
                'of the pack, and level 1 plays after its loading screen', async () => {
      const tab = await newPage({touch: false});
      Object.assign(report, {line: await onTheLine(tab, `http://127.0.0.1:${line.address().port}` +
                                                        '/index.html?lang=en')});
      const cold = report.line.cold;
      assert(!cold.packCompleteAtFirstFrame, 'the whole pack came before the first frame');
      assert(cold.bytesBeforeFirstFrame < siteBytes() / 2,
             `${cold.bytesBeforeFirstFrame} of ${siteBytes()} bytes before the first frame`);
      assert(cold.level1Ms > 0, 'level 1 never started');
    });

    // Back on the first address, where the worker has kept everything by now.
    const offline = await newPage();
    const offlineGame = new Game(offline, base);
    await check('the game can be installed: a manifest, its icons and a service worker',
                async () => {
      await offlineGame.open(base);
      await offline.waitFor('duskfell.pack.offline', 30000);
      const {installabilityErrors} = await offline.send('Page.getInstallabilityErrors');
      assert(installabilityErrors.length === 0, JSON.stringify(installabilityErrors));
    });
    await check('with the network off a reload starts the game, the store is still there and ' +
                'level 1 plays', async () => {
      await server.shut();
      await offline.reload();
      await offlineGame.started();
      await offline.waitFor('duskfell.pack.complete', 30000);
      await offlineGame.qa(`expect store ${kLockKey} true\nexpect store temp 1`);
      await offlineGame.qa(level1Start());
      const warned = (await offline.evaluate('duskfell.log')).filter((l) => / warn /.test(l));
      assert(warned.length === 0, warned.join(' | '));
    });
    await check('a new build takes over at the next start and the old one\'s cache is gone',
                async () => {
      const next = nextBuild(site);
      const again = await serve(next.root, port, {'/native-main.png': nativeShot});
      servers.push(again);
      await offline.reload();
      await offline.waitFor(`window.duskfell && duskfell.pack && duskfell.pack.build === ` +
                            `${JSON.stringify(next.build)} && duskfell.firstFrameMs`, 30000);
      await offline.waitFor('duskfell.pack.complete', 30000);
      const names = await offline.waitFor(`caches.keys().then((names) =>
        names.length === 1 && names)`, 10000);
      assert(names[0] === `duskfell-${next.build}`, JSON.stringify(names));
      await offlineGame.qa(`expect store ${kLockKey} true`);
    });

    await check('the pages wrote no error and no warning on the console', async () => {
      const faults = consoleFaults(pages);
      assert(faults.length === 0, faults.join(' | '));
    });
    if (figures) {
      const freshServer = async () => {
        const fresh = await serve(site);
        servers.push(fresh);
        await warm(fresh);
        return fresh;
      };
      Object.assign(report, await measure(new Game(await newPage(), base), newPage, freshServer));
    }
  } finally {
    await browser.close();
    for (const s of servers) await s.shut();
  }
  report.sizes = sizes();
  console.log(`web figures: ${JSON.stringify(report)}`);
  fs.rmSync(work, {recursive: true, force: true});
  console.log(`web smoke: ${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

// Sound as the first gesture leaves it: the context running and the music playing.
const kSounding = `(() => {
  const a = Module.duskfellAudio;
  return !!(a && a.unlocked && a.ctx && a.ctx.state === 'running' && a.music && !a.music.paused);
})()`;
const kSoundState = `JSON.stringify((() => {
  const a = Module.duskfellAudio;
  return {unlocked: a.unlocked, ctx: a.ctx && a.ctx.state, music: !!a.music,
          paused: a.music && a.music.paused, waiting: !!a.musicWaiting};
})())`;

// From the main screen into the hand spa and its first step, as the level's script plays it.
function level1Start() {
  const script = fs.readFileSync(path.join(__dirname, '..', '..', 'tests', 'qa',
                                           'level_01_hand_spa.qa'), 'utf8').split('\n');
  const firstStep = script.findIndex((l) => /expect log sound play/.test(l));
  return script.slice(0, firstStep + 1).join('\n');
}

// A first visit and a second one on an emulated line (Network.emulateNetworkConditions): the
// bytes before the first frame, the first frame, and level 1 from the play button's tap to its
// scene, as a player's taps come (play at once, level 1 as soon as the level screen is there).
async function onTheLine(page, url) {
  await page.send('Network.enable');
  await page.send('Network.emulateNetworkConditions', {
    offline: false, latency: 40, downloadThroughput: 32e6 / 8, uploadThroughput: 32e6 / 8,
  });
  const out = {};
  for (const visit of ['cold', 'kept']) {
    if (visit === 'cold') await page.goto(url);
    else await page.reload();
    const game = new Game(page, url);
    const {firstFrameMs} = await game.started();
    const at = {firstFrameMs: Math.round(firstFrameMs),
                packCompleteAtFirstFrame: await page.evaluate('duskfell.pack.complete')};
    const bytes = await page.evaluate(`${kBytes}(${firstFrameMs})`);
    at.bytesBeforeFirstFrame = bytes.before;
    const play = await game.pagePoint(512, 240);
    const tapped = await page.evaluate('performance.now()');
    await page.mouse('mousePressed', play.x, play.y);
    await page.mouse('mouseReleased', play.x, play.y);
    await page.waitFor('duskfell.log.some((l) => / scene LevelScreen$/.test(l))', 10000);
    const button = await game.nodeCentre('LevelScreen_Button_1_Duskfell.png');
    const p = await game.pagePoint(button.x, button.y);
    await page.mouse('mousePressed', p.x, p.y);
    await page.mouse('mouseReleased', p.x, p.y);
    const started = await page.waitFor(`duskfell.log.some((l) => / scene Girl_HandSpa$/.test(l))
                                        && performance.now()`, 30000);
    at.level1Ms = Math.round(started - tapped);
    await page.waitFor('duskfell.pack.offline', 60000);
    out[visit] = at;
  }
  await page.send('Network.emulateNetworkConditions',
                  {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  return out;
}

function sizes() {
  const kib = (bytes) => Math.round(bytes / 1024);
  const out = {};
  const index = fs.readFileSync(path.join(site, 'pack.js'), 'utf8');
  const part = (name) => new RegExp(`"name":"${name}".*?"url":"([^"]+)"`).exec(index)[1];
  for (const name of ['duskfell.wasm', 'duskfell.js', part('start'), part('menus'), 'pack.js',
                      'index.html', 'page.js', 'stream.js']) {
    const bytes = fs.readFileSync(path.join(site, name));
    out[path.basename(name)] = {kib: kib(bytes.length),
                                gzip_kib: kib(zlib.gzipSync(bytes, {level: 9}).length)};
  }
  let pack = 0;
  for (const file of fs.readdirSync(path.join(site, 'pack'))) {
    pack += fs.statSync(path.join(site, 'pack', file)).size;
  }
  out.pack = {kib: kib(pack)};
  return out;
}

// What a frame costs in the browser against the native build in the same run, both through
// the QA port's `dump frames` with every frame drawn: the main screen for ten seconds, then the
// tour of the smoke test to the girl's dress-up, back to back and at the page's pace. The
// browser's frames also go into the canvas, timed apart. Then the time to the first frame on
// the loopback, the service worker keeping the site (the line's figures are the smoke test's).
async function measure(game, newPage, freshServer) {
  const page = game.page;
  const lastJson = (lines) => JSON.parse(lines.filter((l) => l.startsWith('{')).pop());
  const mainScript = 'wait 10\ndump frames';
  const tourScript = ['tap 512 240', 'wait 1', toGirlDressUp(), 'wait 5', 'dump frames'].join('\n');
  const out = {};
  await page.goto(`${game.base}&draw-every-frame`);
  await game.started();
  out.browserMain = lastJson(await game.qa(mainScript));
  const canvas = [];
  for (let i = 0; i < 120; i++) {
    await game.qa('frames 1');
    canvas.push(await page.evaluate('Module._duskfell_present_ms()'));
  }
  canvas.sort((a, b) => a - b);
  out.browserCanvasMedianMs = canvas[canvas.length >> 1];
  await page.goto(`${game.base}&draw-every-frame&fresh`);
  await game.started();
  await page.waitFor('duskfell.pack.complete', 30000);
  out.browserTour = lastJson(await game.qa(tourScript));
  // The same tour at the page's own pace, one step an animation frame: the page then decodes
  // ahead, in what is left of each frame, the pictures the screens ask for (it has no worker
  // threads to do it, as the native build has).
  await page.goto(`${game.base}&draw-every-frame&fresh`);
  await game.started();
  await page.waitFor('duskfell.pack.complete', 30000);
  out.browserTourPaced = lastJson(await page.evaluate(`(async (script) => {
    let lines = [];
    for (const line of script.split('\\n')) {
      const m = /^(wait|frames) (\\S+)$/.exec(line);
      const frames = !m ? 0 : m[1] === 'wait' ? Math.round(Number(m[2]) * 60) : Number(m[2]);
      if (!m) lines = lines.concat(duskfell.qa(line).lines);
      for (let i = 0; i < frames; i++) {
        duskfell.qa('frames 1');
        await new Promise((r) => requestAnimationFrame(r));
      }
    }
    return lines;
  })(${JSON.stringify(tourScript)})`));
  out.nativeMain = lastJson(runNative(mainScript, ['--draw-every-frame']).split('\n'));
  out.nativeTour = lastJson(runNative(tourScript, ['--draw-every-frame']).split('\n'));

  // The first frame from the same machine: as every start after the first (the service
  // worker's cache), and as a first visit (cache and worker bypassed, the server warm).
  const plain = game.base.replace('&manual', '');
  out.firstFrameKeptMs = [];
  for (let i = 0; i < 3; i++) {
    await page.goto(plain);
    out.firstFrameKeptMs.push(Math.round((await game.started()).firstFrameMs));
  }
  const bare = await newPage();
  await bare.send('Network.enable');
  await bare.send('Network.setCacheDisabled', {cacheDisabled: true});
  await bare.send('Network.setBypassServiceWorker', {bypass: true});
  out.firstFrameFirstVisitMs = [];
  for (let i = 0; i < 3; i++) {
    await bare.goto(`${plain}&fresh&visit=${i}`);
    out.firstFrameFirstVisitMs.push(Math.round((await new Game(bare, plain).started()).firstFrameMs));
  }
  // The emulated line, each time at a new address (nothing kept).
  out.lines = [];
  for (let i = 0; i < 3; i++) {
    const server = await freshServer();
    out.lines.push(await onTheLine(await newPage({touch: false}),
                                   `http://127.0.0.1:${server.address().port}/index.html?lang=en`));
  }
  return out;
}

// GETs every file of the site once, so that the server has compressed it before a timing.
async function warm(server) {
  const files = [];
  (function walk(dir, prefix) {
    for (const entry of fs.readdirSync(dir, {withFileTypes: true})) {
      if (entry.isDirectory()) walk(path.join(dir, entry.name), `${prefix}${entry.name}/`);
      else files.push(`/${prefix}${entry.name}`);
    }
  })(site, '');
  for (const file of files) {
    await new Promise((resolve) => http.get({port: server.address().port, path: file,
                                             headers: {'accept-encoding': 'gzip'}}, (res) => {
      res.resume();
      res.on('end', resolve);
    }));
  }
}

main().catch((e) => {
  console.log(`FAILED: ${e.stack}`);
  console.log(`web smoke: ${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
