// The browser build played in headless Chromium, as a player would: the page loads and draws
// the main screen at the window's own pixels, kept at 4:3 with the background in the bars
// (compared with the native build's picture of the same frame), a tap in a bar does nothing, a
// mouse tap on the play button reaches the level screen, a finger's tap on a locked item asks
// for the video, the reward unlocks it, and the unlock is still there after the page is
// reloaded; a screen of twice the pixels loads the denser pack and draws at its own size.
// With --figures it also prints what a frame costs in the browser against the native build.
//
//   node web/smoke/smoke.js SITE NATIVE_DUSKFELL [--figures]
'use strict';
const {spawnSync} = require('child_process');
const fs = require('fs');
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

async function main() {
  // The window's size: the canvas and the game's frame are its pixels.
  const kWindow = {width: 1280, height: 800};
  const nativeShot = path.join(work, 'native-main.png');
  runNative(`wait 1\nscreenshot ${nativeShot}\n`,
            ['--frame', `${kWindow.width}x${kWindow.height}`]);
  const server = await serve(site, 0, {'/native-main.png': nativeShot});
  const base = `http://127.0.0.1:${server.address().port}/index.html?lang=en&manual`;
  const browser = await Chromium.launch();
  const report = {};
  try {
    const page = await browser.newPage();
    // A window of another shape than the game's: the game keeps its shape in the canvas and
    // the taps are mapped.
    await page.send('Emulation.setDeviceMetricsOverride',
                    {...kWindow, deviceScaleFactor: 1, mobile: false});
    await page.send('Emulation.setTouchEmulationEnabled', {enabled: true, maxTouchPoints: 1});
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
    await check('the first tap starts the sound, and the browser decodes the game\'s MP3s',
                async () => {
      const audio = await page.waitFor(`(() => {
        const a = Module.duskfellAudio;
        const decoded = [...a.buffers.entries()].filter(([, b]) => b instanceof AudioBuffer);
        return a.unlocked && a.ctx.state === 'running' && decoded.length > 0 &&
               a.music && a.music.source && !a.music.paused &&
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
      const dense = await browser.newPage();
      await dense.send('Emulation.setDeviceMetricsOverride',
                       {width: 1024, height: 768, deviceScaleFactor: 2, mobile: false});
      const big = new Game(dense, base);
      await big.open(base);
      const shown = await dense.evaluate(`(() => {
        const c = document.getElementById('canvas');
        return {w: c.width, h: c.height, pack: duskfell.pack};
      })()`);
      assert(shown.w === 2048 && shown.h === 1536 && shown.pack === 'pack-2x.js',
             `canvas ${shown.w}x${shown.h}, ${shown.pack}`);
      await big.qa('wait 1\nexpect scene Mainscreen');
      await big.mouseTap(512, 240);
      await big.qa('wait 0.5\nexpect scene LevelScreen');
      assert(dense.errors.length === 0, dense.errors.join(' | '));
      await dense.close();
    });
    await check('the page raised no error', async () => {
      assert(page.errors.length === 0, page.errors.join(' | '));
    });
    if (figures) Object.assign(report, await measure(game));
  } finally {
    await browser.close();
    server.close();
  }
  report.sizes = sizes();
  console.log(`web figures: ${JSON.stringify(report)}`);
  fs.rmSync(work, {recursive: true, force: true});
  console.log(`web smoke: ${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}

function sizes() {
  const kib = (bytes) => Math.round(bytes / 1024);
  const out = {};
  for (const name of ['duskfell.wasm', 'duskfell.js', 'pack.data', 'pack.js', 'pack-2x.data',
                      'pack-2x.js', 'index.html', 'page.js']) {
    const bytes = fs.readFileSync(path.join(site, name));
    out[name] = {kib: kib(bytes.length), gzip_kib: kib(zlib.gzipSync(bytes, {level: 9}).length)};
  }
  return out;
}

// What a frame costs in the browser against the native build in the same run, both through
// the QA port's `dump frames` with every frame drawn: the main screen for ten seconds, then the
// tour of the smoke test to the girl's dress-up, back to back and at the page's pace. The
// browser's frames also go into the canvas, timed apart. Then the time to the first frame, on the loopback and over a 32 Mbit/s line.
async function measure(game) {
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
  out.browserTour = lastJson(await game.qa(tourScript));
  // The same tour at the page's own pace, one step an animation frame: the page then decodes
  // ahead, in what is left of each frame, the pictures the screens ask for (it has no worker
  // threads to do it, as the native build has).
  await page.goto(`${game.base}&draw-every-frame&fresh`);
  await game.started();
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

  out.firstFrameLoopbackMs = [];
  for (let i = 0; i < 3; i++) {
    await page.goto(game.base.replace('&manual', ''));
    out.firstFrameLoopbackMs.push(Math.round((await game.started()).firstFrameMs));
  }
  await page.send('Network.enable');
  await page.send('Network.emulateNetworkConditions',
                  {offline: false, latency: 20, downloadThroughput: 4e6, uploadThroughput: 1e6});
  await page.send('Network.setCacheDisabled', {cacheDisabled: true});
  await page.goto(game.base.replace('&manual', ''));
  out.firstFrame32MbitMs = Math.round((await game.started()).firstFrameMs);
  await page.send('Network.emulateNetworkConditions',
                  {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  return out;
}

main().catch((e) => {
  console.log(`FAILED: ${e.stack}`);
  console.log(`web smoke: ${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
