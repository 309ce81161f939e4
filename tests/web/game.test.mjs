// The browser build end to end, in Debian's headless Chromium on a phone-sized touch screen:
// a puzzle played with taps (sound starting at the first touch) whose progress outlives a
// reload; the same puzzle played by keyboard through the accessibility tree alone; the store kept
// aside when damaged; on the google target the news bulletin over the browser's fetch, its button
// opening a tab, a hidden tab suspending the game and the browser's back acting as the device
// back key; and the fetch's errors, a silent host's time-out and a redirect from https to http
// among them.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import http from 'node:http';
import https from 'node:https';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { launch, openGame, peek, root, serve, site, waitForFirstFrame, waitForState } from './harness.mjs';

// Level 1, puzzle 1: the first record of levels/level01.txt, answer first, then the four clues.
const firstPuzzle = readFileSync(path.join(root, 'levels', 'level01.txt'), 'utf8')
  .split('\n')
  .map((line) => line.trim())
  .find((line) => line && !line.startsWith('#'))
  .split(/\s+/);
const answer = firstPuzzle[0].toUpperCase();
const clues = firstPuzzle.slice(1).map((word) => word.toUpperCase());

// The site with a news host beside it: a bulletin for the google target and a page its button
// opens, all on the same origin.
const bulletinId = 'web-test-1';
const bulletinText = 'Hello from the test host';
let server;
let otherOrigin;
let hostDir;
before(async () => {
  hostDir = mkdtempSync(path.join(tmpdir(), 'tessary-site-'));
  for (const file of readdirSync(site)) symlinkSync(path.join(site, file), path.join(hostDir, file));
  writeFileSync(path.join(hostDir, 'landing.html'), '<!doctype html><title>Landing</title>');
  server = await serve(hostDir);
  const appnews = path.join(hostDir, 'appnews');
  mkdirSync(appnews);
  writeFileSync(
    path.join(appnews, 'google-tx.txt'),
    [bulletinId, bulletinText, server.url + 'landing.html', 'Read more', 'SHOWBUTTON'].join('\n'),
  );
  // A bulletin over the client's limit of 1 MiB.
  mkdirSync(path.join(hostDir, 'big', 'appnews'), { recursive: true });
  writeFileSync(path.join(hostDir, 'big', 'appnews', 'google-tx.txt'), 'x'.repeat(1536 * 1024));
  // Another origin, which sends no CORS headers.
  otherOrigin = await serve(hostDir);
});
after(async () => {
  await otherOrigin.stop();
  await server.stop();
  rmSync(hostDir, { recursive: true, force: true });
});

const state = (page) => page.evaluate(() => window.tessary.status.state);
const centre = (item) => ({ x: (item.box[0] + item.box[2]) / 2, y: (item.box[1] + item.box[3]) / 2 });
const within = (point, box) => point.x >= box[0] && point.x <= box[2] && point.y >= box[1] && point.y <= box[3];

async function tap(page, name) {
  const point = await page.evaluate((n) => window.tessary.screenPoint(n), name);
  assert.ok(point, `nothing named ${name} on screen`);
  await page.touchscreen.tap(point.x, point.y);
}

// Taps until the screen answers, as a player does while a menu still opens (and ignores touches).
async function tapUntil(page, name, predicate) {
  for (let attempt = 1; ; ++attempt) {
    await tap(page, name);
    try {
      return await waitForState(page, predicate, undefined, 1500);
    } catch (error) {
      if (attempt === 5) throw error;
    }
  }
}

// The first run: the welcome dialog, then the tutorial's pages, each gone with a touch.
async function passWelcomeByTouch(page) {
  const shown = await waitForState(page, (s) => s.alert && s.alert.title === 'Welcome!');
  assert.deepEqual(shown.alert.buttons, ['Continue']);
  await tap(page, 'alert-button:1');
  await waitForState(page, (s) => !s.alert && s.scene === 'help');
  for (let pages = 0; (await state(page)).scene === 'help'; ++pages) {
    assert.ok(pages < 12, 'the tutorial does not end');
    const box = await page.locator('#canvas').boundingBox();
    await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForTimeout(150);
  }
  await waitForState(page, (s) => s.scene === 'mainmenu' && s.items.some((i) => i.name === 'play'));
}

