// Progress that cannot be kept: without IndexedDB, with an IndexedDB that never answers, and with
// the origin's quota used up, the game still starts and plays, the page says once (beside the
// game, not in it) that progress will not be kept, and nothing waits for IndexedDB for good.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { launch, openGame, serve, waitForState } from './harness.mjs';

let server;
before(async () => {
  server = await serve();
});
after(async () => {
  await server.stop();
});

const notice = /does not let the game save your progress: it will not be kept after this visit/;
const full = /has no room left to save your progress: it will not be kept after this visit/;

const cases = [
  {
    what: 'no IndexedDB at all',
    init: () => Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true }),
    said: notice,
  },
  {
    what: 'an IndexedDB that never answers',
    // The request is made and then nothing ever happens, as with a database held by another tab.
    init: () => {
      const open = IDBFactory.prototype.open;
      IDBFactory.prototype.open = function () {
        open.apply(this, arguments);
        return {};
      };
    },
    said: notice,
  },
];

for (const { what, init, said } of cases) {
  test(`${what}: the game plays, and the page says once that progress will not be kept`, async () => {
    const browser = await launch();
    try {
      const page = browser.context.pages()[0];
      await page.addInitScript(init);
      await openGame(browser.context, server.url + '?no-worker=1', { timeout: 30000 });
      // The game goes on: its first-run welcome, answered.
      await waitForState(page, (s) => s.alert && s.alert.title === 'Welcome!');
      const box = page.locator('#notice');
      await box.waitFor({ state: 'visible' });
      assert.match(await page.locator('#notice-text').textContent(), said);
      assert.equal(await page.getByRole('alert').filter({ hasText: said }).count(), 1);
      // Saving answers at once, that it could not keep anything.
      assert.equal(await page.evaluate(() => window.tessary.persisted()), false);
      await page.getByRole('button', { name: 'Close this notice' }).click();
      assert.ok(await box.isHidden());
      // Once only: later saves do not bring it back.
      await page.evaluate(() => window.tessary.persisted());
      assert.ok(await box.isHidden());
    } finally {
      await browser.close();
    }
  });
}

test('a full quota: saves fail without hanging, the page says so once, and play goes on', async () => {
  const browser = await launch();
  try {
    const page = browser.context.pages()[0];
    const cdp = await browser.context.newCDPSession(page);
    const origin = new URL(server.url).origin;
    // Enough for the database to open, too little for any save.
    await cdp.send('Storage.overrideQuotaForOrigin', { origin, quotaSize: 1 });
    const { console: messages } = await openGame(browser.context, server.url + '?no-worker=1');
    // The first run saves at once (its counters): that write is refused.
    await page.locator('#notice').waitFor({ state: 'visible' });
    assert.match(await page.locator('#notice-text').textContent(), full);
    assert.ok(messages.some((m) => /progress will not be kept \(full\)/.test(m)), messages.join('\n'));
    assert.equal(await page.evaluate(() => window.tessary.persisted()), false);
    assert.equal(await page.evaluate(() => window.Module.tessaryStore.busy), false);
    // Play goes on: the welcome is answered and the tutorial opens.
    await waitForState(page, (s) => s.alert && s.alert.title === 'Welcome!');
    await page.evaluate(() => window.Module.ccall('tessary_web_alert_button', null, ['number', 'number'], [window.tessary.status.session, 1]));
    await waitForState(page, (s) => !s.alert && s.scene === 'help');
    // Room again: the next write-back keeps everything.
    await cdp.send('Storage.overrideQuotaForOrigin', { origin });
    await page.waitForFunction(() => window.tessary.persisted(), null, { timeout: 90000, polling: 500 });
    assert.equal(await page.locator('#notice').count(), 1);
  } finally {
    await browser.close();
  }
});
