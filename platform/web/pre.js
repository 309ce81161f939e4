// Runs before the program: the documents directory (kDocumentsDirectory in web_session.h) is an
// IDBFS mount, filled from IndexedDB before main() starts, so the box store opens on the saved
// progress. After every frame the program asks TessaryStore to write it back, which it does only
// when a file in it changed; a save completes within one frame, so what goes to IndexedDB is
// always a whole save. One write-back runs at a time; changes made meanwhile follow it.

var TessaryStore = {
  dir: '/persistent',
  synced: null, // the directory as IndexedDB holds it (see fingerprint); null until loaded
  available: true, // false when IndexedDB cannot be used: progress lasts for the visit only
  busy: false,
  again: false,
  retryAt: 0,
  waiters: [],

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

  mount: function () {
    FS.mkdir(TessaryStore.dir);
    FS.mount(IDBFS, {}, TessaryStore.dir);
    addRunDependency('tessary-store');
    FS.syncfs(true, function (error) {
      if (error) {
        TessaryStore.available = false;
        console.warn('tessary: IndexedDB cannot be used, progress will not be kept: ' + error);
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
    if (Date.now() < TessaryStore.retryAt) return;
    var now = TessaryStore.fingerprint();
    if (now === TessaryStore.synced) return TessaryStore.settle();
    TessaryStore.busy = true;
    FS.syncfs(false, function (error) {
      TessaryStore.busy = false;
      if (error) {
        console.warn('tessary: progress could not be written to IndexedDB: ' + error);
        TessaryStore.retryAt = Date.now() + 5000;
      } else {
        TessaryStore.synced = now;
      }
      if (TessaryStore.again) {
        TessaryStore.again = false;
        TessaryStore.persistIfChanged();
      }
      TessaryStore.settle();
    });
  },

  // Wakes those waiting for every change to be in IndexedDB.
  settle: function () {
    var pending =
      TessaryStore.available &&
      (TessaryStore.busy || TessaryStore.synced !== TessaryStore.fingerprint());
    if (pending) return;
    var waiting = TessaryStore.waiters;
    TessaryStore.waiters = [];
    waiting.forEach(function (resolve) {
      resolve();
    });
  },

  // A promise kept once everything saved so far is in IndexedDB (tests, and the page's exit).
  whenPersisted: function () {
    return new Promise(function (resolve) {
      TessaryStore.waiters.push(resolve);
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
