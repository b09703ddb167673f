// sw.js -- the page's service worker: keeps the page's files so that it loads and flies offline, and
// shows a rebuilt site at the latest on the second visit after it is deployed.
//
// The cache is named after the build (a hash of its files): a new build installs a new cache (its
// files fetched afresh, past the browser's HTTP cache), takes over at once and deletes the caches of
// earlier builds. A request for one of the page's own files is answered from the cache (the page with
// any query, ?plane= and the like, by the page); anything else (a recording linked with ?flight=) goes
// to the network. Every visit asks for a newer worker once the page has loaded (page.js: the browser's
// own check after a visit can come too late, or not at all, for the next one), so the visit after it
// is answered by the newer build.
'use strict';

const cacheName = 'aerovant-@AEROVANT_CACHE_VERSION@';
const files = ['./', 'index.html', 'page.js', 'controls.js', 'page.css', 'aerovant.js', 'aerovant.wasm',
    'aerovant.data', 'manifest.webmanifest', 'aerovant.png', 'aerovant-512.png', 'aerovant-maskable.png', 'LICENSE.txt'];

self.addEventListener('install', event => {
    event.waitUntil(caches.open(cacheName)
        .then(cache => cache.addAll(files.map(f => new Request(f, { cache: 'reload' }))))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
    event.waitUntil(caches.keys()
        .then(names => Promise.all(names.filter(n => n.startsWith('aerovant-') && n !== cacheName).map(n => caches.delete(n))))
        .then(() => self.clients.claim()));
});

self.addEventListener('fetch', event => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== location.origin) return;
    const own = files.map(f => new URL(f, self.registration.scope).href);
    const url = new URL(request.url);
    url.search = '';
    if (!own.includes(url.href)) return;
    event.respondWith(caches.open(cacheName)
        .then(cache => cache.match(url.href))
        .then(cached => cached || fetch(request)));
});
