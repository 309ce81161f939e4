// Figures of the browser build, printed for people (nothing is asserted): the download's size,
// plain and gzipped; the time to the first frame from a local server with an empty cache, at
// full speed and over two throttled links (Chromium's network emulation: 1.6 Mbit/s with 150 ms
// and 9 Mbit/s with 60 ms, a slow and a fair phone link), with the bytes that crossed them; and
// the frame rate (requestAnimationFrame in the page) during the star burst of a win and while
// the level list is dragged and coasts, beside the rate of floor.html, the least a WebGL page
// draws for the same screen, measured in the same browser before and after the game.
//   node bench/web/measure.mjs        (after cmake --workflow --preset web)
// TESSARY_WEB_DPRS (default 1,2,3) lists the device pixel ratios to measure the frame rates at,
// TESSARY_WEB_RUNS (default 3) the first visits over each link;
// TESSARY_WEB_LINKS=0 leaves out the throttled links, TESSARY_WEB_FRAMES=0 the frame rates;
// TESSARY_WEB_GL=1 also counts the WebGL calls of each drawn frame while the rates are measured
// (which slows them: the rates of such a run are not comparable).
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, openGame, root, serve, site, waitForFirstFrame, waitForState } from '../../tests/web/harness.mjs';

// Every file of the site, and what a device downloads: everything but the image packages of the
// scales it does not draw.
function sizes() {
  const files = readdirSync(site).sort();
  const gzipped = new Map(files.map((f) => [f, gzipSync(readFileSync(path.join(site, f)), { level: 9 }).length]));
  const rows = files.map(
    (f) => `  ${f.padEnd(18)} ${String(statSync(path.join(site, f)).size).padStart(9)} B  ${String(gzipped.get(f)).padStart(9)} B gzipped`,
  );
  // The files a page fetches: all but the image packages of other scales, the compressed
  // copies, the worker's template and the icons (fetched only when installed).
  const scaled = /^tessary-(\dx)(-late)?\.(data|js|json)$/;
  const fetched = files.filter((f) => !/\.gz$|^sw\.in\.js$|^icon|^\./.test(f));
  for (const scale of ['1x', '2x', '4x']) {
    const mine = fetched.filter((f) => !scaled.test(f) || scaled.exec(f)[1] === scale);
    const raw = mine.reduce((sum, f) => sum + statSync(path.join(site, f)).size, 0);
    const total = mine.reduce((sum, f) => sum + gzipped.get(f), 0);
    rows.push(`  download for the ${scale} images: ${(raw / 1024).toFixed(0)} KiB, ${(total / 1024).toFixed(0)} KiB gzipped`);
  }
  return rows.join('\n');
}

const kb = (n) => (n / 1024).toFixed(0);
const frames = (f) =>
  `${f.fps.toFixed(1)} fps over ${f.frames} frames (${f.drawnFps.toFixed(1)} drawn a second), ` +
  `95th percentile ${f.p95.toFixed(1)} ms, ` +
  `longest ${f.longest.toFixed(1)} ms, ${f.over25ms} over 25 ms; the program's frame ` +
  `${f.programMedian.toFixed(1)} ms (median), ${f.programLongest.toFixed(1)} ms (longest)`;

// With TESSARY_WEB_GL=1, `f` with the WebGL calls of each frame the program drew meanwhile
// counted by name (the context's methods wrapped for the while).
async function countingGl(page, f) {
  if (process.env.TESSARY_WEB_GL !== '1') return f();
  await page.evaluate(() => {
    const gl = window.Module.ctx;
    const counts = {};
    const names = Object.getOwnPropertyNames(Object.getPrototypeOf(gl)).filter(
      (name) => name !== 'constructor' && typeof gl[name] === 'function',
    );
    for (const name of names) {
      const original = gl[name];
      gl[name] = function (...args) {
        counts[name] = (counts[name] || 0) + 1;
        return original.apply(this, args);
      };
    }
    window.glCounting = { counts, names, drawn: window.tessary.status.framesDrawn };
  });
  const figures = await f();
  figures.glPerFrame = await page.evaluate(() => {
    const { counts, names, drawn } = window.glCounting;
    for (const name of names) delete window.Module.ctx[name];
    const frames = Math.max(1, window.tessary.status.framesDrawn - drawn);
    return Object.entries(counts)
      .sort((a, b) => b[1] - a[1])
      .map(([name, n]) => [name, n / frames]);
  });
  return figures;
}

const glCalls = (f) =>
  f.glPerFrame ? '\n      WebGL calls a frame: ' + f.glPerFrame.slice(0, 12).map(([n, c]) => `${n} ${c.toFixed(1)}`).join(', ') : '';

async function tap(page, name) {
  const point = await page.evaluate((n) => window.tessary.screenPoint(n), name);
  if (!point) throw new Error(`nothing named ${name}`);
  await page.touchscreen.tap(point.x, point.y);
}

