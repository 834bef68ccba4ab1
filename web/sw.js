// The page's service worker: it keeps the page's files, so that after one visit the page opens
// with the network off. Each build names its own store (scripts/web.sh writes the build's
// version below), so that a new build is fetched whole while the old one still serves the
// visit in progress; the next visit opens the new one.
'use strict';

const STORE = 'quorrand-@VERSION@';
const FILES = ['./', 'index.html', 'page.js', 'font.js', 'font-license.txt', 'quorrand.js',
               'quorrand.wasm', 'manifest.webmanifest', 'icon-180.png', 'icon-192.png',
               'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(STORE).then((store) => store.addAll(FILES))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n !== STORE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The page's own files from the store; anything else, or a file the store lacks, from the
// network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(STORE)
    .then((store) => store.match(request, { ignoreSearch: true }))
    .then((kept) => kept || fetch(request)));
});
