// Loading the game over a link that fails: a file that answers 404 or breaks off mid-way leaves
// the page saying which file failed, with a button that goes on from where the download stopped
// (a byte range, the files already there kept), and the bar never goes back. And the pictures
// that come after the first frame: a screen that draws one still on its way waits for it.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, test } from 'node:test';
import { launch, openGame, serve, waitForFirstFrame, waitForState } from './harness.mjs';

// The site behind a host of the test's own, which spoils the first request for one file as the
// case says and passes everything else (byte ranges included) on to the site's server.
let site;
let host;
let fault = null; // { file, kind: '404' | 'drop' }
let cut = null; // ends the broken-off answer, once the page has some of it
let release = null; // lets a held answer go
const seen = []; // [path, range header] of every request for a spoiled file
before(async () => {
  site = await serve();
  const made = http.createServer(async (request, response) => {
    const url = new URL(request.url, 'http://host');
    const file = url.pathname.slice(1);
    if (fault && file === fault.file) {
      seen.push([file, request.headers.range || null]);
      const spoil = fault;
      if (spoil.kind === '404' && seen.length === 1) {
        response.writeHead(404, { 'Content-Type': 'text/plain' });
        response.end('no such file');
        return;
      }
      if (spoil.kind === 'hold' && seen.length === 1) {
        await new Promise((resolve) => {
          release = resolve;
        });
      }
      if (spoil.kind === 'drop' && seen.length === 1) {
        // Half the file under its whole length; the connection goes once the page has some of it.
        const whole = Buffer.from(await (await fetch(site.url + file, { headers: { 'Accept-Encoding': 'identity' } })).arrayBuffer());
        response.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': String(whole.length) });
        response.write(whole.subarray(0, whole.length >> 1));
        cut = () => response.socket.destroy();
        return;
      }
    }
    const headers = {};
    for (const name of ['range', 'accept-encoding']) if (request.headers[name]) headers[name] = request.headers[name];
    const answer = await fetch(site.url + file + url.search, { headers });
    const out = {};
    for (const name of ['content-type', 'content-length', 'content-range', 'content-encoding', 'accept-ranges', 'cache-control']) {
      if (answer.headers.get(name)) out[name] = answer.headers.get(name);
    }
    // fetch has undone the compression: the body goes as it came out.
    delete out['content-encoding'];
    const body = Buffer.from(await answer.arrayBuffer());
    out['content-length'] = String(body.length);
    response.writeHead(answer.status, out);
    response.end(body);
  });
  await new Promise((resolve) => made.listen(0, '127.0.0.1', resolve));
  host = {
    url: `http://127.0.0.1:${made.address().port}/`,
    stop: () => {
      made.closeAllConnections();
      return new Promise((resolve) => made.close(resolve));
    },
  };
});
after(async () => {
  await host.stop();
  await site.stop();
});

// Every value the bar showed, in order, from the page's first script on.
const recordBar = () => {
  window.barShown = [];
  new MutationObserver(() => {
    const bar = document.getElementById('progress');
    if (bar) window.barShown.push(Number(bar.getAttribute('aria-valuenow')));
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['aria-valuenow'] });
};

const cases = [
  { what: 'the images package answers 404', file: 'tessary-4x.data', kind: '404', message: /tessary-4x\.data: HTTP 404/ },
  { what: 'the program breaks off half-way', file: 'tessary.wasm', kind: 'drop', message: /tessary\.wasm: the download broke off at \d+%/ },
  { what: 'the start-up package breaks off half-way', file: 'tessary.data', kind: 'drop', message: /tessary\.data: the download broke off at \d+%/ },
];

