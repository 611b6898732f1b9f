// The service worker: keeps this build of the site in the browser's cache, so that the game
// installs like an app and starts and plays with the network off. The page puts the pack's
// parts into the same cache as they arrive (web/page/stream.js). A new build is a new worker
// (web/site/pack_site.js writes the build's name and files into the site's copy of this file):
// it takes over when the page asks it to or when no page of the old build is left, and then
// deletes the old build's cache.
'use strict';
const kBuild = '@BUILD@';
const kShell = [/* @SHELL@ */];
const kCache = 'duskfell-' + kBuild;

self.addEventListener('install', function(event) {
  // Asked again of the server (a copy of the old build in the browser's HTTP cache must not
  // become part of the new one).
  event.waitUntil(caches.open(kCache).then(function(cache) {
    return cache.addAll(kShell.map(function(url) { return new Request(url, {cache: 'no-cache'}); }));
  }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys().then(function(names) {
    return Promise.all(names.filter(function(name) {
      return name.startsWith('duskfell-') && name !== kCache;
    }).map(function(name) { return caches.delete(name); }));
  }).then(function() { return self.clients.claim(); }));
});

// The page of a build that is not yet being played asks the new worker to take over at once.
self.addEventListener('message', function(event) {
  if (event.data === 'take-over') self.skipWaiting();
});

// This build's files from its cache, whatever the address asks of the page (?fresh, ?lang=…);
// anything else from the network.
self.addEventListener('fetch', function(event) {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(kCache).then(function(cache) {
    const key = request.mode === 'navigate' ? './' : request;
    return cache.match(key, {ignoreSearch: true});
  }).then(function(hit) {
    return hit || fetch(request);
  }));
});
