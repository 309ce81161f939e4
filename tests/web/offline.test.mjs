// Installable and offline: the page offers a web app manifest, and after one visit its service
// worker holds every file, so that a reload without any network plays; a new build on the host
// replaces the old files whole, under a cache of its own, once the old page is gone.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launch, openGame, root, serve, site, waitForFirstFrame, waitForState } from './harness.mjs';

// A copy of the site of the test's own, which the second test builds anew.
let dir;
let server;
before(async () => {
  dir = mkdtempSync(path.join(tmpdir(), 'tessary-offline-'));
  cpSync(site, dir, { recursive: true });
  server = await serve(dir);
});
after(async () => {
  await server.stop();
  rmSync(dir, { recursive: true, force: true });
});

async function offlineReady(page) {
  await page.waitForFunction(() => window.tessary.offlineReady(), null, { timeout: 30000, polling: 100 });
}

// Waits until the worker of build `wanted` is the one in charge.
async function activated(context, wanted) {
  for (const deadline = Date.now() + 30000; ; ) {
    for (const worker of context.serviceWorkers()) {
      const state = await worker
        .evaluate((v) => (BUILD.version === v ? self.serviceWorker.state : null), wanted)
        .catch(() => null);
      if (state === 'activated') return;
    }
    assert.ok(Date.now() < deadline, 'the new build never took over');
    await new Promise((r) => setTimeout(r, 100));
  }
}

const version = (page) => page.evaluate(() => window.tessaryBuild.version);
const cacheNames = (page) => page.evaluate(() => caches.keys());

test('after one visit, a reload without the network plays', async () => {
  const browser = await launch();
  try {
    const { page } = await openGame(browser.context, server.url);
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

test('a new build replaces the old files', async () => {
  const browser = await launch();
  try {
    let { page } = await openGame(browser.context, server.url);
    await offlineReady(page);
    const first = await version(page);

    // The next build: its style sheet changed, everything else the same.
    appendFileSync(path.join(dir, 'tessary.css'), '\n/* the next build */\n');
    execFileSync('python3', [path.join(root, 'web', 'make-site.py'), dir]);
    const next = /"version": "([0-9a-f]+)"/.exec(readFileSync(path.join(dir, 'tessary-build.js'), 'utf8'))[1];
    assert.notEqual(next, first);

    // A visit while the old build is open finds the new worker, which fills its cache and waits
    // for the old page to go; the visit after starts the new build.
    await page.reload();
    await waitForFirstFrame(page);
    assert.equal(await version(page), first);
    await page.waitForFunction(async () => !!(await navigator.serviceWorker.getRegistration()).waiting, null, {
      timeout: 30000,
      polling: 100,
    });
    // The new worker takes charge once no page of the old build is open.
    await page.close();
    await activated(browser.context, next);
    ({ page } = await openGame(browser.context, server.url));
    assert.equal(await version(page), next);
    const css = await page.evaluate(async () => (await fetch('tessary.css')).text());
    assert.ok(css.includes('the next build'));
    await offlineReady(page);
    assert.deepEqual(await cacheNames(page), ['tessary-' + next]);

    // And the new build plays without the network.
    await browser.context.setOffline(true);
    await page.reload();
    await waitForFirstFrame(page);
    assert.equal(await version(page), next);
  } finally {
    await browser.close();
  }
});
