// The screen-reader mirror, through Chromium's accessibility tree alone: every page of the
// tutorial read out, the sound button's state, every row of the level list there to be reached
// (the list scrolled to the one in focus, levels 30 and theme 6 opened from far below), the coin
// count named as such, and no hints offered for a puzzle already solved.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { accessibility, launch, openGame, root, serve, waitForState } from './harness.mjs';

const answer = readFileSync(path.join(root, 'levels', 'level01.txt'), 'utf8')
  .split('\n')
  .map((line) => line.trim())
  .find((line) => line && !line.startsWith('#'))
  .split(/\s+/)[0]
  .toUpperCase();

let server;
before(async () => {
  server = await serve();
});
after(async () => {
  await server.stop();
});

// The welcome and the tutorial, page by page, each press waiting for the next page.
async function passTutorial(page, tree) {
  await tree.find('alertdialog', /^Welcome!$/);
  await tree.press('button', /^Continue$/);
  await tree.find('heading', /How to play$/);
  for (let pages = 0; !(await tree.names('heading')).includes('Tessary: Main menu'); ) {
    assert.ok(++pages <= 12, 'the tutorial does not end');
    const before = await page.evaluate(() => window.tessary.status.announcements.length);
    await tree.press('button', /^Continue \(touch the screen\)$/);
    await page.waitForFunction(
      (n) => window.tessary.status.announcements.length > n || window.tessary.status.state.scene !== 'help',
      before,
    );
  }
}

// The row of that name is in the list's window, wholly.
function inSight(state, name) {
  const row = state.items.find((i) => i.name === name);
  return !!row && !row.offscreen && row.box[1] >= 0 && row.box[3] <= state.content[1];
}

test('the tree reaches every row, reads the tutorial, and tells the sound and the coins', async () => {
  const browser = await launch();
  try {
    const { page } = await openGame(browser.context, server.url + '?no-worker=1');
    const tree = await accessibility(page);
    const said = () => page.evaluate(() => window.tessary.status.announcements);

    await passTutorial(page, tree);
    // Seven pages, each read out as it came (the first with the screen's name).
    const help = (await said()).filter((a) => /Touch Anywhere To Continue/i.test(a));
    assert.equal(help.length, 7, help.join('\n'));
    assert.equal(new Set(help).size, 7);

    // The sound button says whether sound is on, and changes with a press.
    await tree.find('button', /^Sound: on$/);
    await tree.press('button', /^Sound: on$/);
    await tree.find('button', /^Sound: off$/);
    await tree.press('button', /^Sound: off$/);
    await tree.find('button', /^Sound: on$/);

    await tree.press('button', /^Play$/);
    await tree.find('heading', /Levels$/);
    // What each row says, the list at rest at its top.
    const rowTexts = (s) => Object.fromEntries(s.items.filter((i) => i.row && i.name).map((i) => [i.name, i.texts.join(' ')]));
    const atRest = rowTexts(await waitForState(page, (s) => s.scene === 'levels'));
    await tree.find('StaticText', /^Coins: 0$/);
    const buttons = await tree.names('button');
    for (let level = 1; level <= 40; ++level) {
      assert.ok(buttons.some((n) => n.startsWith(`Level ${level}`)), `no Level ${level} in ${buttons}`);
    }
    for (let theme = 1; theme <= 6; ++theme) {
      assert.ok(buttons.some((n) => n.startsWith(`Theme ${theme},`)), `no Theme ${theme}`);
    }

    // Far down the list: focus brings the row into sight, and Return opens it (locked, it asks).
    let state = await waitForState(page, (s) => s.items.some((i) => i.name === 'level:30' && i.offscreen));
    await tree.focus('button', /^Level 30,/);
    state = await waitForState(page, (s) => {
      const row = s.items.find((i) => i.name === 'level:30');
      return row && !row.offscreen && row.box[1] >= 0 && row.box[3] <= s.content[1];
    });
    assert.ok(inSight(state, 'level:30'));
    // Scrolled far down, with rows cut by the list's window at both edges: each says the same.
    assert.deepEqual(rowTexts(state), atRest);
    await page.keyboard.press('Enter');
    await tree.find('alertdialog', /^Level Locked$/);
    await tree.find('StaticText', /^Solve 870 more new puzzles or use 500 coins to unlock this level\?$/);
    await tree.press('button', /^Keep Playing$/);
    await waitForState(page, (s) => !s.alert);

    // Pressed without a focus first (a reader's browse mode), theme 6 is scrolled to and opened.
    state = await waitForState(page, (s) => s.items.some((i) => i.name === 'theme:6'));
    const theme = await tree.find('button', /^Theme 6, Science/);
    const cdp = await page.context().newCDPSession(page);
    const { object } = await cdp.send('DOM.resolveNode', { backendNodeId: theme.backendDOMNodeId });
    await cdp.send('Runtime.callFunctionOn', { objectId: object.objectId, functionDeclaration: 'function () { this.click(); }' });
    await tree.find('alertdialog', /^Theme Locked$/);
    await tree.find('StaticText', /^Use 500 coins to unlock Science\?$/);
    state = await waitForState(page, (s) => s.alert);
    assert.ok(inSight(state, 'theme:6'));
    await tree.press('button', /^No Thanks$/);
  } finally {
    await browser.close();
  }
});

test('a solved puzzle offers no hints', async () => {
  const browser = await launch();
  try {
    const { page } = await openGame(browser.context, server.url + '?no-worker=1');
    const tree = await accessibility(page);
    await passTutorial(page, tree);
    await tree.press('button', /^Play$/);
    await tree.press('button', /^Level 1\b/);
    await tree.find('heading', /^Hints$/);
    await tree.find('button', /^Reveal a letter/);
    for (const letter of answer) await page.keyboard.press(letter);
    await tree.find('StaticText', new RegExp(`^Solved: ${answer}$`));
    const names = await tree.names();
    assert.ok(!names.includes('Hints'), names.join(' | '));
    assert.ok(!names.some((n) => /^(Reorder|Remove a letter|Reveal a letter|Solve)\b/.test(n)), names.join(' | '));
    await tree.find('StaticText', /^Coins: /);
  } finally {
    await browser.close();
  }
});
