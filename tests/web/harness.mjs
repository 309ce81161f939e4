// The browser build's test bench: the built site (build/web/site) served from 127.0.0.1 on a free
// port by web/serve.py (pre-compressed copies, byte ranges), and Debian's Chromium driven headless by playwright-core.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..');
export const site = process.env.TESSARY_WEB_SITE || path.join(root, 'build', 'web', 'site');
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.unref();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function waitForServer(port, file, deadline) {
  for (;;) {
    try {
      const response = await fetch(`http://127.0.0.1:${port}/${file}`);
      if (response.ok) return;
    } catch {
      // not listening yet
    }
    if (Date.now() > deadline) throw new Error('the site server did not start');
    await new Promise((r) => setTimeout(r, 50));
  }
}

// Serves `dir` on 127.0.0.1, once `expect` is there to be fetched; stop() ends the server.
export async function serve(dir = site, { expect = 'tessary.wasm' } = {}) {
  if (!existsSync(path.join(dir, expect))) {
    throw new Error(
      dir === site ? `${dir} holds no build: run cmake --workflow --preset web first` : `${dir} holds no ${expect}`,
    );
  }
  const port = await freePort();
  const server = spawn('python3', [path.join(root, 'web', 'serve.py'), '--bind', '127.0.0.1', '--directory', dir, String(port)], {
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let log = '';
  server.stderr.on('data', (chunk) => {
    log = (log + chunk).slice(-4000);
  });
  await waitForServer(port, expect, Date.now() + 10000);
  return {
    url: `http://127.0.0.1:${port}/`,
    log: () => log,
    stop: () =>
      new Promise((resolve) => {
        if (server.exitCode !== null) return resolve();
        server.once('exit', resolve);
        server.kill('SIGTERM');
      }),
  };
}

// Debian's Chromium, headless, with a profile of its own that is removed on close; `dpr` device
// pixels to a CSS pixel (by default TESSARY_WEB_DPR, or 3); `ignoreHTTPSErrors` for a test's own
// https host, whose certificate no authority signed.
export async function launch({ dpr = Number(process.env.TESSARY_WEB_DPR) || 3, ignoreHTTPSErrors = false } = {}) {
  const profile = mkdtempSync(path.join(tmpdir(), 'tessary-chromium-'));
  const browser = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath,
    headless: true,
    args: [
      '--disable-gpu',
      '--no-sandbox',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--enable-unsafe-swiftshader',
      // A browser's usual audio policy: sound waits for the player's first touch.
      '--autoplay-policy=document-user-activation-required',
    ],
    ignoreDefaultArgs: ['--autoplay-policy=no-user-gesture-required'],
    // A phone in portrait, with touch.
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: dpr,
    hasTouch: true,
    isMobile: true,
    ignoreHTTPSErrors,
  });
  return {
    context: browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page and waits for the game's first frame; gives the page and what the console said.
export async function openGame(context, url, { timeout = 20000 } = {}) {
  const page = context.pages()[0] || (await context.newPage());
  const console = [];
  const requests = [];
  page.on('console', (message) => console.push(`${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => console.push(`pageerror: ${error.message}`));
  page.on('request', (request) => requests.push(new URL(request.url()).pathname));
  await page.goto(url);
  await waitForFirstFrame(page, timeout, console);
  return { page, console, requests };
}

// Evaluates in the page without counting as the player's gesture, as Playwright's own evaluation
// does: a browser lets sound start only after one.
const sessions = new WeakMap();
export async function peek(page, expression) {
  if (!sessions.has(page)) sessions.set(page, await page.context().newCDPSession(page));
  const { result, exceptionDetails } = await sessions.get(page).send('Runtime.evaluate', {
    expression,
    returnByValue: true,
  });
  if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.text}`);
  return result.value;
}

export async function waitForFirstFrame(page, timeout = 20000, console = []) {
  const deadline = Date.now() + timeout;
  while (!(await peek(page, '!!(window.tessary && window.tessary.status.firstFrameMs !== null)'))) {
    const fatal = await peek(page, 'window.tessary && window.tessary.status.fatal');
    if (fatal || Date.now() > deadline) {
      throw new Error(`no first frame: ${fatal || 'time-out'}\n${console.join('\n')}`);
    }
    await new Promise((r) => setTimeout(r, 25));
  }
}

// Waits until the published state satisfies `predicate` (a function of the state, run in the page).
// On a time-out the error shows the last state published.
export async function waitForState(page, predicate, arg, timeout = 10000) {
  try {
    await page.waitForFunction(
      ([source, value]) => {
        const state = window.tessary && window.tessary.status.state;
        return state && new Function('state', 'arg', `return (${source})(state, arg);`)(state, value);
      },
      [predicate.toString(), arg],
      { timeout, polling: 50 },
    );
  } catch (error) {
    const last = await page.evaluate(() => window.tessary && window.tessary.status.state).catch(() => null);
    throw new Error(`${error.message}\nwaiting for ${predicate}\nlast state: ${JSON.stringify(last)}`);
  }
  return page.evaluate(() => window.tessary.status.state);
}

// Chromium's own accessibility tree, through the DevTools protocol: find a node by role and
// name (waiting for it), press a control found there with the keyboard, or list names.
export async function accessibility(page) {
  const cdp = await page.context().newCDPSession(page);
  const nodes = async () => (await cdp.send('Accessibility.getFullAXTree')).nodes.filter((n) => !n.ignored);
  const find = async (role, pattern, timeout = 10000) => {
    const deadline = Date.now() + timeout;
    for (;;) {
      const found = (await nodes()).find((n) => n.role?.value === role && pattern.test(n.name?.value || ''));
      if (found) return found;
      if (Date.now() > deadline) throw new Error(`no ${role} named ${pattern} in the accessibility tree`);
      await new Promise((r) => setTimeout(r, 50));
    }
  };
  const focus = async (role, pattern) => {
    const node = await find(role, pattern);
    await cdp.send('DOM.focus', { backendNodeId: node.backendDOMNodeId });
    return node;
  };
  const press = async (role, pattern) => {
    await focus(role, pattern);
    await page.keyboard.press('Enter');
  };
  const names = async (role) =>
    (await nodes())
      .filter((n) => !role || n.role?.value === role)
      .map((n) => n.name?.value || '')
      .filter(Boolean);
  return { find, focus, press, names, nodes };
}
