// The page around the game: the loading screen while the pack downloads, the canvas fitted to
// the window at the game's 4:3, the finger (mouse or touch), the back key (Escape, Backspace,
// the browser's back gesture) and the keys of the game's dialogs, sound unlocked by the first
// tap, leaving when the game's exit dialog says so, and a small hook for tests
// (window.duskfell). The game itself is web/main.cpp.
//
// The address may carry ?fresh (start from an empty store), ?seed=N, ?lang=CODE (the device
// language), ?manual (the game steps only through duskfell.qa, for tests), ?draw-every-frame
// (with ?manual: every step is drawn and timed, for `dump frames`), ?log (the event log on the
// console).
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

  // The canvas keeps its 1024 by 768 pixels; the page stretches it to fit, keeping the shape.
  function layout() {
    const scale = Math.min(innerWidth / canvas.width, innerHeight / canvas.height);
    const w = Math.floor(canvas.width * scale), h = Math.floor(canvas.height * scale);
    canvas.style.width = w + 'px';
    canvas.style.height = h + 'px';
    canvas.style.left = Math.floor((innerWidth - w) / 2) + 'px';
    canvas.style.top = Math.floor((innerHeight - h) / 2) + 'px';
  }
  addEventListener('resize', layout);
  layout();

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
})();
