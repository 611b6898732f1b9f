// The page around the game: the loading screen while the pack downloads, the canvas over the
// whole window at the screen's own pixels (its CSS size times the device pixel ratio, which the
// game draws at, keeping its 4:3 with the scene's background in the bars), the pack of the
// density that screen needs, the finger (mouse or touch), the back key (Escape, Backspace,
// the browser's back gesture) and the keys of the game's dialogs, sound unlocked by the first
// tap, leaving when the game's exit dialog says so, and a small hook for tests
// (window.duskfell). The game itself is web/main.cpp.
//
// The address may carry ?fresh (start from an empty store), ?seed=N, ?lang=CODE (the device
// language), ?stretch (the game stretched over the whole window), ?manual (the game steps only
// through duskfell.qa, for tests), ?draw-every-frame (with ?manual: every step is drawn and
// timed, for `dump frames`), ?log (the event log on the console).
(function() {
  'use strict';
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('canvas');
  const loading = document.getElementById('loading');
  const progress = document.getElementById('progress');
  const status = document.getElementById('status');

  const args = [];
  if (params.has('fresh')) args.push('--fresh');
  if (params.get('seed')) args.push('--seed', params.get('seed'));
  if (params.get('lang')) args.push('--device-language', params.get('lang'));
  if (params.has('draw-every-frame')) args.push('--draw-every-frame');
  if (params.has('manual')) args.push('--manual-clock');
  // A page that must keep children from leaving it asks for the parents' gate.
  if (params.has('parental-gate')) args.push('--parental-gate');
  const stretch = params.has('stretch');
  if (stretch) args.push('--stretch');

  // The canvas's pixels: the window's CSS pixels times the device pixel ratio, each side at
  // most the game's largest frame.
  const kMaxSide = 8192;
  function backingSize() {
    const ratio = window.devicePixelRatio || 1;
    return {w: Math.max(1, Math.min(kMaxSide, Math.round(innerWidth * ratio))),
            h: Math.max(1, Math.min(kMaxSide, Math.round(innerHeight * ratio)))};
  }
  function layout() {
    const size = backingSize();
    if (canvas.width === size.w && canvas.height === size.h) return;
    canvas.width = size.w;
    canvas.height = size.h;
    if (window.Module && ready()) Module._duskfell_frame(size.w, size.h);
  }
  layout();
  args.push('--frame', canvas.width + 'x' + canvas.height);
  // The pack drawn at twice the pixels where the screen shows the game at 1.5 pixels a point
  // or more (what the game's picture cache asks for), the other one elsewhere.
  const scale = (stretch ? Math.max : Math.min)(canvas.width / 1024, canvas.height / 768);
  const packScript = scale >= 1.5 ? 'pack-2x.js' : 'pack.js';

  // The event log, kept for tests and for a look from the console.
  const log = [];
  const kMaxLog = 20000;
  function print(line) {
    log.push(line);
    if (log.length > kMaxLog) log.splice(0, log.length - kMaxLog / 2);
    if (params.has('log')) console.log(line);
  }

  const hook = {
    log: log,
    // The pack this page loaded.
    pack: packScript,
    // Milliseconds from the start of the page's navigation to the game's first frame.
    firstFrameMs: null,
    persists: 0,
    failed: null,
    messages: [],
    // Runs QA-port commands: the driver's exit code, the lines they wrote on the event log
    // and the driver's messages (a failed expectation says what it found).
    qa: function(commands) {
      const from = log.length, fromMessages = hook.messages.length;
      const code = Module.ccall('duskfell_qa', 'number', ['string'], [commands]);
      return {code: code, lines: log.slice(from), messages: hook.messages.slice(fromMessages)};
    },
  };
  window.duskfell = hook;

  function showStatus(text) {
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
    if (m && Number(m[2]) > 0) {
      const share = Number(m[1]) / Number(m[2]);
      progress.style.width = (100 * share).toFixed(1) + '%';
      status.textContent = Math.floor(100 * share) + ' %';
    } else if (text) {
      status.textContent = '';
    }
  }

  window.Module = {
    canvas: canvas,
    arguments: args,
    print: print,
    printErr: function(line) {
      hook.messages.push(line);
      if (hook.messages.length > 1000) hook.messages.splice(0, 500);
      console.warn(line);
    },
    setStatus: showStatus,
    onAbort: function(what) {
      hook.failed = String(what);
      loading.hidden = false;
      status.textContent = 'The game stopped: ' + what;
    },
    duskfellPage: {
      firstFrame: function() {
        hook.firstFrameMs = performance.now();
        progress.style.width = '100%';
        loading.hidden = true;
        canvas.focus();
      },
      persisted: function(ok) { if (ok) hook.persists++; },
      leave: leave,
    },
  };

  // A resize, a zoom or another screen's pixel ratio: the canvas and the game's frame follow.
  addEventListener('resize', layout);
  if (window.matchMedia) {
    const watchRatio = function() {
      matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)')
          .addEventListener('change', function() { layout(); watchRatio(); }, {once: true});
    };
    watchRatio();
  }

  function ready() { return !!(Module.calledRun && Module._duskfell_touch); }

  // The finger: the first pointer down on the canvas, until it lifts. Another finger or
  // another mouse button meanwhile is not a second touch.
  let finger = null, last = {x: 0, y: 0};
  function touch(phase, e) {
    const r = canvas.getBoundingClientRect();
    last = {x: (e.clientX - r.left) * canvas.width / r.width,
            y: (e.clientY - r.top) * canvas.height / r.height};
    Module._duskfell_touch(phase, last.x, last.y);
  }
  canvas.addEventListener('pointerdown', function(e) {
    if (Module.duskfellAudio) Module.duskfellAudio.unlock();
    e.preventDefault();
    canvas.focus();
    if (!ready() || finger !== null || !e.isPrimary) return;
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    finger = e.pointerId;
    canvas.setPointerCapture(e.pointerId);
    touch(0, e);
  });
  canvas.addEventListener('pointermove', function(e) {
    if (e.pointerId === finger) touch(1, e);
  });
  canvas.addEventListener('pointerup', function(e) {
    if (e.pointerId !== finger) return;
    finger = null;
    touch(2, e);
  });
  canvas.addEventListener('pointercancel', function(e) {
    if (e.pointerId !== finger) return;
    finger = null;
    touch(3, e);
  });
  canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });

  // The keys: the back button (Escape, Backspace) and what the game's dialogs answer to
  // (Enter and Space choose, the arrows and Tab move between the buttons).
  const kKeys = {Escape: 0, Backspace: 0, BrowserBack: 0, Enter: 1, ' ': 1, ArrowLeft: 2,
                 ArrowUp: 2, ArrowRight: 3, ArrowDown: 3, Tab: 3};
  addEventListener('keydown', function(e) {
    const key = kKeys[e.key];
    if (key === undefined || !ready()) return;
    if (e.repeat) {
      if (key === 0) e.preventDefault();
      return;
    }
    if (Module._duskfell_key(key) || key === 0) e.preventDefault();
  });

  // The page keeps one history entry of its own in front of itself, so the browser's back
  // gesture lands here and is the back button rather than leaving the game; leaving is the
  // exit dialog's tick, back past that entry to wherever the player came from.
  let leaving = false;
  // A reload finds itself on that entry already.
  if (!(history.state && history.state.duskfell)) history.pushState({duskfell: true}, '');
  addEventListener('popstate', function() {
    if (leaving) return;
    history.pushState({duskfell: true}, '');
    if (ready()) Module._duskfell_key(0);
  });
  function leave() {
    leaving = true;
    if (history.length > 2) history.go(-2);
    else window.close();
  }
  addEventListener('blur', function() {
    if (finger === null || !ready()) return;
    finger = null;
    Module._duskfell_touch(3, last.x, last.y);
  });

  document.addEventListener('visibilitychange', function() {
    if (Module.duskfellAudio) Module.duskfellAudio.setHidden(document.hidden);
    if (ready()) Module._duskfell_visibility(document.hidden ? 1 : 0);
  });

  // The pack's loader, then the game, in that order.
  for (const src of [packScript, 'duskfell.js']) {
    const script = document.createElement('script');
    script.src = src;
    script.async = false;
    document.body.appendChild(script);
  }
})();
