// The page around the game: the loading screen while the start of the pack downloads
// (web/page/stream.js streams the pack), the canvas over the whole window at the screen's own
// pixels (its CSS size times the device pixel ratio, which the game draws at, keeping its 4:3
// with the scene's background in the bars), the pack's density that screen needs, the finger
// (mouse, touch or pen), the back key (Escape, Backspace, the browser's back gesture) and the
// keys of the game's dialogs, sound unlocked by the first tap, leaving when the game's exit
// dialog says so, a picture asking to turn a touch screen held upright, and a small hook for
// tests (window.duskfell). The game itself is web/main.cpp.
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
  // or more (what the game's picture cache asks for), the other one elsewhere: the stream
  // (web/page/stream.js) fetches the parts of that density.
  const scale = (stretch ? Math.max : Math.min)(canvas.width / 1024, canvas.height / 768);
  const density = scale >= 1.5 ? 2 : 1;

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
    // Milliseconds from the start of the page's navigation to the game's first frame.
    firstFrameMs: null,
    persists: 0,
    failed: null,
    // The game waits: the tab is hidden or the touch screen is held upright.
    away: false,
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

  // The loading screen's bar: the share of the menus' part that has come.
  function showProgress(share) {
    progress.style.width = (100 * share).toFixed(1) + '%';
    status.textContent = Math.floor(100 * share) + ' %';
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
    onAbort: function(what) {
      hook.failed = String(what);
      loading.hidden = false;
      status.textContent = 'The game stopped: ' + what;
    },
    // Pixels a design point of the pack's pictures the stream fetches.
    duskfellDensity: density,
    duskfellPage: {
      showProgress: showProgress,
      firstFrame: function() {
        hook.firstFrameMs = performance.now();
        progress.style.width = '100%';
        loading.hidden = true;
        canvas.focus();
        if (Module.duskfellStream) Module.duskfellStream.firstFrame();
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

  // Until the menus' part of the pack has come (web/page/stream.js), the player's taps and keys
  // wait, in their order: a screen the main screen leads to must not show pictures still on
  // their way. It comes a moment after the first frame.
  const held = [];
  function whenMenusReady(act) {
    const stream = Module.duskfellStream;
    if (!held.length && (!stream || stream.menusReady())) {
      act();
      return;
    }
    if (!held.length) {
      stream.whenMenusReady(function() {
        while (held.length) held.shift()();
      });
    }
    held.push(act);
  }

  // The finger: the first pointer down on the canvas, until it lifts. Another finger or
  // another mouse button meanwhile is not a second touch.
  let finger = null, last = {x: 0, y: 0};
  function touch(phase, e) {
    const r = canvas.getBoundingClientRect();
    const at = {x: (e.clientX - r.left) * canvas.width / r.width,
                y: (e.clientY - r.top) * canvas.height / r.height};
    last = at;
    whenMenusReady(function() { Module._duskfell_touch(phase, at.x, at.y); });
  }
  // Sound may start only inside what the browser counts as a gesture: a mouse's press, but a
  // finger's or a pen's lift (and a key). Each of them tries, so the first that counts starts
  // it, whatever the player touches with.
  for (const type of ['pointerdown', 'pointerup', 'touchend', 'click', 'keydown']) {
    addEventListener(type, function() {
      if (Module.duskfellAudio) Module.duskfellAudio.unlock();
    }, true);
  }
  canvas.addEventListener('pointerdown', function(e) {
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
    if (held.length || (Module.duskfellStream && !Module.duskfellStream.menusReady())) {
      e.preventDefault();
      whenMenusReady(function() { Module._duskfell_key(key); });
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
    if (ready()) whenMenusReady(function() { Module._duskfell_key(0); });
  });
  function leave() {
    leaving = true;
    if (history.length > 2) history.go(-2);
    else window.close();
  }
  addEventListener('blur', function() {
    if (finger === null || !ready()) return;
    finger = null;
    const at = last;
    whenMenusReady(function() { Module._duskfell_touch(3, at.x, at.y); });
  });

  // Held upright on a touch screen, the page shows a tablet turning on its side (index.html's
  // #turn, by its own media query) over the game, which waits meanwhile as in a hidden tab: its
  // clock, its sound and a finger on it stop, and it goes on where it was when turned back.
  const upright = matchMedia('(orientation: portrait) and (any-pointer: coarse)');
  let away = false;
  function awayChanged() {
    const now = document.hidden || upright.matches;
    if (now === away) return;
    away = now;
    hook.away = away;
    if (away && finger !== null && ready()) {
      finger = null;
      const at = last;
      whenMenusReady(function() { Module._duskfell_touch(3, at.x, at.y); });
    }
    if (Module.duskfellAudio) Module.duskfellAudio.setHidden(away);
    if (ready()) Module._duskfell_visibility(away ? 1 : 0);
  }
  document.addEventListener('visibilitychange', awayChanged);
  upright.addEventListener('change', awayChanged);
  // The game starting upright starts waiting.
  Module.postRun = [awayChanged];
})();