// The floor page and the game's pictures it draws, in a folder of their own.
function floorSite() {
  const dir = mkdtempSync(path.join(tmpdir(), 'tessary-floor-'));
  mkdirSync(path.join(dir, 'images'));
  for (const file of ['floor.html', 'floor.js']) {
    copyFileSync(path.join(root, 'bench', 'web', file), path.join(dir, file));
  }
  for (const name of ['background', 'game_star', 'level_openbutton']) {
    for (const suffix of ['', '@2x', '@4x']) {
      const file = `${name}${suffix}.png`;
      copyFileSync(path.join(root, 'images', file), path.join(dir, 'images', file));
    }
  }
  return dir;
}

// The floor's frame rate for `scene`, in a page of its own that is closed afterwards.
async function floorFps(context, url, scene, images = '') {
  const page = await context.newPage();
  try {
    await page.goto(`${url}floor.html?scene=${scene}${images ? '&images=' + images : ''}`);
    await page.evaluate(() => window.floor.ready);
    await page.waitForTimeout(300);
    return (await page.evaluate(() => window.floor.measureFrames(2000))).fps;
  } finally {
    await page.close();
  }
}

// The game from its first launch to a win in level 1, measuring its frame rates on the way.
async function gameFrames(page) {
  const figures = {};
  await waitForState(page, (s) => s.alert);
  await tap(page, 'alert-button:1');
  await waitForState(page, (s) => s.scene === 'help');
  while ((await page.evaluate(() => window.tessary.status.state.scene)) === 'help') {
    await page.touchscreen.tap(195, 422);
    await page.waitForTimeout(150);
  }
  await page.waitForTimeout(1500);
  await tap(page, 'play');
  await waitForState(page, (s) => s.scene === 'levels');
  await page.waitForTimeout(500);
  figures.idle = await countingGl(page, () => page.evaluate(() => window.tessary.measureFrames(1000)));

  // The list held and moved up and down by the finger for the whole measurement, the finger
  // moving on every frame: the events come from inside the page, which a driver's round trips
  // could not do as often.
  figures.list = await countingGl(page, () => page.evaluate(async (ms) => {
    const canvas = document.getElementById('canvas');
    const rect = canvas.getBoundingClientRect();
    const send = (type, share) =>
      canvas.dispatchEvent(
        new MouseEvent(type, {
          clientX: rect.left + rect.width / 2,
          clientY: rect.top + rect.height * share,
          button: 0,
          buttons: type === 'mouseup' ? 0 : 1,
          bubbles: true,
          cancelable: true,
          view: window,
        }),
      );
    send('mousedown', 0.55);
    const start = performance.now();
    let moving = true;
    const move = (now) => {
      if (!moving) return;
      send('mousemove', 0.55 + 0.2 * Math.sin(((now - start) / 1000) * 2 * Math.PI));
      requestAnimationFrame(move);
    };
    requestAnimationFrame(move);
    const measured = await window.tessary.measureFrames(ms);
    moving = false;
    send('mouseup', 0.55);
    return measured;
  }, 1500));

  // Back to the top of the list, where level 1 is.
  const box = await page.locator('#canvas').boundingBox();
  const x = box.x + box.width / 2;
  await page.mouse.move(x, box.y + box.height * 0.3);
  await page.mouse.down();
  for (let step = 1; step <= 20; ++step) {
    await page.mouse.move(x, box.y + box.height * (0.3 + step * 0.025));
    await page.waitForTimeout(16);
  }
  await page.mouse.up();
  await page.waitForTimeout(1500);
  await tap(page, 'level:1');
  let s = await waitForState(page, (st) => st.scene === 'gameplay' && st.items.some((i) => i.name === 'tile:1'));
  const answer = readFileSync(path.join(root, 'levels', 'level01.txt'), 'utf8')
    .split('\n')
    .find((l) => l.trim() && !l.startsWith('#'))
    .trim()
    .split(/\s+/)[0]
    .toUpperCase();
  const used = new Set();
  for (const letter of answer) {
    const tile = s.items.find((i) => /^tile:/.test(i.name) && i.texts[0] === letter && !used.has(i.name));
    used.add(tile.name);
    await tap(page, tile.name);
    await page.waitForTimeout(100);
    s = await page.evaluate(() => window.tessary.status.state);
  }
  await waitForState(page, (st) => st.items.some((i) => i.name === 'continue'));
  figures.burst = await countingGl(page, () => page.evaluate(() => window.tessary.measureFrames(2000)));
  figures.memory = await page.evaluate(() => window.Module.HEAP8.length);
  return figures;
}

