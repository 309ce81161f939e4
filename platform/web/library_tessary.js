// What the program asks of the page (declared in platform/web/page.h). The page's own parts are
// hooks on Module that web/tessary.js installs (Module.tessaryPage); the documents directory's
// persistence is TessaryStore in pre.js.

mergeInto(LibraryManager.library, {
  tessary_web_attach: function (session, hasBackKey) {
    var page = Module['tessaryPage'];
    if (page && page.attach) page.attach(session, !!hasBackKey);
  },

  tessary_web_frame_drawn: function () {
    var page = Module['tessaryPage'];
    if (page && page.frameDrawn) page.frameDrawn();
  },

  tessary_web_publish: function (json) {
    var page = Module['tessaryPage'];
    if (page && page.publish) page.publish(UTF8ToString(json));
  },

  tessary_web_persist: function () {
    TessaryStore.persistIfChanged();
  },

  tessary_web_exited: function () {
    var page = Module['tessaryPage'];
    if (page && page.exited) page.exited();
  },

  tessary_web_fatal: function (message) {
    var page = Module['tessaryPage'];
    if (page && page.fatal) page.fatal(UTF8ToString(message));
  },

  tessary_web_image_scale__deps: ['malloc'],
  tessary_web_image_scale: function () {
    var scale = Module['tessaryImageScale'];
    if (typeof scale !== 'string') return 0;
    var size = lengthBytesUTF8(scale) + 1;
    var out = _malloc(size);
    stringToUTF8(scale, out, size);
    return out;
  },

  tessary_web_pending: function (path) {
    var pending = Module['tessaryPending'];
    if (!pending) return 0;
    var name = UTF8ToString(path);
    return (name === '' ? pending.size > 0 : pending.has(name)) ? 1 : 0;
  },

  tessary_web_open_url: function (url) {
    var address = UTF8ToString(url);
    // A new tab that cannot reach back into this page.
    var opened = window.open(address, '_blank');
    if (!opened) return 0;
    try {
      opened.opener = null;
    } catch (e) {}
    return 1;
  },

  tessary_web_valid_url: function (url) {
    try {
      new URL(UTF8ToString(url));
      return 1;
    } catch (e) {
      return 0;
    }
  },

  tessary_web_fetch_final_url__deps: ['$Fetch', 'malloc'],
  tessary_web_fetch_final_url: function (id) {
    var xhr = Fetch.xhrs[id - 1];
    if (!xhr || !xhr.responseURL) return 0;
    var size = lengthBytesUTF8(xhr.responseURL) + 1;
    var out = _malloc(size);
    stringToUTF8(xhr.responseURL, out, size);
    return out;
  },

  tessary_web_fetch_abort__deps: ['$Fetch'],
  tessary_web_fetch_abort: function (id) {
    var xhr = Fetch.xhrs[id - 1];
    if (xhr) xhr.abort();
  },
});
