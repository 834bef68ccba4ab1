// The page's side of the web devices, linked into the program's script: each import hands
// over to the page object given to the module as `page` (web/page.js). The two waits
// suspend the program and resume it when the page calls back.
mergeInto(LibraryManager.library, {
  quorrand_page_present: function (cells, bytes, cursorRow, cursorCol, cursorFirst, cursorEnd) {
    Module['page'].present(HEAPU8.subarray(cells, cells + bytes), cursorRow, cursorCol,
                           cursorFirst < 0 ? null : [cursorFirst, cursorEnd]);
  },

  quorrand_page_wait_key__deps: ['$Asyncify'],
  quorrand_page_wait_key: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page'].waitKey(wakeUp);
    });
  },

  quorrand_page_poll_key: function () {
    return Module['page'].pollKey();
  },

  quorrand_page_take_break: function () {
    return Module['page'].takeBreak() ? 1 : 0;
  },

  quorrand_page_sleep__deps: ['$Asyncify'],
  quorrand_page_sleep: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page'].sleep(milliseconds, wakeUp);
    });
  },

  quorrand_page_tone: function (hertz) {
    Module['page'].tone(hertz);
  },

  quorrand_page_now: function (fields) {
    var now = new Date();
    var values = [now.getFullYear(), now.getMonth() + 1, now.getDate(), now.getDay(),
                  now.getHours(), now.getMinutes(), now.getSeconds(),
                  Math.floor(now.getMilliseconds() / 10)];
    for (var i = 0; i < values.length; ++i) HEAP32[(fields >> 2) + i] = values[i];
  },

  quorrand_page_program_path: function (text, size) {
    stringToUTF8(Module['page'].programPath(), text, size);
  },

  // The address a run-time error names: the caller's offset in the module, as the browser's
  // stack trace writes it (wasm-function[N]:0x...), else 0. In place of the library's own,
  // which also reads function-relative offsets but for that parses the whole module in script
  // at every start (tens of milliseconds before the first frame).
  emscripten_return_address__deps: [],
  emscripten_return_address: function (level) {
    var frames = new Error().stack.split('\n');
    if (frames[0] == 'Error') frames.shift();
    // This function and its caller come first.
    var match = /\bwasm-function\[\d+\]:(0x[0-9a-f]+)/.exec(frames[level + 2] || '');
    return match ? +match[1] : 0;
  },
});
