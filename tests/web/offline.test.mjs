// Installable and offline: the page offers a web app manifest, and after one visit its service
// worker holds every file, so that a reload without any network plays; a new build on the host
// replaces the old files whole, under a cache of its own, at the visit after the one that found
// it, and never while a game of the old build is open in another page.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { launch, openGame, root, serve, site, waitForFirstFrame, waitForState } from './harness.mjs';

// A copy of the site of the test's own, served, which a test may build anew.
async function ownSite(t) {
  const dir = mkdtempSync(path.join(tmpdir(), 'tessary-offline-'));
  cpSync(site, dir, { recursive: true });
  const server = await serve(dir);
  t.after(async () => {
    await server.stop();
    rmSync(dir, { recursive: true, force: true });
  });
  return { dir, url: server.url };
}

// Makes the next build in `dir`: its style sheet changed, everything else the same. Gives its
// version.
function nextBuild(dir) {
  appendFileSync(path.join(dir, 'tessary.css'), '\n/* the next build */\n');
  execFileSync('python3', [path.join(root, 'web', 'make-site.py'), dir]);
  return /"version": "([0-9a-f]+)"/.exec(readFileSync(path.join(dir, 'tessary-build.js'), 'utf8'))[1];
}

// Waits until `condition` (run in the page, and awaited there) holds. page.waitForFunction
// would not do: it takes the promise an async condition gives for a truthy answer.
async function until(page, what, condition, arg) {
  for (const deadline = Date.now() + 30000; !(await page.evaluate(condition, arg)); ) {
    assert.ok(Date.now() < deadline, `${what}: time-out`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const offlineReady = (page) => until(page, 'every file kept for offline play', () => window.tessary.offlineReady());
const waitingWorker = () => navigator.serviceWorker.getRegistration().then((r) => !!(r && r.waiting));
// Waits until the new build's worker has filled its cache and waits to take charge.
const newWorkerWaiting = (page) => until(page, 'a new build waiting', waitingWorker);

// Waits until the page runs build `wanted` and has drawn its first frame (across the page
// opening itself again).
async function running(page, wanted) {
  await page.waitForFunction(
    (v) => window.tessaryBuild && window.tessaryBuild.version === v && window.tessary && window.tessary.status.firstFrameMs !== null,
    wanted,
    { timeout: 30000, polling: 100 },
  );
}

// Waits until the site's workers see `count` pages of the site open: a page closed a moment ago
// may still count.
async function openPages(context, count) {
  const seen = async (worker) =>
    worker.evaluate(async () => (await self.clients.matchAll({ type: 'window', includeUncontrolled: true })).length).catch(() => null);
  for (const deadline = Date.now() + 30000; ; ) {
    const counts = await Promise.all(context.serviceWorkers().map(seen));
    if (counts.some((n) => n === count) && counts.every((n) => n === null || n === count)) return;
    assert.ok(Date.now() < deadline, `the site's workers see ${counts} pages, not ${count}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const version = (page) => page.evaluate(() => window.tessaryBuild.version);
const cacheNames = (page) => page.evaluate(() => caches.keys());
const styleSheet = (page) => page.evaluate(async () => (await fetch('tessary.css')).text());
// Waits until the site keeps the files of build `wanted` only.
const onlyCache = (page, wanted) =>
  until(page, `only the cache of ${wanted}`, (name) => caches.keys().then((keys) => keys.length === 1 && keys[0] === name), 'tessary-' + wanted);

test('after one visit, a reload without the network plays', async (t) => {
  const { url } = await ownSite(t);
  const browser = await launch();
  try {
    const { page } = await openGame(browser.context, url);
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      return (await fetch(link.href)).json();
    });
    assert.equal(manifest.name, 'Tessary');
    assert.equal(manifest.orientation, 'portrait');
    assert.match(manifest.background_color, /^#[0-9a-f]{6}$/);
    assert.ok(manifest.icons.some((icon) => icon.sizes === '512x512'));
    await offlineReady(page);

    await browser.context.setOffline(true);
    const failed = [];
    page.on('requestfailed', (request) => failed.push(new URL(request.url()).pathname));
    await page.reload();
    await waitForFirstFrame(page);
    await waitForState(page, (s) => s.scene === 'mainmenu' && s.items.some((i) => i.name === 'play'));
    assert.deepEqual(failed.filter((p) => !p.startsWith('/appnews')), []);
    assert.deepEqual(await cacheNames(page), ['tessary-' + (await version(page))]);
  } finally {
    await browser.close();
  }
});

test('a new build takes over at the visit after the one that finds it, whole, and the save stays', async (t) => {
  const { dir, url } = await ownSite(t);
  const browser = await launch();
  try {
    const { page } = await openGame(browser.context, url);
    await offlineReady(page);
    const first = await version(page);
    // The player's progress, in the store, which the new build must find.
    await page.evaluate(async () => {
      window.Module.FS.writeFile('/persistent/progress-of-the-player', 'level 7');
      await window.tessary.persisted();
    });
    const next = nextBuild(dir);
    assert.notEqual(next, first);

    // The visit that finds the new build plays the old one, every file of it, while the new
    // worker fills its cache and waits.
    await page.reload();
    await waitForFirstFrame(page);
    assert.equal(await version(page), first);
    await newWorkerWaiting(page);
    assert.ok(!(await styleSheet(page)).includes('the next build'));
    assert.ok((await cacheNames(page)).includes('tessary-' + first));

    // The visit after, in the same page (whose reload does not let go of the old worker): the
    // page hands over before its game starts and opens again under the new build.
    await page.reload();
    await running(page, next);
    assert.ok((await styleSheet(page)).includes('the next build'));
    await offlineReady(page);
    await onlyCache(page, next);
    assert.equal(
      await page.evaluate(() => new TextDecoder().decode(window.Module.FS.readFile('/persistent/progress-of-the-player'))),
      'level 7',
    );

    // And the new build plays without the network.
    await browser.context.setOffline(true);
    await page.reload();
    await waitForFirstFrame(page);
    assert.equal(await version(page), next);
  } finally {
    await browser.close();
  }
});

test('a game open in another page keeps its build until that page closes', async (t) => {
  const { dir, url } = await ownSite(t);
  const browser = await launch();
  try {
    const { page: playing } = await openGame(browser.context, url);
    await offlineReady(playing);
    const first = await version(playing);
    const next = nextBuild(dir);

    const other = await browser.context.newPage();
    await other.goto(url);
    await running(other, first);
    await newWorkerWaiting(other);
    // Opened again while the game is open in the first page: the new build still waits.
    await other.reload();
    await running(other, first);
    assert.ok(await other.evaluate(waitingWorker));
    // The game in the first page goes on with its own build's files.
    assert.ok((await cacheNames(playing)).includes('tessary-' + first));
    assert.ok(!(await styleSheet(playing)).includes('the next build'));
    await waitForState(playing, (s) => s.alert && s.alert.title === 'Welcome!');

    // Once it is closed, the next opening takes the new build.
    await playing.close();
    await openPages(browser.context, 1);
    await other.reload();
    await running(other, next);
    await onlyCache(other, next);
  } finally {
    await browser.close();
  }
});

test('a deployment caught half way leaves the old build in charge, whole, until it is complete', async (t) => {
  const { dir, url } = await ownSite(t);
  const browser = await launch();
  try {
    const { page } = await openGame(browser.context, url);
    await offlineReady(page);
    const first = await version(page);
    // The new list of files and worker are on the host, but the style sheet there is still the
    // old one.
    const css = path.join(dir, 'tessary.css');
    const old = readFileSync(css);
    const next = nextBuild(dir);
    const listed = readFileSync(css);
    const put = (bytes) => {
      writeFileSync(css, bytes);
      rmSync(css + '.gz', { force: true });
    };
    put(old);

    // Each new worker's states, as this page sees them.
    await page.addInitScript(() => {
      window.newWorkers = [];
      navigator.serviceWorker.getRegistration().then((registration) =>
        registration.addEventListener('updatefound', () => {
          const worker = registration.installing;
          const states = [worker.state];
          window.newWorkers.push(states);
          worker.addEventListener('statechange', () => states.push(worker.state));
        }),
      );
    });
    await page.reload();
    await running(page, first);
    await until(page, 'the new worker gives up', () => window.newWorkers.some((states) => states.includes('redundant')));
    assert.equal(await page.evaluate(waitingWorker), false);
    await page.reload();
    await running(page, first);
    assert.ok(!(await styleSheet(page)).includes('the next build'));
    assert.ok((await cacheNames(page)).includes('tessary-' + first));

    // Once the host has it all, the visit that finds it and the one after take the new build.
    put(listed);
    await page.reload();
    await running(page, first);
    await newWorkerWaiting(page);
    await page.reload();
    await running(page, next);
    assert.ok((await styleSheet(page)).includes('the next build'));
    await onlyCache(page, next);
  } finally {
    await browser.close();
  }
});
