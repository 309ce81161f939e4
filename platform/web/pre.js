// Runs before the program: the documents directory (kDocumentsDirectory in web_session.h) is an
// IDBFS mount, filled from IndexedDB before main() starts, so the box store opens on the saved
// progress. After every frame the program asks TessaryStore to write it back, which it does only
// when a file in it changed; a save completes within one frame, so what goes to IndexedDB is
// always a whole save. One write-back runs at a time; changes made meanwhile follow it.
//
// IndexedDB may be missing (some private modes), refuse to open, never answer, or be full: then
// play goes on with progress for this visit only, the page tells the player so once
// (Module.tessaryPage.storageLost), and nothing waits for IndexedDB for good: a read or write
// that does not finish in time counts as failed. A write that failed is tried again later, less
// and less often, in case room was made.

var TessaryStore = {
  dir: '/persistent',
  synced: null, // the directory as IndexedDB holds it (see fingerprint); null until loaded
  available: true, // false when IndexedDB cannot be used: progress lasts for the visit only
  busy: false,
  again: false,
  failed: false, // the last write-back failed: what changed since is not in IndexedDB
  failures: 0,
  retryAt: 0,
  waiters: [],
  LOAD_MS: 8000, // longest wait for the saved progress before the game starts without it
  WRITE_MS: 10000, // longest wait for a write-back
  RETRY_MS: [2000, 5000, 15000, 60000],

  // Names, sizes and change times (to the millisecond) of every file: what a save changes.
  fingerprint: function () {
    var parts = [];
    var walk = function (path) {
      FS.readdir(path).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var full = path + '/' + name;
        var stat = FS.stat(full);
        if (FS.isDir(stat.mode)) walk(full);
        else parts.push(full + ':' + stat.size + ':' + stat.mtime.getTime());
      });
    };
    walk(TessaryStore.dir);
    return parts.join('|');
  },

  // Tells the page, once, that progress will not outlast the visit.
  lost: function (reason, error) {
    console.warn('tessary: progress will not be kept (' + reason + '): ' + error);
    var page = Module['tessaryPage'];
    if (page && page.storageLost) page.storageLost(reason);
  },

  isFull: function (error) {
    var name = (error && error.name) || '';
    return name === 'QuotaExceededError' || /quota/i.test(String((error && error.message) || error));
  },

  // FS.syncfs with a time limit: `done` runs once, with an error when IndexedDB failed, aborted
  // the transaction or did not answer in `ms`.
  sync: function (populate, ms, done) {
    var finished = false;
    var finish = function (error) {
      if (finished) return;
      finished = true;
      clearTimeout(timer);
      TessaryStore.abortWatch = null;
      done(error);
    };
    var timer = setTimeout(function () {
      finish(new Error('IndexedDB did not answer within ' + ms / 1000 + ' s'));
    }, ms);
    // IDBFS hears a failed request but not a transaction that aborts (a full quota aborts it at
    // the commit): watchAborts ends the sync then.
    TessaryStore.abortWatch = finish;
    try {
      FS.syncfs(populate, finish);
    } catch (error) {
      finish(error);
    }
  },

  // Makes every transaction IDBFS opens report its abort to the sync under way.
  watchAborts: function () {
    var getDB = IDBFS.getDB;
    IDBFS.getDB = function (name, callback) {
      getDB.call(IDBFS, name, function (error, db) {
        if (db && !db.tessaryWatched) {
          db.tessaryWatched = true;
          var transaction = db.transaction;
          db.transaction = function () {
            var made = transaction.apply(db, arguments);
            made.addEventListener('abort', function () {
              if (TessaryStore.abortWatch) TessaryStore.abortWatch(made.error || new Error('the IndexedDB transaction was aborted'));
            });
            return made;
          };
        }
        callback(error, db);
      });
    };
  },

  mount: function () {
    FS.mkdir(TessaryStore.dir);
    var idb = null;
    try {
      idb = typeof indexedDB !== 'undefined' ? indexedDB : null;
    } catch (error) {
      // Some browsers refuse even to name it (storage blocked for the site).
    }
    if (!idb) {
      // IDBFS would stop the program: the directory stays a plain one, for this visit.
      TessaryStore.available = false;
      TessaryStore.synced = '';
      TessaryStore.lost('unavailable', 'this browser offers no IndexedDB');
      return;
    }
    TessaryStore.watchAborts();
    FS.mount(IDBFS, {}, TessaryStore.dir);
    addRunDependency('tessary-store');
    TessaryStore.sync(true, TessaryStore.LOAD_MS, function (error) {
      if (error) {
        // The game starts on a fresh store, and never writes it over what IndexedDB may hold.
        TessaryStore.available = false;
        TessaryStore.lost('unavailable', error);
      }
      TessaryStore.synced = TessaryStore.fingerprint();
      removeRunDependency('tessary-store');
    });
  },

  persistIfChanged: function () {
    if (TessaryStore.synced === null || !TessaryStore.available) return;
    if (TessaryStore.busy) {
      TessaryStore.again = true;
      return;
    }
    if (Date.now() < TessaryStore.retryAt) return TessaryStore.settle();
    var now = TessaryStore.fingerprint();
    if (now === TessaryStore.synced) {
      TessaryStore.failed = false;
      return TessaryStore.settle();
    }
    TessaryStore.busy = true;
    TessaryStore.sync(false, TessaryStore.WRITE_MS, function (error) {
      TessaryStore.busy = false;
      if (error) {
        TessaryStore.failed = true;
        var wait = TessaryStore.RETRY_MS[Math.min(TessaryStore.failures, TessaryStore.RETRY_MS.length - 1)];
        TessaryStore.failures += 1;
        TessaryStore.retryAt = Date.now() + wait;
        TessaryStore.lost(TessaryStore.isFull(error) ? 'full' : 'unavailable', error);
      } else {
        TessaryStore.synced = now;
        TessaryStore.failed = false;
        TessaryStore.failures = 0;
      }
      if (TessaryStore.again) {
        TessaryStore.again = false;
        TessaryStore.persistIfChanged();
      }
      TessaryStore.settle();
    });
  },

  // Wakes those waiting for every change to be in IndexedDB: with true once it is, with false
  // as soon as it cannot be (no IndexedDB, or the last write failed).
  settle: function () {
    var kept;
    if (!TessaryStore.available) kept = false;
    else if (TessaryStore.busy) return;
    else if (TessaryStore.synced === TessaryStore.fingerprint()) kept = true;
    else if (TessaryStore.failed) kept = false;
    else return;
    var waiting = TessaryStore.waiters;
    TessaryStore.waiters = [];
    waiting.forEach(function (resolve) {
      resolve(kept);
    });
  },

  // A promise of whether everything saved so far is in IndexedDB (tests, and the page's exit).
  whenPersisted: function () {
    return new Promise(function (resolve) {
      TessaryStore.waiters.push(resolve);
      if (TessaryStore.synced === null) return;
      TessaryStore.persistIfChanged();
      TessaryStore.settle();
    });
  },
};

Module['tessaryStore'] = TessaryStore;
Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function () {
  TessaryStore.mount();
});
// A tab being closed or hidden gets no more frames: write back what is left now.
if (typeof window !== 'undefined') {
  window.addEventListener('pagehide', function () {
    TessaryStore.persistIfChanged();
  });
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') TessaryStore.persistIfChanged();
  });
}
