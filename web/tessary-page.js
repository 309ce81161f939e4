// The page around the game: the program's options from the address, the loading bar, the audio
// unlock, the keyboard, the browser's back as the device back key, and a mirror of the screen for
// screen readers, built from what the program publishes after each frame that changed
// (platform/web/page_mirror.h). window.tessary offers the same to tests and tools.
'use strict';

(function () {
  const canvas = document.getElementById('canvas');
  const params = new URLSearchParams(window.location.search);
  const status = {
    session: 0,
    state: null,
    firstFrameMs: null,
    framesDrawn: 0, // by the program: it draws only when something on the screen changed
    exited: false,
    fatal: null,
    announcements: [],
    backs: 0, // the browser's back presses taken as the device back key
    loadedPercent: 0,
    loadError: null, // what failed to load, while the page offers to try again
    loadFailures: 0,
    lateError: null, // why a package that follows the first frame is late, while it is
    downloads: {}, // the bytes of each file come so far
    caching: 0, // files on their way into the offline cache
    worker: 'none', // the service worker: none, registered, ready or failed
    storageNotice: null, // what the player was told about progress that cannot be kept
    // When each step of the start was reached (ms since navigation): each early file whole, the
    // program compiled, its scripts run, instantiated, main() entered, the first frame.
    timings: {},
  };
  function reached(step) {
    if (!(step in status.timings)) status.timings[step] = performance.now();
  }

  // ---- The program's command line, from the address -------------------------------------------
  // ?target=google&clock=1700000000&news-host=http://127.0.0.1:9000/&trace=1
  const args = [];
  for (const name of ['target', 'clock', 'news-host']) {
    if (params.has(name)) args.push('--' + name, params.get(name));
  }
  if (params.has('trace')) args.push('--trace', '/trace.jsonl');
  // The device model picks the content area as on a phone; its size is the canvas's in pixels.
  const ua = navigator.userAgent;
  const model = /iPad/.test(ua) ? 'iPad' : /iPhone|iPod/.test(ua) ? 'iPhone' : 'Browser';
  const ratio = window.devicePixelRatio || 1;
  const pixelWidth = Math.max(1, Math.round(window.innerWidth * ratio));
  const pixelHeight = Math.max(1, Math.round(window.innerHeight * ratio));
  args.push('--device', model + ':' + pixelWidth + 'x' + pixelHeight);

  // ---- Which images to fetch --------------------------------------------------------------------
  // The content area is chosen by device class (config.cpp, followed here) and scaled to fit the
  // screen; the game draws "@4x" images from a content scale of 4 and "@2x" ones from 2
  // (ContentArea::imageSuffix). Only one scale's package is fetched: from a scale of 3 the "@4x"
  // one, which the program then draws in place of the "@2x" images (drawn at 3.66, those would
  // be stretched by nearly twice). Should the guess ever differ from the game's own choice, the
  // program says so on the console and draws the nearest images it has.
  function contentArea(name, width, height) {
    if (name.startsWith('iPad')) return [360, 480];
    if (name.startsWith('iP')) return height > 960 ? [320, 568] : [320, 480];
    const shape = width > 0 ? height / width : 0;
    return shape >= 1.7 ? [320, 570] : shape >= 1.6 ? [320, 512] : [320, 480];
  }
  const [contentWidth, contentHeight] = contentArea(model, pixelWidth, pixelHeight);
  const contentScale = Math.min(pixelWidth / contentWidth, pixelHeight / contentHeight);
  const imageSet = contentScale >= 3 ? '4x' : contentScale >= 2 ? '2x' : '1x';

  // ---- Loading: every file the program needs, counted against sizes known in advance ----------
  // tessary-build.js (made with the build) lists every file with its size, so the bar knows the
  // whole before the first byte and never goes back. A download that fails or breaks off is shown
  // with what failed and a button that goes on from where it stopped (a byte range), the files
  // already there kept.
  const build = window.tessaryBuild || { version: 'unlisted', files: {} };
  const cacheName = 'tessary-' + build.version;
  const STALL_MS = 20000; // a download that brings nothing for this long has failed
  // Before the first frame: the program, what it reads at start-up and the lists of the picture
  // and sound packages (`startup`: the program starts once these are here), and the first
  // screen's pictures, which come while it starts; after the first frame: the sounds and the
  // other pictures.
  const startup = ['tessary.wasm', 'tessary.js', 'tessary.data', 'tessary-' + imageSet + '.json', 'tessary-late.json',
    'tessary-' + imageSet + '-late.json'];
  const early = startup.concat(['tessary-' + imageSet + '.data']);
  const late = ['tessary-late.data', 'tessary-' + imageSet + '-late.data'];
  const downloads = early.concat(late).map(function (name) {
    const listed = build.files[name];
    const d = { name: name, early: early.indexOf(name) >= 0, startup: startup.indexOf(name) >= 0, size: listed ? listed.size : 0, digest: listed ? listed.digest : '', chunks: [], received: 0, bytes: null };
    d.whole = new Promise(function (resolve) {
      d.arrived = resolve;
    });
    return d;
  });
  // The program draws the "@4x" pictures under their "@2x" names below a content scale of 4.
  const aliased = imageSet === '4x' && contentScale < 4;
  const progressBar = document.getElementById('progress');
  const progressFill = document.getElementById('progress-fill');
  const loadingText = document.getElementById('loading-text');
  const failedPanel = document.getElementById('load-failed');
  let shownPercent = 0;
  function showProgress() {
    let loaded = 0;
    let total = 0;
    for (const d of downloads) {
      if (!d.early) continue;
      const size = Math.max(d.size, d.received);
      loaded += Math.min(d.received, size);
      total += size;
    }
    const percent = total > 0 ? Math.floor((100 * loaded) / total) : 0;
    shownPercent = Math.max(shownPercent, Math.min(100, percent));
    status.loadedPercent = shownPercent;
    progressFill.style.width = shownPercent + '%';
    progressBar.setAttribute('aria-valuenow', String(shownPercent));
    loadingText.textContent = shownPercent < 100 ? 'Loading… ' + shownPercent + '%' : 'Starting…';
  }

  // Fetches one file whole, going on from the bytes it already has; a file already on its way is
  // not asked for twice (a retry after another file failed finds it still coming).
  function fetchFile(d) {
    if (!d.fetching) {
      d.fetching = fetchWhole(d).finally(function () {
        d.fetching = null;
      });
    }
    return d.fetching;
  }
  async function fetchWhole(d) {
    while (!d.bytes) {
      const controller = new AbortController();
      let stall = setTimeout(function () {
        controller.abort();
      }, STALL_MS);
      const headers = d.received > 0 ? { Range: 'bytes=' + d.received + '-' } : {};
      let response;
      try {
        response = await fetch(d.name + '?v=' + build.version, { headers: headers, signal: controller.signal, credentials: 'same-origin' });
      } catch (error) {
        clearTimeout(stall);
        throw new Error(d.name + ': ' + (controller.signal.aborted ? 'no answer' : 'the network failed'));
      }
      if (response.status === 200 && d.received > 0) {
        // The server sends it all again: start over (the bar stays where it was).
        d.chunks = [];
        d.received = 0;
      } else if (response.status === 206) {
        const range = /^bytes (\d+)-/.exec(response.headers.get('Content-Range') || '');
        if (!range || Number(range[1]) !== d.received) {
          d.chunks = [];
          d.received = 0;
          continue;
        }
      } else if (!response.ok) {
        clearTimeout(stall);
        throw new Error(d.name + ': HTTP ' + response.status + (response.statusText ? ' ' + response.statusText : ''));
      }
      const reader = response.body.getReader();
      try {
        for (;;) {
          const step = await reader.read();
          clearTimeout(stall);
          if (step.done) break;
          stall = setTimeout(function () {
            controller.abort();
          }, STALL_MS);
          d.chunks.push(step.value);
          d.received += step.value.length;
          status.downloads[d.name] = d.received;
          showProgress();
        }
      } catch (error) {
        clearTimeout(stall);
        throw new Error(d.name + ': ' + (controller.signal.aborted ? 'the download stalled' : 'the download broke off') + ' at ' + Math.round((100 * d.received) / Math.max(1, d.size)) + '%');
      }
      if (d.size && d.received !== d.size) {
        d.chunks = [];
        d.received = 0;
        throw new Error(d.name + ': ' + 'arrived with the wrong size');
      }
      d.bytes = await new Blob(d.chunks).arrayBuffer();
      d.chunks = [];
      reached(d.name);
      d.arrived();
      keep(d);
    }
  }

  // The files go into this build's cache as they arrive, for the service worker to serve on the
  // next visit (and when there is no network).
  function keep(d) {
    if (!window.caches || !build.files[d.name]) return;
    const type = /\.wasm$/.test(d.name) ? 'application/wasm' : /\.js$/.test(d.name) ? 'text/javascript' : 'application/octet-stream';
    status.caching += 1;
    caches
      .open(cacheName)
      .then(function (cache) {
        return cache.put(d.name, new Response(d.bytes.slice(0), { headers: { 'Content-Type': type, 'X-Tessary-Digest': d.digest } }));
      })
      .catch(function (error) {
        console.warn('tessary: ' + d.name + ' could not be kept for offline play: ' + error);
      })
      .finally(function () {
        status.caching -= 1;
      });
  }

  let loading = null;
  let compiled = null; // the program, compiling
  let started = false;
  function load() {
    if (loading) return loading;
    failedPanel.hidden = true;
    document.getElementById('loading').hidden = false;
    status.loadError = null;
    showProgress();
    // The program first, compiled while the rest arrives: what it reads at start-up, and the
    // first screen's pictures, which need not be there for it to start (they are asked for with
    // the program whole, so that the link never waits on the small files' round trips).
    const program = downloads[0];
    const needed = downloads.filter(function (d) {
      return d.startup && d !== program;
    });
    const pictures = downloads.filter(function (d) {
      return d.early && !d.startup;
    });
    loading = fetchFile(program)
      .then(function () {
        if (!compiled) {
          compiled = WebAssembly.compile(program.bytes);
          compiled.then(function () {
            reached('compiled');
          });
        }
        const drawn = Promise.all(pictures.map(fetchFile));
        return Promise.all(needed.map(fetchFile)).then(
          function () {
            if (!started) {
              started = true;
              start();
            }
            return drawn;
          },
          function (error) {
            drawn.catch(function () {
              // Told with the first failure.
            });
            throw error;
          },
        );
      })
      .then(
      function () {
        loading = null;
        showProgress();
      },
      function (error) {
        loading = null;
        status.loadError = error.message;
        status.loadFailures += 1;
        document.getElementById('load-failed-text').textContent = 'The game could not be loaded: ' + error.message + '.';
        failedPanel.hidden = false;
        document.getElementById('load-retry').focus();
      },
    );
    return loading;
  }
  document.getElementById('load-retry').addEventListener('click', function () {
    // Another download may still be running: it goes on, and the failed ones start again.
    if (!loading) load();
  });
  // A link that comes back is a retry of its own.
  window.addEventListener('online', function () {
    if (status.loadError && !loading) load();
  });

  function downloaded(name) {
    return downloads.find(function (d) {
      return d.name === name;
    }).bytes;
  }

  // The program's own loader takes the packages fetched here, and the compiled program.
  function instantiateWasm(imports, done) {
    compiled
      .then(function (module) {
        return WebAssembly.instantiate(module, imports).then(function (instance) {
          reached('instantiated');
          done(instance, module);
        });
      })
      .catch(function (error) {
        fatal('The game could not be started: ' + error.message);
      });
    return {};
  }

  // The files of a package the page writes in itself (the first screen's pictures, and what comes
  // after the first frame), by their paths in the program's file system (and the names the
  // program draws them under): the program holds a frame that would draw one still on its way.
  function laterFiles(d) {
    return JSON.parse(new TextDecoder().decode(downloaded(d.name.replace(/\.data$/, '.json')))).files;
  }
  function drawnNames(path) {
    return aliased && /@4x\.png$/.test(path) ? [path, path.replace(/@4x\.png$/, '@2x.png')] : [path];
  }
  const pending = new Set();

  // The first screen's pictures as the loader brings them (a failure there is the player's to
  // retry, on the loading screen), then the later packages one after the other, each written into
  // the file system whole; a later one that fails is tried again, from where it stopped, a little
  // later each time.
  async function fetchLate(fileSystem) {
    for (const d of downloads.filter(function (x) {
      return !x.startup;
    })) {
      if (d.early) await d.whole;
      for (let attempt = 0; !d.bytes; ++attempt) {
        try {
          await fetchFile(d);
        } catch (error) {
          status.lateError = error.message;
          console.warn('tessary: ' + error.message + '; trying again');
          await new Promise(function (resolve) {
            setTimeout(resolve, [1000, 3000, 10000, 30000][Math.min(attempt, 3)]);
          });
        }
      }
      await fileSystem;
      const bytes = new Uint8Array(d.bytes);
      for (const file of laterFiles(d)) {
        const dir = file.path.slice(0, file.path.lastIndexOf('/'));
        Module.FS_createPath('/', dir.slice(1), true, true);
        Module.FS.writeFile(file.path, bytes.subarray(file.start, file.end));
        for (const name of drawnNames(file.path)) {
          if (name !== file.path) {
            try {
              Module.FS.symlink(file.path, name);
            } catch (error) {
              // There already.
            }
          }
          pending.delete(name);
        }
      }
      if (!d.early) status.lateError = null;
    }
  }

  function start() {
    reached('scripts');
    showProgress();
    for (const d of downloads) {
      if (d.startup) continue;
      for (const file of laterFiles(d)) for (const name of drawnNames(file.path)) pending.add(name);
    }
    // The rest comes while the program starts; its files go in once the file system is there.
    const fileSystem = new Promise(function (resolve) {
      Module.preRun = [].concat(Module.preRun || []);
      Module.preRun.push(resolve);
    });
    fetchLate(fileSystem);
    const text = new TextDecoder();
    const script = document.createElement('script');
    script.textContent = text.decode(downloaded('tessary.js')) + '\n//# sourceURL=tessary.js';
    document.body.appendChild(script);
  }

  // ---- What the game shows, for screen readers --------------------------------------------------
  const SCENES = {
    mainmenu: 'Main menu',
    levels: 'Levels',
    gameplay: 'Puzzle',
    help: 'How to play',
    options: 'Options',
  };
  const LABELS = {
    play: 'Play',
    help: 'How to play',
    options: 'Options',
    moregames: 'More games',
    sound: 'Sound',
    gamecenter: 'Leaderboards',
    freecoins: 'Free coins',
    back: 'Back',
    reorder: 'Reorder',
    remove: 'Remove a letter',
    reveal: 'Reveal a letter',
    solve: 'Solve',
    'themes-shortcut': 'Themes',
    newsletter: 'Newsletter',
    like: 'Like',
    follow: 'Follow',
    continue: 'Continue',
  };
  const HINTS = ['reorder', 'remove', 'reveal', 'solve'];
  const WRONG_BAR = 'images/game_wrong.png';

  function numbered(name, kind) {
    const match = new RegExp('^' + kind + ':(\\d+)$').exec(name || '');
    return match ? Number(match[1]) : 0;
  }

  function labelOf(name) {
    const match = /^(level|theme|tile|slot):(\d+)$/.exec(name);
    if (match) {
      return { level: 'Level', theme: 'Theme', tile: 'Letter', slot: 'Slot' }[match[1]] + ' ' + match[2];
    }
    return LABELS[name] || name;
  }

  function inside(x, y, box) {
    return x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3];
  }

  // Sorts the published items into named controls and loose texts, giving each control the texts
  // drawn on it or just under it (a price under a hint button).
  function analyse(state) {
    const area = state.content[0] * state.content[1];
    const items = state.items.map(function (item, order) {
      const box = item.box;
      return Object.assign({}, item, {
        order: order,
        cx: (box[0] + box[2]) / 2,
        cy: (box[1] + box[3]) / 2,
        width: box[2] - box[0],
        height: box[3] - box[1],
        captions: [],
      });
    });
    // The open dialog is mirrored as a dialog of the page: its drawing is left out here.
    const named = items.filter(function (item) {
      return item.name && !(state.alert && /^alert(-button:\d+)?$/.test(item.name));
    });
    const small = named.filter(function (item) {
      return item.width * item.height < area / 4;
    });
    const loose = [];
    for (const text of items) {
      if (text.name) continue;
      if (state.alert && items.some(function (item) {
        return item.name === 'alert' && inside(text.cx, text.cy, item.box);
      })) continue;
      let owner = null;
      for (const control of small) if (inside(text.cx, text.cy, control.box)) owner = control;
      if (!owner) {
        let best = Infinity;
        for (const control of small) {
          const below = text.cy - control.box[3];
          const reach = Math.max(20, control.height * 0.6);
          const narrow = text.width <= control.width * 1.5;
          const under = text.cx >= control.box[0] && text.cx <= control.box[2];
          if (narrow && under && below >= 0 && below <= reach && below < best) {
            best = below;
            owner = control;
          }
        }
      }
      if (owner) owner.captions.push.apply(owner.captions, text.texts);
      else loose.push(text);
    }
    return { named: named, loose: loose };
  }

  // The number at the top right, beside the coin, is the player's coins.
  function isCoinCount(state, text) {
    return /^\d+$/.test(text.texts.join('').trim()) && text.cy < 0.1 * state.content[1] && text.cx > state.content[0] / 2;
  }

  function readingOrder(a, b) {
    return Math.abs(a.cy - b.cy) > 8 ? a.cy - b.cy : a.cx - b.cx;
  }

  // Words as a reader should say them: the game's capitals become ordinary words ("MOON" is
  // "Moon", "SCORE: 100" is "Score: 100"), single letters stay, runs of blanks close up.
  function spoken(text) {
    return text
      .replace(/\s+/g, ' ')
      .trim()
      .replace(/[A-Z]{2,}/g, function (word) {
        return word[0] + word.slice(1).toLowerCase();
      });
  }

  function wordsOf(item) {
    return spoken(item.texts.concat(item.captions).join(' '));
  }

  // The puzzle screen as a player hears it.
  function describePuzzle(state, parts) {
    const height = state.content[1];
    const slots = parts.named
      .filter(function (item) {
        return numbered(item.name, 'slot');
      })
      .sort(function (a, b) {
        return numbered(a.name, 'slot') - numbered(b.name, 'slot');
      });
    const tiles = parts.named.filter(function (item) {
      return numbered(item.name, 'tile');
    });
    const placed = new Map();
    const answer = slots.map(function (slot) {
      let tile = null;
      for (const candidate of tiles) if (inside(candidate.cx, candidate.cy, slot.box)) tile = candidate;
      if (tile) placed.set(tile.name, slot);
      return { slot: slot, tile: tile, letter: tile ? wordsOf(tile) : '' };
    });
    const pool = tiles
      .filter(function (tile) {
        return !placed.has(tile.name);
      })
      .sort(function (a, b) {
        return numbered(a.name, 'tile') - numbered(b.name, 'tile');
      });
    const rowY = slots.length ? slots[0].box[1] : height / 2;
    const texts = parts.loose.slice().sort(readingOrder);
    const coins = texts.filter(function (t) {
      return t.cy < 0.1 * height && t.cx > state.content[0] / 2;
    });
    // The clue words stand above the answer row, one word each (the win's exclamation, drawn
    // over them, is not a plain word).
    const clues = texts.filter(function (t) {
      return t.cy >= 0.1 * height && t.cy < rowY - 10 && /^[A-Z]+$/.test(t.texts.join(''));
    });
    const others = texts.filter(function (t) {
      return coins.indexOf(t) < 0 && clues.indexOf(t) < 0;
    });
    const hints = HINTS.map(function (name) {
      return parts.named.find(function (item) {
        return item.name === name;
      });
    }).filter(Boolean);
    return {
      clues: clues.map(wordsOf),
      answer: answer,
      pool: pool,
      hints: hints,
      coins: coins.map(wordsOf).join(' '),
      messages: others.map(wordsOf),
      wrong: state.images.indexOf(WRONG_BAR) >= 0,
      won: parts.named.some(function (item) {
        return item.name === 'continue';
      }),
    };
  }

  function answerLine(puzzle) {
    return puzzle.answer
      .map(function (entry) {
        return entry.letter || 'blank';
      })
      .join(' ');
  }

  const mirrorTitle = document.getElementById('mirror-title');
  const mirrorScreen = document.getElementById('mirror-screen');
  const mirrorLive = document.getElementById('mirror-live');
  const mirrorAlert = document.getElementById('mirror-alert');
  let previous = { scene: null, answer: null, wrong: false, won: false, alert: null, signature: null, page: null };

  function announce(text) {
    if (!text) return;
    status.announcements.push(text);
    // A fresh node, so that the same words twice are read twice.
    mirrorLive.textContent = '';
    const line = document.createElement('p');
    line.textContent = text;
    mirrorLive.appendChild(line);
  }

  function element(tag, text, attributes) {
    const node = document.createElement(tag);
    if (text) node.textContent = text;
    for (const key in attributes || {}) node.setAttribute(key, attributes[key]);
    return node;
  }

  // A button for a control of the screen. One scrolled out of its list's window is brought into
  // sight when it takes the focus, and before it is pressed.
  function control(label, name, offscreen) {
    const button = element('button', label, { type: 'button', 'data-key': 'tap:' + name });
    if (offscreen) button.setAttribute('data-offscreen', 'true');
    button.addEventListener('focus', function () {
      if (button.hasAttribute('data-offscreen')) call('tessary_web_reveal', ['number', 'string'], [status.session, name]);
    });
    button.addEventListener('click', function () {
      call('tessary_web_reveal', ['number', 'string'], [status.session, name]);
      call('tessary_web_tap', ['number', 'string'], [status.session, name]);
    });
    return button;
  }

  function section(title, children) {
    const region = element('section', null, { 'aria-label': title });
    region.appendChild(element('h2', title));
    const list = element('ul');
    for (const child of children) {
      const entry = element('li');
      entry.appendChild(child);
      list.appendChild(entry);
    }
    region.appendChild(list);
    return region;
  }

  function render(state) {
    const parts = analyse(state);
    const sceneLabel = SCENES[state.scene] || state.scene || 'Tessary';
    mirrorTitle.textContent = 'Tessary: ' + sceneLabel;
    const focused = document.activeElement && document.activeElement.getAttribute('data-key');
    const content = [];
    let said = null;

    if (state.scene === 'gameplay') {
      const puzzle = describePuzzle(state, parts);
      content.push(section('Clues', puzzle.clues.map(function (c) {
        return element('span', c);
      })));
      const row = puzzle.answer.map(function (entry, i) {
        const words = 'Slot ' + (i + 1) + ': ' + (entry.letter || 'empty');
        return entry.tile ? control(words + ', take back', entry.tile.name) : element('span', words);
      });
      content.push(section('Answer, ' + puzzle.answer.length + ' letters: ' + answerLine(puzzle), row));
      content.push(section('Letters', puzzle.pool.map(function (tile) {
        const faded = tile.alpha !== undefined && tile.alpha < 0.5;
        const label = wordsOf(tile) + ', letter ' + numbered(tile.name, 'tile') + (faded ? ', removed' : '');
        const button = control(label, tile.name);
        if (faded) button.setAttribute('aria-disabled', 'true');
        return button;
      })));
      // A solved puzzle takes no hints: they are withdrawn until the next one.
      if (!puzzle.won) {
        content.push(section('Hints', puzzle.hints.map(function (hint) {
          const price = hint.captions.join(' ').trim();
          const cost = !price ? '' : /^\d+$/.test(price) ? ', ' + price + ' coins' : ', ' + price.toLowerCase();
          return control(labelOf(hint.name) + cost, hint.name);
        })));
      }
      if (puzzle.won) content.push(element('p', 'Solved: ' + answerLine(puzzle).replace(/ /g, '')));
      else if (puzzle.wrong) content.push(element('p', 'Wrong answer'));
      if (puzzle.coins) content.push(element('p', 'Coins: ' + puzzle.coins));
      for (const message of puzzle.messages) content.push(element('p', message));
      const rest = parts.named.filter(function (item) {
        return !numbered(item.name, 'slot') && !numbered(item.name, 'tile') && HINTS.indexOf(item.name) < 0;
      });
      for (const item of rest.sort(readingOrder)) content.push(control(labelOf(item.name), item.name));

      const line = answerLine(puzzle);
      if (previous.scene !== 'gameplay') {
        said = 'Puzzle. Clues: ' + puzzle.clues.join(', ') + '. ' + puzzle.answer.length + ' letters.';
      } else if (puzzle.won && !previous.won) {
        said = puzzle.messages.join('. ') + '. Solved: ' + line.replace(/ /g, '') + '.';
      } else if (puzzle.wrong && !previous.wrong) {
        said = 'Wrong answer: ' + line + '.';
      } else if (line !== previous.answer) {
        said = 'Answer: ' + line + '.';
      }
      previous.answer = line;
      previous.wrong = puzzle.wrong;
      previous.won = puzzle.won;
    } else {
      // A scrolling list's rows in their order, whether in sight or not, between what stands
      // above it and what stands below.
      const all = parts.named.concat(parts.loose);
      const rows = all.filter(function (e) {
        return e.row;
      }).sort(readingOrder);
      const fixed = all.filter(function (e) {
        return !e.row;
      }).sort(readingOrder);
      const shownRow = rows.find(function (e) {
        return !e.offscreen;
      });
      const split = shownRow ? shownRow.cy : Infinity;
      const entries = fixed.filter(function (e) {
        return e.cy < split;
      }).concat(rows, fixed.filter(function (e) {
        return e.cy >= split;
      }));
      for (const entry of entries) {
        if (entry.name) {
          const words = wordsOf(entry);
          const base = labelOf(entry.name);
          const repeats = words.toUpperCase().startsWith(base.toUpperCase());
          const label = !words ? base : repeats ? words : base + ', ' + words;
          const button = control(label, entry.name, entry.offscreen);
          if (entry.name === 'sound' && entry.image) {
            // The picture tells whether sound is on.
            const on = !/soundoff/.test(entry.image);
            button.textContent = label + ': ' + (on ? 'on' : 'off');
            button.setAttribute('aria-pressed', on ? 'true' : 'false');
          }
          content.push(button);
        } else if (isCoinCount(state, entry)) {
          content.push(element('p', 'Coins: ' + wordsOf(entry)));
        } else {
          content.push(element('p', wordsOf(entry)));
        }
      }
      // A screen that goes on at a touch anywhere (the tutorial) gets a button for that touch.
      if (parts.loose.some(function (t) {
        return /touch anywhere/i.test(t.texts.join(' '));
      })) {
        const onward = element('button', 'Continue (touch the screen)', { type: 'button', 'data-key': 'touch' });
        onward.addEventListener('click', function () {
          call('tessary_web_touch', ['number', 'number', 'number'],
            [status.session, state.content[0] / 2, state.content[1] / 2]);
        });
        content.push(onward);
      }
      // Each page of the tutorial is read out as it comes.
      const page = parts.loose
        .filter(function (t) {
          return !t.offscreen;
        })
        .sort(readingOrder)
        .map(wordsOf)
        .join(' ');
      if (previous.scene !== state.scene) said = sceneLabel + '.' + (state.scene === 'help' && page ? ' ' + page : '');
      else if (state.scene === 'help' && page && page !== previous.page) said = page;
      previous.page = page;
      previous.answer = null;
      previous.wrong = false;
      previous.won = false;
    }
    previous.scene = state.scene;

    renderAlert(state.alert || null);
    if (said && !state.alert) announce(said);
    // Unchanged words stay the same nodes: a screen reader would read a replaced, focused
    // control out again.
    const signature = content
      .map(function (node) {
        return node.outerHTML;
      })
      .join('');
    if (signature === previous.signature) return;
    previous.signature = signature;
    mirrorScreen.replaceChildren.apply(mirrorScreen, content);
    if (focused) {
      const again = document.querySelector('#mirror [data-key="' + CSS.escape(focused) + '"]');
      if (again) again.focus();
      else if (!mirrorAlert.contains(document.activeElement)) mirrorScreen.focus();
    }
  }

  function renderAlert(alert) {
    const key = alert ? JSON.stringify(alert) : null;
    if (key === previous.alert) return;
    const hadFocus = mirrorAlert.contains(document.activeElement);
    previous.alert = key;
    if (!alert) {
      mirrorAlert.hidden = true;
      if (hadFocus) mirrorScreen.focus();
      return;
    }
    document.getElementById('mirror-alert-title').textContent = alert.title || 'Message';
    document.getElementById('mirror-alert-message').textContent = alert.message;
    const buttons = document.getElementById('mirror-alert-buttons');
    buttons.replaceChildren();
    alert.buttons.forEach(function (label, i) {
      const button = element('button', label, { type: 'button' });
      button.addEventListener('click', function () {
        call('tessary_web_alert_button', ['number', 'number'], [status.session, i + 1]);
      });
      buttons.appendChild(button);
    });
    mirrorAlert.hidden = false;
    // A dialog takes the focus, as a native one does; a reader reads it out.
    const first = buttons.querySelector('button');
    if (first) first.focus();
    announce((alert.title ? alert.title + '. ' : '') + alert.message);
  }

  // ---- Input: keys, the browser's back, visibility, the audio unlock ---------------------------
  const KEYS = {
    Backspace: 'Backspace',
    Enter: 'Return',
    Escape: 'back',
    ' ': 'Space',
    ArrowUp: 'Up',
    ArrowDown: 'Down',
    PageUp: 'PageUp',
    PageDown: 'PageDown',
  };

  function call(name, types, values) {
    if (!status.session || status.exited) return;
    Module.ccall(name, null, types, values);
  }

  function onKey(event) {
    if (!status.session || event.ctrlKey || event.metaKey || event.altKey) return;
    const name = /^[a-zA-Z]$/.test(event.key) ? event.key.toUpperCase() : KEYS[event.key];
    if (!name) return;
    // Return and Space on a button of the mirror press that button.
    const onControl = event.target instanceof Element && event.target.closest('button, a');
    if (onControl && (name === 'Return' || name === 'Space')) return;
    event.preventDefault();
    if (event.repeat) return;
    call('tessary_web_key', ['number', 'string', 'number'], [status.session, name, event.type === 'keydown' ? 1 : 0]);
  }
  document.addEventListener('keydown', onKey);
  document.addEventListener('keyup', onKey);

  // Browsers start audio suspended until the player does something; any touch or key resumes it.
  function unlockAudio() {
    const context = Module.SDL2 && Module.SDL2.audioContext;
    if (context && context.state !== 'running') context.resume().catch(function () {});
  }
  for (const type of ['pointerdown', 'pointerup', 'touchend', 'mousedown', 'keydown', 'click']) {
    document.addEventListener(type, unlockAudio, true);
  }

  document.addEventListener('visibilitychange', function () {
    call('tessary_web_visibility', ['number', 'number'], [status.session, document.visibilityState === 'visible' ? 1 : 0]);
  });

  // On the targets whose devices have a back key, the browser's back is that key: an entry of our
  // own in the history catches it, and is put back each time.
  function catchBack() {
    history.pushState({ tessaryBack: true }, '');
    window.addEventListener('popstate', function () {
      if (status.exited) return;
      history.pushState({ tessaryBack: true }, '');
      status.backs += 1;
      call('tessary_web_back', ['number'], [status.session]);
    });
  }

  // ---- The end of a run --------------------------------------------------------------------------
  function showEnded(text) {
    document.getElementById('loading').hidden = true;
    document.getElementById('ended-text').textContent = text;
    document.getElementById('ended').hidden = false;
  }

  function fatal(message) {
    status.fatal = message;
    showEnded(message);
  }

  // The files sent as another's twin (web/twin-png.py): a PNG made of its source's signature and
  // IHDR, its own chunks up to the first IDAT, and the source from its first IDAT on; or one
  // sent whole. Written before the program starts, which reads them as any other.
  function makeTwins() {
    const FS = Module.FS;
    let twins;
    try {
      twins = JSON.parse(new TextDecoder().decode(FS.readFile('/game/twins.json'))).files;
    } catch (error) {
      return; // none in this build
    }
    const bytesOf = function (text) {
      return Uint8Array.from(atob(text), function (c) {
        return c.charCodeAt(0);
      });
    };
    for (const twin of twins) {
      if (twin.bytes !== undefined) {
        FS.writeFile(twin.path, bytesOf(twin.bytes));
        continue;
      }
      const source = FS.readFile(twin.from);
      const view = new DataView(source.buffer, source.byteOffset, source.byteLength);
      const headEnd = 8 + 12 + view.getUint32(8);
      let rest = headEnd;
      while (rest < source.length && String.fromCharCode.apply(null, source.subarray(rest + 4, rest + 8)) !== 'IDAT') {
        rest += 12 + view.getUint32(rest);
      }
      const own = bytesOf(twin.chunks);
      const made = new Uint8Array(headEnd + own.length + source.length - rest);
      made.set(source.subarray(0, headEnd), 0);
      made.set(own, headEnd);
      made.set(source.subarray(rest), headEnd + own.length);
      FS.writeFile(twin.path, made);
    }
  }

  // ---- The program ------------------------------------------------------------------------------
  window.Module = {
    canvas: canvas,
    arguments: args,
    instantiateWasm: instantiateWasm,
    tessaryPending: pending,
    getPreloadedPackage: function (name) {
      const bytes = downloaded(name.replace(/^.*\//, ''));
      return bytes ? bytes.slice(0) : null;
    },
    tessaryImageScale: imageSet === '1x' ? '' : '@' + imageSet,
    onRuntimeInitialized: function () {
      makeTwins();
      reached('main');
    },
    print: function (text) {
      console.log(text);
    },
    printErr: function (text) {
      console.warn(text);
    },
    onAbort: function (what) {
      fatal('The game stopped: ' + what);
    },
    tessaryPage: {
      attach: function (session, hasBackKey) {
        status.session = session;
        if (hasBackKey) catchBack();
      },
      frameDrawn: function () {
        ++status.framesDrawn;
        if (status.firstFrameMs !== null) return;
        status.firstFrameMs = performance.now();
        reached('first frame');
        document.getElementById('loading').hidden = true;
      },
      publish: function (json) {
        status.state = JSON.parse(json);
        render(status.state);
      },
      exited: function () {
        status.exited = true;
        status.session = 0;
        showEnded('Tessary has closed.');
      },
      fatal: fatal,
      storageLost: storageLost,
    },
  };
  canvas.addEventListener('webglcontextlost', function (event) {
    event.preventDefault();
    fatal('The browser took the drawing surface away; reload to play on.');
  });
  document.getElementById('play-again').addEventListener('click', function (event) {
    event.preventDefault();
    window.location.reload();
  });

  // ---- Progress that cannot be kept --------------------------------------------------------------
  // Said once, on the page beside the game (the store in pre.js calls this when IndexedDB cannot
  // be had, does not answer, or is full).
  function storageLost(reason) {
    if (status.storageNotice) return;
    const notice = document.getElementById('notice');
    status.storageNotice =
      reason === 'full'
        ? 'This browser has no room left to save your progress: it will not be kept after this visit.'
        : 'This browser does not let the game save your progress: it will not be kept after this visit.';
    document.getElementById('notice-text').textContent = status.storageNotice;
    notice.hidden = false;
  }
  document.getElementById('notice-close').addEventListener('click', function () {
    document.getElementById('notice').hidden = true;
  });

  // ---- Offline: the service worker --------------------------------------------------------------
  // A new build's worker, once it holds every file of that build, waits while a page of the old
  // build is open: a game in play keeps the files it started with. A page that finds one waiting
  // as it opens, before anything of its own build has been fetched or run, asks it to take charge
  // and opens again under it, so that the visit after the one that found a new build runs that
  // build, every file of it. The worker says no while another page of the site is open (a game
  // may be in play there); this page then runs the build in charge.
  const workers = 'serviceWorker' in navigator && window.isSecureContext && !params.has('no-worker') ? navigator.serviceWorker : null;
  let controlled = !!(workers && workers.controller);
  // Opens the page again under the worker now in charge, so that it runs that worker's build
  // whole: only while nothing of the game has started (once it runs, it keeps what it has), and
  // only once that worker is activated. A navigation that starts while the old worker still
  // holds the page can be caught between the two: its page, left to a worker on its way out,
  // never loads.
  function openAgain(worker) {
    if (status.session || status.firstFrameMs !== null || !worker) return;
    if (worker.state === 'activated') {
      window.location.reload();
      return;
    }
    worker.addEventListener('statechange', function () {
      if (worker.state === 'activated') openAgain(worker);
    });
  }

  // The manifest and the icons, asked for only once the page knows which build it runs: the
  // browser fetches them through the worker in charge, and a request to the old worker while
  // the new one takes charge wakes it again and holds the hand-over back.
  function linkIcons() {
    for (const [rel, href] of [['manifest', 'tessary.webmanifest'], ['icon', 'icon.png'], ['apple-touch-icon', 'icon.png']]) {
      let link = document.querySelector('link[rel="' + rel + '"]');
      if (!link) {
        link = document.createElement('link');
        link.rel = rel;
        document.head.appendChild(link);
      }
      link.setAttribute('href', href);
    }
  }

  // How long a page waits for a worker that said it takes charge before it plays the build in
  // charge instead: the old worker may be kept busy (by another program's request through it).
  const HANDOVER_MS = 10000;

  // Asks the waiting worker, if any, to take charge; resolves to whether it does. The page then
  // opens again once the new worker is activated, or, should that not come in time, goes on
  // (`goOn`) with the build in charge, whose files stay while a page of it is open.
  function takeNewBuild(registration, goOn) {
    const waiting = registration && registration.waiting;
    if (!waiting || !workers.controller) return Promise.resolve(false);
    return new Promise(function (resolve) {
      const channel = new MessageChannel();
      let answered = false;
      function answer(taking) {
        if (answered) return;
        answered = true;
        resolve(taking);
      }
      channel.port1.onmessage = function (event) {
        // An answer after the page went on is too late to act on.
        if (answered) return;
        const taking = event.data === 'taking charge';
        answer(taking);
        if (!taking) return;
        openAgain(waiting);
        setTimeout(function () {
          if (waiting.state !== 'activated') goOn();
        }, HANDOVER_MS);
      };
      waiting.addEventListener('statechange', function () {
        if (waiting.state !== 'redundant') return;
        // Replaced by a newer build, or failed: the build in charge plays.
        if (answered) goOn();
        else answer(false);
      });
      // A worker that cannot be started does not answer: the page goes on with the build in
      // charge rather than wait for good.
      setTimeout(function () {
        answer(false);
      }, HANDOVER_MS);
      waiting.postMessage('take charge', [channel.port2]);
    });
  }

  // Registers the worker and looks for a new build: registering again does not, and the
  // browser's own look after a visit may come late or not at all.
  function startWorker() {
    workers
      .register('sw.js', { updateViaCache: 'none' })
      .then(function (registration) {
        status.worker = 'registered';
        registration.update().catch(function () {
          // No network: the build in charge plays on.
        });
        return workers.ready;
      })
      .then(function () {
        status.worker = 'ready';
      })
      .catch(function (error) {
        status.worker = 'failed';
        console.warn('tessary: no offline play: ' + error);
      });
  }

  if (workers) {
    // The first worker takes charge of the page that installed it, of the same build; any later
    // change is a new build.
    workers.addEventListener('controllerchange', function () {
      if (controlled) openAgain(workers.controller);
      controlled = true;
    });
    let goneOn = false;
    const goOn = function () {
      if (goneOn) return;
      goneOn = true;
      linkIcons();
      // The worker in charge may let go of older builds' files once no page needs them.
      if (workers.controller) workers.controller.postMessage('running ' + build.version, [new MessageChannel().port2]);
      startWorker();
      load();
    };
    workers
      .getRegistration()
      .then(
        function (registration) {
          return takeNewBuild(registration, goOn);
        },
        function () {
          return false;
        },
      )
      .then(function (taking) {
        if (!taking) goOn();
      });
  } else {
    linkIcons();
    load();
  }

  // ---- For tests and tools ----------------------------------------------------------------------
  window.tessary = {
    status: status,
    // The centre of the topmost shown object of that name, in CSS pixels of the page.
    screenPoint: function (name) {
      const state = status.state;
      if (!state) return null;
      let found = null;
      for (const item of state.items) if (item.name === name) found = item;
      if (!found) return null;
      const rect = canvas.getBoundingClientRect();
      const [width, height] = state.content;
      const scale = Math.min(rect.width / width, rect.height / height);
      const offsetX = (rect.width - width * scale) / 2;
      const offsetY = (rect.height - height * scale) / 2;
      return {
        x: rect.left + offsetX + ((found.box[0] + found.box[2]) / 2) * scale,
        y: rect.top + offsetY + ((found.box[1] + found.box[3]) / 2) * scale,
      };
    },
    // Resolves once every save so far is in IndexedDB (true), or as soon as it is plain that
    // it cannot be (false).
    persisted: function () {
      return Module.tessaryStore.whenPersisted();
    },
    // Whether a reload would find every file of this build without the network: the service
    // worker is in charge and the cache holds them all.
    offlineReady: async function () {
      if (!navigator.serviceWorker || !navigator.serviceWorker.controller || status.caching > 0) return false;
      const cache = await caches.open(cacheName);
      for (const name of ['./', 'tessary-page.js', 'tessary.css', 'tessary-build.js'].concat(downloads.map(function (d) {
        return d.name;
      }))) {
        if (!(await cache.match(name))) return false;
      }
      return true;
    },
    audioState: function () {
      const context = Module.SDL2 && Module.SDL2.audioContext;
      return context ? context.state : 'none';
    },
    // Frame timing from requestAnimationFrame over `ms`: frames a second, the longest gaps, how
    // many frames a second the program drew, and how long the program's own frames took (its
    // main loop, on the page's thread).
    measureFrames: function (ms) {
      return new Promise(function (resolve) {
        const stamps = [];
        const work = [];
        let started = 0;
        let drawnAtStart = 0;
        Module.preMainLoop = function () {
          started = performance.now();
        };
        Module.postMainLoop = function () {
          work.push(performance.now() - started);
        };
        function tick(now) {
          if (stamps.length === 0) drawnAtStart = status.framesDrawn;
          stamps.push(now);
          if (now - stamps[0] < ms) requestAnimationFrame(tick);
          else {
            const gaps = stamps.slice(1).map(function (t, i) {
              return t - stamps[i];
            });
            const sorted = gaps.slice().sort(function (a, b) {
              return a - b;
            });
            Module.preMainLoop = Module.postMainLoop = undefined;
            const busy = work.slice().sort(function (a, b) {
              return a - b;
            });
            resolve({
              programMedian: busy[Math.floor(busy.length / 2)] || 0,
              programLongest: busy[busy.length - 1] || 0,
              frames: gaps.length,
              fps: (1000 * gaps.length) / (stamps[stamps.length - 1] - stamps[0]),
              drawnFps: (1000 * (status.framesDrawn - drawnAtStart)) / (stamps[stamps.length - 1] - stamps[0]),
              p95: sorted[Math.floor(sorted.length * 0.95)] || 0,
              longest: sorted[sorted.length - 1] || 0,
              over25ms: gaps.filter(function (g) {
                return g > 25;
              }).length,
            });
          }
        }
        requestAnimationFrame(tick);
      });
    },
  };
})();