// The letters in the pool (not in a slot), by name.
function poolTiles(s) {
  const slots = s.items.filter((i) => /^slot:\d+$/.test(i.name));
  return s.items.filter(
    (i) => /^tile:\d+$/.test(i.name) && !slots.some((slot) => within(centre(i), slot.box)),
  );
}

test('level 1 is played with taps, and its progress outlives a reload', async () => {
  const browser = await launch();
  try {
    const { page, console: messages, requests } = await openGame(browser.context, server.url);
    // Three device pixels to a CSS pixel put the content at a scale of 3.66: the "@4x" images
    // are fetched, and those of the other scales are not.
    assert.ok(requests.includes('/tessary-4x.data'), requests.join(' '));
    assert.ok(!requests.includes('/tessary-2x.data') && !requests.includes('/tessary-1x.data'));
    assert.ok(!messages.some((m) => m.includes('the page fetched the images')), messages.join('\n'));
    // The font atlases the program reads are the very files of the sources, the one sent as its
    // twin's palette among them.
    for (const font of ['CubanoGrey.png', 'CubanoWhite.png', 'FontWhite.png']) {
      const read = await page.evaluate((f) => Array.from(window.Module.FS.readFile('/game/' + f)), font);
      assert.ok(Buffer.from(read).equals(readFileSync(path.join(root, font))), `${font} differs from the source's`);
    }
    // The browser holds the sound back until the first touch, which lets it play.
    assert.equal(await peek(page, 'window.tessary.audioState()'), 'suspended');
    await page.touchscreen.tap(10, 10);
    await page.waitForFunction(() => window.tessary.audioState() === 'running');
    await passWelcomeByTouch(page);
    await tapUntil(page, 'play', (st) => st.scene === 'levels' && st.items.some((i) => i.name === 'level:1'));
    await tap(page, 'level:1');
    let s = await waitForState(page, (st) => st.scene === 'gameplay' && st.items.some((i) => i.name === 'tile:1'));
    assert.equal(s.items.filter((i) => /^slot:\d+$/.test(i.name)).length, answer.length);

    for (const [placed, letter] of [...answer].entries()) {
      const tile = poolTiles(s).find((t) => t.texts[0] === letter);
      assert.ok(tile, `no ${letter} left in the pool`);
      await tap(page, tile.name);
      s = await waitForState(
        page,
        (st, name) => {
          const slots = st.items.filter((i) => /^slot:\d+$/.test(i.name));
          const t = st.items.find((i) => i.name === name);
          const c = { x: (t.box[0] + t.box[2]) / 2, y: (t.box[1] + t.box[3]) / 2 };
          return slots.some((b) => c.x >= b.box[0] && c.x <= b.box[2] && c.y >= b.box[1] && c.y <= b.box[3]);
        },
        tile.name,
      );
      const inSlots = s.items.filter((i) => /^tile:\d+$/.test(i.name)).length - poolTiles(s).length;
      assert.equal(inSlots, placed + 1);
    }

    // The win: the continue catcher is up, the mirror said so, and the prize follows.
    await waitForState(page, (st) => st.items.some((i) => i.name === 'continue'));
    await page.waitForFunction((word) => window.tessary.status.announcements.some((a) => a.includes('Solved: ' + word)), answer);
    const coins = (st) => st.items.find((i) => !i.name && i.box[1] < 50 && /^\d+$/.test(i.texts[0] || ''));
    s = await waitForState(page, (st) => {
      const text = st.items.find((i) => !i.name && i.box[1] < 50 && /^\d+$/.test(i.texts[0] || ''));
      return text && text.texts[0] !== '0';
    });
    const earned = coins(s).texts[0];
    await page.screenshot({ path: path.join(root, 'build', 'web', 'test-win.png') });
    await page.evaluate(() => window.tessary.persisted());

    await page.reload();
    await waitForFirstFrame(page);
    await waitForState(page, (st) => st.scene === 'mainmenu' && st.items.some((i) => i.name === 'play'));
    s = await tapUntil(page, 'play', (st) => st.scene === 'levels' && st.items.some((i) => i.name === 'level:1'));
    const level = s.items.find((i) => i.name === 'level:1');
    assert.ok(level.texts.includes('1/40'), `level 1 shows ${JSON.stringify(level.texts)}`);
    assert.equal(coins(s).texts[0], earned);
  } finally {
    await browser.close();
  }
});

