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
  };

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

  // ---- Loading: the program (wasm) and the preloaded assets (data), both counted ---------------
  const progress = { wasm: [0, 0], data: [0, 0] };
  const progressBar = document.getElementById('progress');
  const progressFill = document.getElementById('progress-fill');
  const loadingText = document.getElementById('loading-text');
  function showProgress() {
    const loaded = progress.wasm[0] + progress.data[0];
    const total = progress.wasm[1] + progress.data[1];
    const percent = total > 0 ? Math.min(100, Math.round((100 * loaded) / total)) : 0;
    progressFill.style.width = percent + '%';
    progressBar.setAttribute('aria-valuenow', String(percent));
    loadingText.textContent = percent < 100 ? 'Loading… ' + percent + '%' : 'Starting…';
  }

  // Streams the program itself to count its bytes, then compiles it.
  function instantiateWasm(imports, done) {
    fetch('tessary.wasm', { credentials: 'same-origin' })
      .then(function (response) {
        if (!response.ok) throw new Error('tessary.wasm: HTTP ' + response.status);
        progress.wasm[1] = Number(response.headers.get('Content-Length')) || 0;
        if (!response.body) return response.arrayBuffer();
        const reader = response.body.getReader();
        const chunks = [];
        function pump() {
          return reader.read().then(function (step) {
            if (step.done) return new Blob(chunks).arrayBuffer();
            chunks.push(step.value);
            progress.wasm[0] += step.value.length;
            progress.wasm[1] = Math.max(progress.wasm[1], progress.wasm[0]);
            showProgress();
            return pump();
          });
        }
        return pump();
      })
      .then(function (bytes) {
        return WebAssembly.instantiate(bytes, imports);
      })
      .then(function (result) {
        done(result.instance, result.module);
      })
      .catch(function (error) {
        fatal('The game could not be loaded: ' + error.message);
      });
    return {};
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
  let previous = { scene: null, answer: null, wrong: false, won: false, alert: null, signature: null };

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

  function control(label, name) {
    const button = element('button', label, { type: 'button', 'data-key': 'tap:' + name });
    button.addEventListener('click', function () {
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
      content.push(section('Hints', puzzle.hints.map(function (hint) {
        const price = hint.captions.join(' ').trim();
        const cost = !price ? '' : /^\d+$/.test(price) ? ', ' + price + ' coins' : ', ' + price.toLowerCase();
        return control(labelOf(hint.name) + cost, hint.name);
      })));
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
      const entries = parts.named.concat(parts.loose).sort(readingOrder);
      for (const entry of entries) {
        if (entry.name) {
          const words = wordsOf(entry);
          const base = labelOf(entry.name);
          const repeats = words.toUpperCase().startsWith(base.toUpperCase());
          const label = !words ? base : repeats ? words : base + ', ' + words;
          content.push(control(label, entry.name));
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
      if (previous.scene !== state.scene) said = sceneLabel + '.';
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

  // ---- The program ------------------------------------------------------------------------------
  window.Module = {
    canvas: canvas,
    arguments: args,
    instantiateWasm: instantiateWasm,
    print: function (text) {
      console.log(text);
    },
    printErr: function (text) {
      console.warn(text);
    },
    // The preloaded data reports "Downloading data... (loaded/total)".
    setStatus: function (text) {
      const match = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (match) {
        progress.data = [Number(match[1]), Number(match[2])];
        showProgress();
      }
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

  // ---- Which images to fetch --------------------------------------------------------------------
  // The game draws "@4x" images from a content scale of 4, "@2x" from 2 (ContentArea::imageSuffix),
  // the content area being chosen by device class (config.cpp, followed here). Only that scale's
  // package is fetched beside the plain images; should the guess ever differ from the game's own
  // choice, the program says so on the console and draws the nearest images it has.
  function contentArea(name, width, height) {
    if (name.startsWith('iPad')) return [360, 480];
    if (name.startsWith('iP')) return height > 960 ? [320, 568] : [320, 480];
    const shape = width > 0 ? height / width : 0;
    return shape >= 1.7 ? [320, 570] : shape >= 1.6 ? [320, 512] : [320, 480];
  }
  const [contentWidth, contentHeight] = contentArea(model, pixelWidth, pixelHeight);
  const contentScale = Math.min(pixelWidth / contentWidth, pixelHeight / contentHeight);
  const imageScale = contentScale >= 4 ? '@4x' : contentScale >= 2 ? '@2x' : '';
  window.Module.tessaryImageScale = imageScale;
  const scripts = (imageScale ? ['tessary-' + imageScale.slice(1) + '.js'] : []).concat(['tessary.js']);
  for (const source of scripts) {
    const script = document.createElement('script');
    script.src = source;
    script.async = false; // in this order: the images' package registers before the program runs
    document.body.appendChild(script);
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
    // Resolves once every save so far is in IndexedDB.
    persisted: function () {
      return Module.tessaryStore.whenPersisted();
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
