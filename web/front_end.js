// The page functions the browser front-end (web/main.cpp) calls, linked in with --js-library.
// The page script (web/page/page.js) fills in what the page shows: Module.duskfellPage.
mergeInto(LibraryManager.library, {
  $DuskfellCanvas: {context: null},

  // One frame of RGBA bytes straight from the wasm memory into the canvas.
  duskfell_page_present__deps: ['$DuskfellCanvas'],
  duskfell_page_present: function(rgba, width, height) {
    if (!DuskfellCanvas.context) DuskfellCanvas.context = Module.canvas.getContext('2d');
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    DuskfellCanvas.context.putImageData(new ImageData(bytes, width, height), 0, 0);
  },

  duskfell_page_first_frame: function() {
    if (Module.duskfellPage) Module.duskfellPage.firstFrame();
  },

  // Copies the in-memory files under /persist to IndexedDB. One copy at a time: a flush
  // during a copy is copied by the one that follows it.
  $DuskfellPersist: {busy: false, again: false},
  duskfell_page_persist__deps: ['$DuskfellPersist'],
  duskfell_page_persist: function() {
    const state = DuskfellPersist;
    if (state.busy) {
      state.again = true;
      return;
    }
    state.busy = true;
    FS.syncfs(false, function done(error) {
      if (error) console.warn('duskfell: cannot save to the browser storage: ' + error);
      if (Module.duskfellPage) Module.duskfellPage.persisted(!error);
      if (state.again) {
        state.again = false;
        FS.syncfs(false, done);
        return;
      }
      state.busy = false;
    });
  },

  // The player chose to leave in the game's exit dialog.
  duskfell_page_leave: function() {
    if (Module.duskfellPage) Module.duskfellPage.leave();
  },

  // A text for the game, in memory the caller frees.
  $DuskfellNewText__deps: ['malloc'],
  $DuskfellNewText: function(text) {
    const size = lengthBytesUTF8(text) + 1;
    const out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  },

  // The browser's language, as a locale name such as "pl-PL".
  duskfell_page_language__deps: ['$DuskfellNewText'],
  duskfell_page_language: function() {
    const name = (navigator.languages && navigator.languages[0]) || navigator.language || 'en';
    return DuskfellNewText(name);
  },

  // The pack's stream (web/page/stream.js): how much of a part has arrived (1 without a
  // stream), a part wanted now, and where a file still on its way will be (null for others).
  duskfell_page_pack_arrived: function(part) {
    return Module.duskfellStream ? Module.duskfellStream.arrived(UTF8ToString(part)) : 1;
  },
  duskfell_page_pack_hurry: function(part) {
    if (Module.duskfellStream) Module.duskfellStream.hurry(UTF8ToString(part));
  },
  duskfell_page_pack_arriving_at__deps: ['$DuskfellNewText'],
  duskfell_page_pack_arriving_at: function(name) {
    const at = Module.duskfellStream && Module.duskfellStream.arrivingAt(UTF8ToString(name));
    return at ? DuskfellNewText(at) : 0;
  },
});