// Chromium's own accessibility tree, through the DevTools protocol.
async function accessibility(page) {
  const cdp = await page.context().newCDPSession(page);
  const nodes = async () => (await cdp.send('Accessibility.getFullAXTree')).nodes.filter((n) => !n.ignored);
  const find = async (role, pattern) => {
    const deadline = Date.now() + 10000;
    for (;;) {
      const found = (await nodes()).find((n) => n.role?.value === role && pattern.test(n.name?.value || ''));
      if (found) return found;
      if (Date.now() > deadline) throw new Error(`no ${role} named ${pattern} in the accessibility tree`);
      await page.waitForTimeout(50);
    }
  };
  // Focuses a control found in the tree and presses it with the keyboard.
  const press = async (role, pattern) => {
    const node = await find(role, pattern);
    await cdp.send('DOM.focus', { backendNodeId: node.backendDOMNodeId });
    await page.keyboard.press('Enter');
  };
  // The names of the nodes of one role (every role when none is given).
  const names = async (role) =>
    (await nodes())
      .filter((n) => !role || n.role?.value === role)
      .map((n) => n.name?.value || '')
      .filter(Boolean);
  return { find, press, names };
}

test('the same puzzle is solved by keyboard through the accessibility tree alone', async () => {
  const browser = await launch();
  try {
    const { page } = await openGame(browser.context, server.url);
    const tree = await accessibility(page);
    await tree.find('alertdialog', /^Welcome!$/);
    await tree.press('button', /^Continue$/);
    await tree.find('heading', /How to play$/);
    for (let pages = 0; ; ++pages) {
      assert.ok(pages < 12, 'the tutorial does not end');
      if ((await tree.names('heading')).includes('Tessary: Main menu')) break;
      await tree.press('button', /^Continue \(touch the screen\)$/);
      await page.waitForTimeout(150);
    }
    await tree.press('button', /^Play$/);
    await tree.find('heading', /Levels$/);
    await tree.press('button', /^Level 1\b/);
    await tree.find('heading', /Puzzle$/);

    // What the tree tells: the four clues, the letter count, empty slots, the pool and the hints.
    await tree.find('heading', new RegExp(`^Answer, ${answer.length} letters`));
    const items = await tree.names('StaticText');
    for (const clue of clues) assert.ok(items.some((n) => n.toUpperCase() === clue), `clue ${clue} missing`);
    const letters = (await tree.names('button')).filter((n) => /^[A-Z], letter \d+$/.test(n));
    assert.equal(letters.length, 12);
    for (const letter of answer) assert.ok(letters.some((n) => n.startsWith(letter + ',')), `no ${letter} in the pool`);
    await tree.find('button', /^Remove a letter, 100 coins$/);
    await tree.find('button', /^Reorder, free$/);

    // A wrong row first (the answer's letters in another order), taken back with Backspace;
    // then the answer.
    const wrong = [...answer.slice(1), answer[0]].join('');
    assert.notEqual(wrong, answer);
    for (const letter of wrong) await page.keyboard.press(letter);
    await tree.find('StaticText', /^Wrong answer$/);
    await tree.find('button', new RegExp(`^Slot 1: ${wrong[0]}, take back$`));
    for (let i = 0; i < answer.length; ++i) await page.keyboard.press('Backspace');
    await tree.find('StaticText', /^Slot 1: empty$/);
    for (const letter of answer) await page.keyboard.press(letter);
    await tree.find('StaticText', new RegExp(`^Solved: ${answer}$`));
    await tree.find('button', /^Continue$/);
    for (const [i, letter] of [...answer].entries()) {
      await tree.find('button', new RegExp(`^Slot ${i + 1}: ${letter}, take back$`));
    }
    // Return goes on to the next puzzle.
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => {
      const s = window.tessary.status.state;
      return s.scene === 'gameplay' && !s.items.some((i) => i.name === 'continue');
    });
  } finally {
    await browser.close();
  }
});