for (const { what, file, kind, message } of cases) {
  test(`${what}: the page says so, and a retry goes on to the game`, async () => {
    fault = { file, kind };
    cut = null;
    seen.length = 0;
    // No service worker: every file comes over the failing link.
    const browser = await launch();
    try {
      const page = await browser.context.newPage();
      await page.addInitScript(recordBar);
      await page.goto(host.url + '?no-worker=1');
      if (kind === 'drop') {
        await page.waitForFunction((name) => window.tessary?.status.downloads[name] > 0, file);
        while (!cut) await new Promise((r) => setTimeout(r, 20));
        cut();
      }
      const failed = page.locator('#load-failed');
      await failed.waitFor({ state: 'visible' });
      assert.match(await page.locator('#load-failed-text').textContent(), message);
      assert.equal(await page.evaluate(() => window.tessary.status.firstFrameMs), null);
      const retry = page.getByRole('button', { name: 'Try again' });
      assert.ok(await retry.evaluate((b) => document.activeElement === b), 'the retry takes the focus');
      await retry.click();
      await waitForFirstFrame(page);
      assert.ok(await failed.isHidden());

      assert.equal(seen.length, 2, JSON.stringify(seen));
      if (kind === 'drop') {
        // Resumed past the half that had arrived, not from the start.
        const range = /^bytes=(\d+)-$/.exec(seen[1][1] || '');
        assert.ok(range && Number(range[1]) > 0, `the retry asked for ${seen[1][1]}`);
      }
      const shown = await page.evaluate(() => window.barShown);
      assert.ok(shown.length > 1 && shown[shown.length - 1] === 100, JSON.stringify(shown));
      for (let i = 1; i < shown.length; ++i) assert.ok(shown[i] >= shown[i - 1], `the bar went back: ${shown}`);
    } finally {
      fault = null;
      await browser.close();
    }
  });
}

test('pictures that come after the first frame: a screen that needs them waits for them', async () => {
  // The later pictures are held back; the first screen comes without them.
  fault = { file: 'tessary-4x-late.data', kind: 'hold' };
  release = null;
  seen.length = 0;
  const browser = await launch();
  try {
    const { page, console: messages } = await openGame(browser.context, host.url + '?no-worker=1');
    // They are asked for once the first screen's pictures are in, around the first frame.
    while (!release) await new Promise((r) => setTimeout(r, 20));
    await waitForState(page, (s) => s.alert && s.alert.title === 'Welcome!');
    const drawn = () => page.evaluate(() => window.tessary.status.framesDrawn);
    // The welcome answered: the tutorial comes, which draws a puzzle's pictures, among the later
    // ones. Its frames wait (the mirror already tells of it).
    const held = await page.evaluate(() => {
      window.Module.ccall('tessary_web_alert_button', null, ['number', 'number'], [window.tessary.status.session, 1]);
      return window.tessary.status.framesDrawn;
    });
    await waitForState(page, (s) => s.scene === 'help');
    for (let frames = 0; frames < 10; ++frames) {
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
    }
    assert.ok(await page.evaluate(() => window.Module.tessaryPending.size > 0));
    assert.equal(await drawn(), held, 'a frame was drawn without its pictures');
    release();
    await page.waitForFunction((n) => window.tessary.status.framesDrawn > n, held);
    assert.equal(await page.evaluate(() => window.Module.tessaryPending.size), 0);
    assert.ok(!messages.some((m) => /image missing|cannot be loaded/.test(m)), messages.join('\n'));
  } finally {
    fault = null;
    if (release) release();
    await browser.close();
  }
});

test("the program starts while the first screen's pictures are on their way, and draws once they are there", async () => {
  fault = { file: 'tessary-4x.data', kind: 'hold' };
  release = null;
  seen.length = 0;
  const browser = await launch();
  try {
    const page = await browser.context.newPage();
    const messages = [];
    page.on('console', (message) => messages.push(message.text()));
    await page.goto(host.url + '?no-worker=1');
    await page.waitForFunction(() => window.tessary?.status.timings.main !== undefined);
    assert.ok(release, 'the pictures were not asked for');
    // The program runs its frames, but none is drawn without the pictures.
    for (let frames = 0; frames < 10; ++frames) {
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
    }
    assert.equal(await page.evaluate(() => window.tessary.status.framesDrawn), 0);
    assert.ok(await page.locator('#loading').isVisible(), 'the loading screen went before the first frame');
    release();
    await waitForFirstFrame(page);
    assert.equal(await page.evaluate(() => window.Module.tessaryPending.has('/game/images/background@4x.png')), false);
    assert.ok(!messages.some((m) => /image missing|cannot be loaded/.test(m)), messages.join('\n'));
    const timings = await page.evaluate(() => window.tessary.status.timings);
    assert.ok(timings['tessary-4x.data'] <= timings['first frame'], JSON.stringify(timings));
  } finally {
    fault = null;
    if (release) release();
    await browser.close();
  }
});
