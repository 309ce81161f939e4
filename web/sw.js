// The service worker: keeps the game's files so that a second visit starts without the network
// and a reload with no network at all plays on. Every build stamps its list of files into this
// script (web/make-site.py), so a new build is a new worker with a cache of its own name: it
// fills it (taking the files that did not change from the old one), and once it is in charge it
// deletes every older cache. A page that is open meanwhile keeps the build it started with.
'use strict';

const BUILD = /*BUILD*/null;
const CACHE = 'tessary-' + BUILD.version;
// What the page needs before it can fetch anything else; the larger files (the program and the
// packages) the page itself puts into the cache as they arrive, so that a first visit does not
// download them twice.
const SHELL = ['./', 'tessary-page.js', 'tessary.css', 'tessary-build.js', 'tessary.js', 'tessary.webmanifest',
  'icon.png', 'icon-256.png', 'icon-512.png'];

// The file of this build a request stands for, or null for anything else (the news host, a
// trace, an address with a query: ?target=google is the same page).
function siteFile(request) {
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || request.method !== 'GET') return null;
  const scope = new URL(self.registration.scope);
  if (!url.pathname.startsWith(scope.pathname)) return null;
  const name = url.pathname.slice(scope.pathname.length);
  if (name === '' || name === 'index.html') return './';
  return SHELL.indexOf(name) >= 0 || Object.prototype.hasOwnProperty.call(BUILD.files, name) ? name : null;
}

// An older build's copy of `name`, when its digest is this build's.
async function unchanged(name) {
  const entry = BUILD.files[name === './' ? 'index.html' : name];
  if (!entry) return null;
  for (const key of await caches.keys()) {
    if (key === CACHE || !key.startsWith('tessary-')) continue;
    const old = await (await caches.open(key)).match(name);
    if (old && old.headers.get('X-Tessary-Digest') === entry.digest) return old;
  }
  return null;
}

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(CACHE);
      const older = (await caches.keys()).some((key) => key !== CACHE && key.startsWith('tessary-'));
      // A first install takes the shell only (the page is fetching the rest right now); an update
      // takes everything, so that the next visit finds it all.
      const wanted = older ? SHELL.concat(Object.keys(BUILD.files).filter((n) => SHELL.indexOf(n) < 0 && n !== 'index.html')) : SHELL;
      await Promise.all(
        wanted.map(async (name) => {
          if (await cache.match(name)) return;
          const kept = await unchanged(name);
          if (kept) return cache.put(name, kept);
          const response = await fetch(name, { cache: 'no-store' });
          if (!response.ok) throw new Error(name + ': HTTP ' + response.status);
          const entry = BUILD.files[name === './' ? 'index.html' : name];
          const headers = new Headers(response.headers);
          if (entry) headers.set('X-Tessary-Digest', entry.digest);
          await cache.put(name, new Response(await response.blob(), { status: 200, headers: headers }));
        }),
      );
    })(),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      let older = false;
      for (const key of await caches.keys()) {
        if (key !== CACHE && key.startsWith('tessary-')) {
          older = true;
          await caches.delete(key);
        }
      }
      // The first worker takes charge of the page that installed it (which is of its build).
      if (!older) await self.clients.claim();
    })(),
  );
});

// The build's files come from the cache when it has them, else from the network as they are. A
// page asks for its files with its build's version (?v=): one of another build goes to the
// network.
self.addEventListener('fetch', (event) => {
  const name = siteFile(event.request);
  if (!name) return;
  const asked = new URL(event.request.url).searchParams.get('v');
  if (asked && asked !== BUILD.version) return;
  event.respondWith(
    (async () => {
      const cache = await caches.open(CACHE);
      const kept = await cache.match(name);
      if (kept) return kept;
      return fetch(event.request);
    })(),
  );
});

// The page asks which build is in charge (and so whether what it caches will be used).
self.addEventListener('message', (event) => {
  if (event.data === 'version' && event.ports[0]) event.ports[0].postMessage(BUILD.version);
});