test('a damaged store is set aside and the game starts afresh', async () => {
  const browser = await launch();
  try {
    const { page } = await openGame(browser.context, server.url);
    const files = () => page.evaluate(() => window.Module.FS.readdir('/persistent').filter((f) => f[0] !== '.'));
    await page.waitForFunction(() => window.Module.FS.readdir('/persistent').includes('userSettings.sqlite'));
    // The database file overwritten, its write-ahead log and index gone: nothing readable left.
    await page.evaluate(async () => {
      const FS = window.Module.FS;
      for (const companion of ['-wal', '-shm']) {
        if (FS.readdir('/persistent').includes('userSettings.sqlite' + companion)) {
          FS.unlink('/persistent/userSettings.sqlite' + companion);
        }
      }
      FS.writeFile('/persistent/userSettings.sqlite', 'not a database, not at all'.repeat(100));
      await window.tessary.persisted();
    });
    await page.reload();
    await waitForFirstFrame(page);
    await page.evaluate(() => window.tessary.persisted());
    const kept = await files();
    assert.ok(kept.includes('userSettings.sqlite.damaged'), `files: ${kept}`);
    assert.ok(kept.includes('userSettings.sqlite'));
    const damaged = await page.evaluate(() =>
      new TextDecoder().decode(window.Module.FS.readFile('/persistent/userSettings.sqlite.damaged')),
    );
    assert.ok(damaged.startsWith('not a database'));
    // A fresh store: the first run's welcome again.
    await waitForState(page, (s) => s.alert && s.alert.title === 'Welcome!');
  } finally {
    await browser.close();
  }
});

// The main menu's question on the back key; a time-out shows how the trace ends.
async function quitAsked(page) {
  try {
    await waitForState(page, (st) => st.alert && st.alert.title === 'Quit Tessary?');
  } catch (error) {
    const tail = await page.evaluate(() =>
      new TextDecoder().decode(window.Module.FS.readFile('/trace.jsonl')).split('\n').slice(-20).join('\n'),
    );
    const shown = await page.evaluate(() => document.visibilityState);
    throw new Error(`${error.message}\nthe page is ${shown}; the trace ends:\n${tail}`);
  }
}

// The browser's back, once the page has taken it (and put its history entry back).
async function back(page) {
  const taken = await page.evaluate(() => window.tessary.status.backs);
  await page.goBack();
  await page.waitForFunction((n) => window.tessary.status.backs > n, taken);
}

test('google: the bulletin comes over fetch, its button opens a tab, back is the back key', async () => {
  const browser = await launch();
  try {
    const url = `${server.url}?target=google&trace=1&news-host=${encodeURIComponent(server.url)}`;
    const { page } = await openGame(browser.context, url);
    await passWelcomeByTouch(page);
    // The bulletin shows from the second run on.
    await page.evaluate(() => window.tessary.persisted());
    await page.reload();
    await waitForFirstFrame(page);
    const s = await waitForState(page, (st, text) => st.alert && st.alert.message === text, bulletinText, 15000);
    assert.deepEqual(s.alert.buttons, ['Dismiss', 'Read more']);
    const opened = browser.context.waitForEvent('page');
    await tap(page, 'alert-button:2');
    const tab = await opened;
    await tab.waitForLoadState();
    assert.equal(tab.url(), server.url + 'landing.html');
    // Back to the game's tab, which gets its frames again.
    await tab.close();
    await page.bringToFront();

    // The browser's back: on the main menu it asks to quit; elsewhere it leads to the menu.
    await waitForState(page, (st) => !st.alert && st.scene === 'mainmenu');
    await back(page);
    await quitAsked(page);
    await tap(page, 'alert-button:2');
    await waitForState(page, (st) => !st.alert);
    await tapUntil(page, 'play', (st) => st.scene === 'levels');
    await back(page);
    await waitForState(page, (st) => st.scene === 'mainmenu');
    assert.equal(new URL(page.url()).pathname, '/');

    // A hidden tab is a suspended game, which schedules its reminders; shown again, it resumes.
    const trace = () =>
      page.evaluate(() =>
        new TextDecoder()
          .decode(window.Module.FS.readFile('/trace.jsonl'))
          .split('\n')
          .filter(Boolean)
          .map((line) => JSON.parse(line)),
      );
    const setVisibility = (state) =>
      page.evaluate((value) => {
        Object.defineProperty(document, 'visibilityState', { value, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'));
      }, state);
    const before = (await trace()).length;
    await setVisibility('hidden');
    await setVisibility('visible');
    const events = (await trace()).slice(before);
    const names = events.filter((l) => l.ev === 'event').map((l) => l.name);
    assert.deepEqual(names, ['suspend', 'resume']);
    assert.equal(events.filter((l) => l.ev === 'notify').length, 3);

    // Quitting ends the run: the page says so.
    await back(page);
    await quitAsked(page);
    await tap(page, 'alert-button:1');
    await page.waitForFunction(() => window.tessary.status.exited);
    assert.equal(await page.locator('#ended-text').textContent(), 'Tessary has closed.');
    assert.ok(await page.locator('#ended').isVisible());
  } finally {
    await browser.close();
  }
});

// A host of the test's own on 127.0.0.1 answering with `handler`; stop() ends it and every
// connection it holds.
function host(handler, tls) {
  const made = tls ? https.createServer(tls, handler) : http.createServer(handler);
  return new Promise((resolve) =>
    made.listen(0, '127.0.0.1', () =>
      resolve({
        url: `${tls ? 'https' : 'http'}://127.0.0.1:${made.address().port}/`,
        stop: () => {
          made.closeAllConnections();
          return new Promise((done) => made.close(done));
        },
      }),
    ),
  );
}

// A certificate for 127.0.0.1 that no authority signed, made with openssl into `dir`.
function selfSigned(dir) {
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  const subject = ['-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1'];
  const files = ['-keyout', key, '-out', cert];
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1', ...subject, ...files], {
    stdio: 'ignore',
  });
  return { key: readFileSync(key), cert: readFileSync(cert) };
}