// The first visit over a throttled link: the time to the first frame and the bytes that came.
async function firstFrameOver(url, link) {
  const browser = await launch();
  try {
    const page = browser.context.pages()[0];
    const cdp = await browser.context.newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    await cdp.send('Network.emulateNetworkConditions', {
      offline: false,
      latency: link.latencyMs,
      downloadThroughput: (link.mbits * 1e6) / 8,
      uploadThroughput: (link.mbits * 1e6) / 8,
    });
    let bytes = 0;
    cdp.on('Network.loadingFinished', (event) => {
      bytes += event.encodedDataLength;
    });
    await page.goto(url);
    await waitForFirstFrame(page, 180000);
    const { firstFrameMs, timings } = await page.evaluate(() => window.tessary.status);
    return { ms: firstFrameMs, bytes, timings };
  } finally {
    await browser.close();
  }
}

const LINKS = [
  { name: '1.6 Mbit/s, 150 ms', mbits: 1.6, latencyMs: 150 },
  { name: '9 Mbit/s, 60 ms', mbits: 9, latencyMs: 60 },
];

async function main() {
  console.log(`download (${site}):\n` + sizes());
  const server = await serve();
  const floorDir = floorSite();
  const floor = await serve(floorDir, { expect: 'floor.html' });
  try {
    const firsts = [];
    for (let run = 0; run < 3; ++run) {
      const browser = await launch();
      try {
        const { page } = await openGame(browser.context, server.url);
        firsts.push(await page.evaluate(() => window.tessary.status.firstFrameMs));
      } finally {
        await browser.close();
      }
    }
    console.log(`first frame after navigation (empty cache, 3 runs): ${firsts.map((t) => t.toFixed(0) + ' ms').join(', ')}`);
    if (process.env.TESSARY_WEB_LINKS !== '0') {
      const count = Number(process.env.TESSARY_WEB_RUNS) || 3;
      for (const link of LINKS) {
        const runs = [];
        // Without the service worker: its requests would not go through the page's throttle.
        for (let run = 0; run < count; ++run) runs.push(await firstFrameOver(server.url + '?no-worker=1', link));
        const shown = runs.map((r) => `${(r.ms / 1000).toFixed(2)} s (${kb(r.bytes)} KiB)`).join(', ');
        const sorted = runs.slice().sort((a, b) => a.ms - b.ms);
        const median = sorted[Math.floor(sorted.length / 2)];
        console.log(`first frame over ${link.name}, first visit at ratio 3 (${count} runs): ${shown}`);
        console.log(
          `  median ${(median.ms / 1000).toFixed(2)} s, from ${(sorted[0].ms / 1000).toFixed(2)} to ` +
            `${(sorted[sorted.length - 1].ms / 1000).toFixed(2)} s; the median run's steps: ` +
            Object.entries(median.timings || {})
              .sort((a, b) => a[1] - b[1])
              .map(([step, ms]) => `${step} ${(ms / 1000).toFixed(2)}`)
              .join(', '),
        );
      }
    }
    if (process.env.TESSARY_WEB_FRAMES === '0') return;

    const dprs = (process.env.TESSARY_WEB_DPRS || '1,2,3').split(',').map(Number);
    for (const dpr of dprs) {
      const browser = await launch({ dpr });
      try {
        // From a content scale of 3 the game draws "@4x" pictures, where the floor's own rule
        // takes "@2x" ones: it is measured with both.
        const floors = async () => ({
          list: await floorFps(browser.context, floor.url, 'list'),
          burst: await floorFps(browser.context, floor.url, 'burst'),
          ...(dpr >= 3 && dpr < 4
            ? {
                list4x: await floorFps(browser.context, floor.url, 'list', 'game'),
                burst4x: await floorFps(browser.context, floor.url, 'burst', 'game'),
              }
            : {}),
        });
        const before = await floors();
        const { page } = await openGame(browser.context, server.url);
        const game = await gameFrames(page);
        await page.close();
        const after = await floors();
        const beside = (scene) => {
          const one = (key, what) => {
            const f = (before[key] + after[key]) / 2;
            const runs = `${before[key].toFixed(1)}, ${after[key].toFixed(1)}`;
            return `; floor${what} ${f.toFixed(1)} fps (${runs}), game/floor ${(game[scene].fps / f).toFixed(2)}`;
          };
          return one(scene, '') + (before[scene + '4x'] !== undefined ? one(scene + '4x', ' with the "@4x" pictures') : '');
        };
        console.log(`device pixel ratio ${dpr}:`);
        console.log('  levels, idle:          ' + frames(game.idle) + glCalls(game.idle));
        console.log('  levels, list dragged:  ' + frames(game.list) + beside('list') + glCalls(game.list));
        console.log('  win, star burst (2 s): ' + frames(game.burst) + beside('burst') + glCalls(game.burst));
        console.log(`  wasm memory: ${kb(game.memory)} KiB`);
      } finally {
        await browser.close();
      }
    }
  } finally {
    await floor.stop();
    await server.stop();
    rmSync(floorDir, { recursive: true, force: true });
  }
}

await main();
