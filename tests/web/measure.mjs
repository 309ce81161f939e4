// Figures of the browser build, printed for people (nothing is asserted): the download's size,
// plain and gzipped; the time to the first frame from a local server with an empty cache; and
// the frame rate (requestAnimationFrame in the page) during the star burst of a win and while
// the level list is dragged and coasts.
//   node tests/web/measure.mjs        (after cmake --workflow --preset web)
import { readFileSync, readdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { launch, openGame, root, serve, site, waitForState } from './harness.mjs';

// Every file of the site, and what a device downloads: everything but the image packages of the
// scales it does not draw.
function sizes() {
  const files = readdirSync(site).sort();
  const gzipped = new Map(files.map((f) => [f, gzipSync(readFileSync(path.join(site, f)), { level: 9 }).length]));
  const rows = files.map(
    (f) => `  ${f.padEnd(18)} ${String(statSync(path.join(site, f)).size).padStart(9)} B  ${String(gzipped.get(f)).padStart(9)} B gzipped`,
  );
  const scaled = /^tessary-(\dx)\.(data|js)$/;
  for (const scale of ['', '2x', '4x']) {
    const total = files
      .filter((f) => !scaled.test(f) || scaled.exec(f)[1] === scale)
      .reduce((sum, f) => sum + gzipped.get(f), 0);
    rows.push(`  download for ${scale ? '@' + scale : 'plain'} images: ${(total / 1024).toFixed(0)} KiB gzipped`);
  }
  return rows.join('\n');
}

const kb = (n) => (n / 1024).toFixed(0);
const frames = (f) =>
  `${f.fps.toFixed(1)} fps over ${f.frames} frames, 95th percentile ${f.p95.toFixed(1)} ms, ` +
  `longest ${f.longest.toFixed(1)} ms, ${f.over25ms} over 25 ms; the program's frame ` +
  `${f.programMedian.toFixed(1)} ms (median), ${f.programLongest.toFixed(1)} ms (longest)`;

async function tap(page, name) {
  const point = await page.evaluate((n) => window.tessary.screenPoint(n), name);
  if (!point) throw new Error(`nothing named ${name}`);
  await page.touchscreen.tap(point.x, point.y);
}

async function main() {
  console.log('download (build/web/site):\n' + sizes());
  const server = await serve();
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

    const browser = await launch();
    try {
      const { page } = await openGame(browser.context, server.url);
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
      const idle = await page.evaluate(() => window.tessary.measureFrames(1000));
      console.log('levels, idle:          ' + frames(idle));

      // A drag up the list, then its coasting.
      const box = await page.locator('#canvas').boundingBox();
      const x = box.x + box.width / 2;
      const measuring = page.evaluate(() => window.tessary.measureFrames(1500));
      await page.mouse.move(x, box.y + box.height * 0.75);
      await page.mouse.down();
      for (let step = 1; step <= 20; ++step) {
        await page.mouse.move(x, box.y + box.height * (0.75 - step * 0.025));
        await page.waitForTimeout(16);
      }
      await page.mouse.up();
      console.log('levels, list dragged:  ' + frames(await measuring));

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
      const burst = await page.evaluate(() => window.tessary.measureFrames(2000));
      console.log('win, star burst (2 s): ' + frames(burst));
      const memory = await page.evaluate(() => window.Module.HEAP8.length);
      console.log(`wasm memory: ${kb(memory)} KiB`);
    } finally {
      await browser.close();
    }
  } finally {
    await server.stop();
  }
}

await main();
