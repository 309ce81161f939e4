// The service worker: keeps the game's files so that a second visit starts without the network
// and a reload with no network at all plays on. Every build stamps its list of files into this
// script (web/make-site.py), so a new build is a new worker with a cache of its own name. It
// fills that cache with every file of its build, each checked against the build's digests (the
// files that did not change taken from the old cache), or fails whole and leaves the old build
// in charge. Then it waits while a page of the old build is open, so that a game in play never
// has its files changed under it, until the last one closes or a page that is just opening asks
// it to take charge (tessary-page.js). The older caches go once no page of an older build is open.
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

// The first 16 hex digits of the SHA-256 of `blob`, as make-site.py lists them.
async function digestOf(blob) {
  const hash = new Uint8Array(await crypto.subtle.digest('SHA-256', await blob.arrayBuffer()));
  return Array.from(hash.slice(0, 8), (b) => b.toString(16).padStart(2, '0')).join('');
}

// `name` as this build has it, from the network, or an error when the host sends something else
// (another build's file, during a deployment or from a cache on the way).
async function fetchOfBuild(name) {
  const response = await fetch(name, { cache: 'no-store' });
  if (!response.ok) throw new Error(name + ': HTTP ' + response.status);
  const blob = await response.blob();
  const entry = BUILD.files[name === './' ? 'index.html' : name];
  const headers = new Headers(response.headers);
  if (entry) {
    if ((await digestOf(blob)) !== entry.digest) throw new Error(name + ': not the file of build ' + BUILD.version);
    headers.set('X-Tessary-Digest', entry.digest);
  } else if (name === 'tessary-build.js' && !(await blob.text()).includes('"version": "' + BUILD.version + '"')) {
    throw new Error(name + ': not the list of build ' + BUILD.version);
  }
  return new Response(blob, { status: 200, headers: headers });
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
          await cache.put(name, kept || (await fetchOfBuild(name)));
        }),
      );
    })(),
  );
});

// This site's caches of other builds than this one.
async function olderCaches() {
  return (await caches.keys()).filter((key) => key !== CACHE && key.startsWith('tessary-'));
}

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      const older = await olderCaches();
      // The first worker takes charge of the page that installed it (which is of its build).
      if (older.length === 0) await self.clients.claim();
      // With no page open, nothing uses the old files any more; else they go once a page of
      // this build finds itself alone (below).
      else if ((await self.clients.matchAll({ type: 'window', includeUncontrolled: true })).length === 0) {
        await Promise.all(older.map((key) => caches.delete(key)));
      }
    })(),
  );
});

// The build's files come from the cache when it has them, else from the network as they are. A
// page asks for its files with its build's version (?v=), from that build's cache.
self.addEventListener('fetch', (event) => {
  const name = siteFile(event.request);
  if (!name) return;
  const asked = new URL(event.request.url).searchParams.get('v');
  event.respondWith(
    (async () => {
      // A page of an older build that is still open goes on with its own files while they last.
      const kept = await caches.match(name, { cacheName: asked ? 'tessary-' + asked : CACHE });
      if (kept) return kept;
      return fetch(event.request);
    })(),
  );
});

// Whether the page `asking` is the only one of this site open: then no game of the old build is
// in play anywhere, and this waiting worker may take charge.
async function alone(asking) {
  const windows = await self.clients.matchAll({ type: 'window', includeUncontrolled: true });
  return windows.every((client) => client.id === asking.id);
}

// The page asks which build is in charge (and so whether what it caches will be used), or, as
// it opens and before its game has started, asks a waiting worker to take charge; the answer
// says whether it will.
self.addEventListener('message', (event) => {
  const port = event.ports[0];
  if (!port) return;
  if (event.data === 'version') port.postMessage(BUILD.version);
  // A page of this build runs, alone: no page needs an older build's files.
  if (event.data === 'running ' + BUILD.version) {
    event.waitUntil(
      (async () => {
        if (event.source && (await alone(event.source))) await Promise.all((await olderCaches()).map((key) => caches.delete(key)));
        port.postMessage('done');
      })(),
    );
  }
  if (event.data === 'take charge') {
    event.waitUntil(
      (async () => {
        const me = self.serviceWorker || self.registration.waiting;
        const taking = !!event.source && !!me && me.state === 'installed' && (await alone(event.source));
        port.postMessage(taking ? 'taking charge' : 'waiting');
        if (taking) await self.skipWaiting();
      })(),
    );
  }
});