test('the browser\'s fetch reports what went wrong', async () => {
  const corsOpen = { 'Access-Control-Allow-Origin': '*' };
  // One that takes the request and never answers; one over https that sends it on to plain
  // http, where the bulletin is, open to every origin.
  const silent = await host(() => {});
  const plain = await host((request, response) => {
    response.writeHead(200, { ...corsOpen, 'Content-Type': 'text/plain' });
    response.end([bulletinId, bulletinText, 'NOURL', '', 'HIDEBUTTON'].join('\n'));
  });
  const certDir = mkdtempSync(path.join(tmpdir(), 'tessary-cert-'));
  const downgrading = await host((request, response) => {
    response.writeHead(302, { ...corsOpen, Location: plain.url + request.url.slice(1) });
    response.end();
  }, selfSigned(certDir));
  const cases = [
    { what: 'no such file', host: () => server.url + 'missing/', error: 'HTTP status 404' },
    { what: 'an answer over 1 MiB', host: () => server.url + 'big/', error: 'the answer is larger than 1 MiB' },
    { what: 'another origin without CORS', host: () => otherOrigin.url, error: 'the browser could not make the request' },
    { what: 'a redirect from https to http', host: () => downgrading.url, error: 'refused a redirect away from https' },
    { what: 'no answer', host: () => silent.url, error: 'no answer within 15 s', waitMs: 25000 },
  ];
  const browser = await launch({ ignoreHTTPSErrors: true });
  try {
    for (const { what, host, error, waitMs = 10000 } of cases) {
      const url = `${server.url}?target=google&trace=1&news-host=${encodeURIComponent(host())}`;
      const { page } = await openGame(browser.context, url);
      const done = await page.waitForFunction(
        () => {
          const trace = new TextDecoder().decode(window.Module.FS.readFile('/trace.jsonl'));
          const lines = trace.split('\n').filter(Boolean).map((l) => JSON.parse(l));
          return lines.some((l) => l.ev === 'http-done') && lines;
        },
        null,
        { timeout: waitMs },
      );
      const lines = await done.jsonValue();
      const get = lines.find((l) => l.ev === 'http-get');
      assert.equal(get.url, host() + 'appnews/google-tx.txt', what);
      assert.equal(lines.find((l) => l.ev === 'http-done').error, true, what);
      assert.ok(
        lines.some((l) => l.ev === 'log' && l.text === 'http: request failed: ' + error),
        `${what}: ${JSON.stringify(lines.filter((l) => l.ev === 'log'))}`,
      );
    }
  } finally {
    await browser.close();
    await Promise.all([silent.stop(), plain.stop(), downgrading.stop()]);
    rmSync(certDir, { recursive: true, force: true });
  }
});
