// The pack as it streams in (its parts are listed in pack.js, written by web/site/pack_site.js):
// what the main screen shows as it starts comes before the game starts; the other menus come
// right after it, and the page holds the player's first taps until they have (page.js); the
// rest comes after the first frame in the background, in the order a child meets it, a level's
// parts first as soon as the child chooses it. Each part is written into the game's file
// system (/assets, where the game looks) when it has arrived, and kept in this build's cache,
// from which the service worker (sw.js) serves the whole site when the network is off; a start
// that finds the menus kept there waits for them as well, which costs nothing. The game asks
// through web/front_end.js how much of a level has arrived, hurries a level, and learns where a
// file still on its way will be (the music, which starts playing when it comes).
//
// Also here: the service worker's registration, and a new build taking over (at a start, before
// the first tap, the page reloads into it; later, at the next start).
//
// Sections: parts · the game's questions · offline
(function() {
  'use strict';
  const index = self.duskfellPack;
  const page = Module.duskfellPage;
  const kRoot = '/assets';
  // Parts downloaded at once in the background: two keep the line busy without making the part
  // a child waits for share it with many others.
  const kParallel = 2;
  const kRetryMaxMs = 30000;
  const density = index.densities.includes(Module.duskfellDensity) ? Module.duskfellDensity : 1;
  const cacheName = 'duskfell-' + index.build;
  const cacheReady = self.caches ? caches.open(cacheName).catch(function() { return null; })
                                 : Promise.resolve(null);

  // [SECTION] parts
  const parts = new Map();
  for (const p of index.parts) {
    parts.set(p.name, {name: p.name, url: p.at[density].url, bytes: p.at[density].bytes,
                       received: 0, state: 'waiting', data: null, cached: false, done: []});
  }
  // What is left for the background, in order; a hurried part moves to the front.
  const kFirst = ['start', 'menus'];
  const queue = index.parts.map(function(p) { return p.name; }).filter(function(n) {
    return kFirst.indexOf(n) < 0;
  });
  let running = 0, background = false, fileSystem = false, leaving = false;

  const state = {
    build: index.build,
    density: density,
    parts: parts,
    complete: false,
    // Every part is in this build's cache and a service worker serves it: the game plays with
    // the network off.
    offline: false,
  };
  window.duskfell.pack = state;

  function sleep(ms) { return new Promise(function(resolve) { setTimeout(resolve, ms); }); }

  // The part's bytes, from this build's cache when it holds them, else from the network; null
  // when the server no longer has this build.
  async function download(part) {
    const cache = await cacheReady;
    let response = null;
    try {
      if (cache) response = await cache.match(part.url);
    } catch (e) {
      // A cache that cannot be read now is no cache: the network it is.
    }
    part.cached = !!response;
    if (!response) response = await fetch(part.url);
    if (response.status === 404 || response.status === 410) return null;
    if (!response.ok) throw new Error('HTTP ' + response.status);
    const data = new Uint8Array(part.bytes);
    const reader = response.body.getReader();
    let at = 0;
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      if (at + value.length > data.length) throw new Error('longer than ' + data.length);
      data.set(value, at);
      at += value.length;
      part.received = at;
      showProgress();
    }
    if (at !== data.length) throw new Error('cut short at ' + at + ' of ' + data.length);
    return data;
  }

  // Downloads the part (again and again, a little later each time, while the network fails)
  // and writes it into the file system once there is one.
  async function load(part) {
    if (part.state !== 'waiting') return;
    part.state = 'loading';
    for (let attempt = 0;; attempt++) {
      try {
        const data = await download(part);
        if (!data) {
          // Never to come from this build: a loading screen that waits for it reloads the
          // page into the new one (arrived() below).
          part.state = 'gone';
          if (kFirst.indexOf(part.name) >= 0) newBuildOnServer(true);
          return;
        }
        part.data = data;
        break;
      } catch (e) {
        part.received = 0;
        console.info('duskfell: ' + part.url + ' failed (' + e.message + '); trying again');
        await sleep(Math.min(kRetryMaxMs, 1000 * Math.pow(2, attempt)));
      }
    }
    part.state = 'fetched';
    if (!part.cached) keep(part);
    if (fileSystem) write(part);
  }

  // Into the cache for the next start and for offline play, as the bytes that came.
  function keep(part) {
    const bytes = part.data;
    cacheReady.then(function(cache) {
      if (!cache) return;
      const response = new Response(bytes, {headers: {'Content-Type': 'application/octet-stream'}});
      return cache.put(part.url, response).then(function() {
        part.cached = true;
        checkOffline();
      });
    }).catch(function(e) {
      console.info('duskfell: cannot keep ' + part.url + ' for offline play: ' + e.message);
    });
  }

  // The part's files into the file system (a name is never in two parts).
  function write(part) {
    const data = part.data;
    const length = new DataView(data.buffer, data.byteOffset, 4).getUint32(0, true);
    const entries = JSON.parse(new TextDecoder().decode(data.subarray(4, 4 + length)));
    let at = 4 + length;
    for (const entry of entries) {
      const name = entry[0], size = entry[1];
      const slash = name.lastIndexOf('/');
      const folder = slash < 0 ? kRoot : kRoot + '/' + name.slice(0, slash);
      if (slash >= 0) Module.FS_createPath('/', folder.slice(1), true, true);
      Module.FS_createDataFile(folder, name.slice(slash + 1), data.subarray(at, at + size), true,
                               false, true);
      at += size;
    }
    part.data = null;
    part.state = 'done';
    state.complete = [...parts.values()].every(function(p) { return p.state === 'done'; });
    if (Module.duskfellAudio && Module.duskfellAudio.filesArrived) Module.duskfellAudio.filesArrived();
    for (const then of part.done.splice(0)) then();
    checkOffline();
    pump();
  }
  function whenDone(name, then) {
    const part = parts.get(name);
    if (!part || part.state === 'done') then();
    else part.done.push(then);
  }

  function pump() {
    if (!background) return;
    while (running < kParallel && queue.length) start(queue.shift());
  }
  function start(name) {
    const part = parts.get(name);
    if (!part || part.state !== 'waiting') return;
    running++;
    load(part).then(function() {
      running--;
      pump();
    });
  }

  // What the game waits for: the start, and the menus when this build's cache holds them.
  const beforeGame = cacheReady.then(function(cache) {
    const menus = parts.get('menus');
    return menus && cache ? cache.match(menus.url) : null;
  }).then(function(kept) {
    return kept ? kFirst.filter(function(n) { return parts.has(n); }) : ['start'];
  }, function() { return ['start']; });
  let waitedFor = ['start'];
  beforeGame.then(function(names) { waitedFor = names; });

  function showProgress() {
    let bytes = 0, received = 0;
    for (const name of waitedFor) {
      const part = parts.get(name);
      bytes += part.bytes;
      received += part.state === 'waiting' ? 0 : part.state === 'loading' ? part.received
                                                                           : part.bytes;
    }
    page.showProgress(bytes ? received / bytes : 1);
  }

  load(parts.get('start'));
  beforeGame.then(function(names) {
    for (const name of names) load(parts.get(name));
  });
  // Cold, the menus follow the start on the line rather than share it with it.
  whenDone('start', function() { load(parts.get('menus')); });

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function() {
    Module.FS_createPath('/', kRoot.slice(1), true, true);
    fileSystem = true;
    for (const part of parts.values()) if (part.state === 'fetched') write(part);
    Module.addRunDependency('duskfell-pack');
    beforeGame.then(function(names) {
      let left = names.length;
      for (const name of names) {
        whenDone(name, function() {
          if (--left === 0) Module.removeRunDependency('duskfell-pack');
        });
      }
    });
  });

  // [SECTION] the game's questions (web/front_end.js)
  Module.duskfellStream = {
    // The share of what `name` ("level-7") needs that is written into the file system; a part
    // no level needs (or that the pack does not have) is all there.
    arrived: function(name) {
      const needs = index.needs[name];
      if (!needs) return 1;
      let bytes = 0, received = 0, done = true;
      for (const n of needs) {
        const part = parts.get(n);
        if (part.state === 'gone') newBuildOnServer(true);
        bytes += part.bytes;
        received += part.state === 'done' ? part.bytes : Math.min(part.received, part.bytes - 1);
        done = done && part.state === 'done';
      }
      return done ? 1 : bytes ? Math.min(received / bytes, 0.999) : 0;
    },
    hurry: function(name) {
      const needs = index.needs[name] || [];
      for (const n of needs.slice().reverse()) {
        const at = queue.indexOf(n);
        if (at < 0) continue;
        queue.splice(at, 1);
        queue.unshift(n);
      }
      // The chosen level does not wait behind the parts on their way: its own start now.
      if (background) {
        while (queue.length && needs.indexOf(queue[0]) >= 0) start(queue.shift());
      }
    },
    // Where a file that the game asks for before it has arrived will be; null for the others.
    arrivingAt: function(file) {
      const part = parts.get(index.late[file]);
      return part && part.state !== 'done' ? kRoot + '/' + file : null;
    },
    // Whether the menus have come: until then the page holds the player's taps.
    menusReady: function() {
      const menus = parts.get('menus');
      return !menus || menus.state === 'done';
    },
    whenMenusReady: function(then) { whenDone('menus', then); },
    // The game has drawn its first frame: the rest comes now, and the service worker.
    firstFrame: function() {
      background = true;
      pump();
      registerWorker();
    },
  };

  // [SECTION] offline
  let worker = null;
  function checkOffline() {
    state.offline = !!worker && [...parts.values()].every(function(p) {
      return p.state === 'done' && p.cached;
    });
  }

  // A new build on the server: a page that has not yet been played reloads into it at once;
  // otherwise it goes on with the parts it has, and the new build comes at the next start or
  // when a level waits for a part this build can no longer get (`always`).
  let played = false;
  addEventListener('pointerdown', function() { played = true; }, true);
  addEventListener('keydown', function() { played = true; }, true);
  const kReloadEveryMs = 10000;
  function newBuildOnServer(always) {
    if ((played && !always) || leaving) return;
    leaving = true;
    // At most one reload in a while: a worker of the old build may still serve the page until
    // the browser has the new one's.
    let last = 0;
    try {
      last = Number(sessionStorage.getItem('duskfell-reloaded')) || 0;
      sessionStorage.setItem('duskfell-reloaded', String(Date.now()));
    } catch (e) {}
    const wait = Math.max(0, last + kReloadEveryMs - Date.now());
    setTimeout(function() { location.reload(); }, wait);
  }

  function registerWorker() {
    if (!('serviceWorker' in navigator)) return;
    const container = navigator.serviceWorker;
    const hadWorker = !!container.controller;
    container.addEventListener('controllerchange', function() {
      if (hadWorker) newBuildOnServer();
    });
    container.register('sw.js').then(function(registration) {
      function takeOver() {
        if (registration.waiting && !played) registration.waiting.postMessage('take-over');
      }
      takeOver();
      registration.addEventListener('updatefound', function() {
        const installing = registration.installing;
        if (!installing) return;
        installing.addEventListener('statechange', function() {
          if (installing.state === 'installed') takeOver();
        });
      });
      return container.ready;
    }).then(function(registration) {
      worker = registration.active;
      checkOffline();
    }).catch(function(e) {
      console.info('duskfell: no offline play: ' + e.message);
    });
  }
})();
