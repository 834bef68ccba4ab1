// The page around the program: it draws the cell grid on the canvas as a VGA shows it, turns
// keyboard events into PC keystrokes, sounds the speaker, starts the program (again on
// request) and shows how it ended. Tests read the screen through window.quorrand.
(function () {
  'use strict';

  const { isBreak, keystroke } = globalThis.QuorrandKeys;
  const { WIDTH, HEIGHT, glyphRects } = globalThis.QuorrandGlyphs;

  const ROWS = 25;
  const COLS = 80;
  // Canvas pixels per VGA dot: 2 on an ordinary display, more on a dense one, so that the
  // screen's 1280 CSS pixels are drawn sharp.
  const SCALE = Math.max(1, Math.round(2 * (window.devicePixelRatio || 1)));
  const CELL_W = WIDTH * SCALE;
  const CELL_H = HEIGHT * SCALE;
  const FONT = '"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", monospace';

  // The sixteen text colours of a VGA.
  const PALETTE = ['#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500',
                   '#aaaaaa', '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff',
                   '#ffff55', '#ffffff'];

  // A VGA toggles the cursor every 8 frames of its 70 Hz refresh and blinking characters every
  // 16: about 4.4 Hz and 2.2 Hz.
  const CURSOR_PHASE_MS = 8000 / 70;
  const BLINK_PHASE_MS = 16000 / 70;

  const HIDDEN_CURSOR_BIT = 0x2000;

  // Keystrokes the page holds while the program is busy; more are dropped, as a full keyboard
  // buffer drops them.
  const KEY_BUFFER = 256;

  // ---------------------------------------------------------------------------------------
  // The screen: the cells as last presented, drawn on the canvas; only what changed is drawn
  // again. A timer runs only while something blinks (a character with bit 7, the cursor).

  class Screen {
    constructor(canvas) {
      canvas.width = COLS * CELL_W;
      canvas.height = ROWS * CELL_H;
      this.context = canvas.getContext('2d', { alpha: false });
      this.cells = new Uint8Array(ROWS * COLS * 2);
      this.drawn = null;        // the cells as drawn, with the blink phase they were drawn in
      this.cursor = { row: 1, col: 1, shape: HIDDEN_CURSOR_BIT };
      this.drawnCursor = null;  // { index } of the cell the cursor was drawn in
      this.glyphs = new Map();  // (character, colour) -> a canvas with the glyph drawn
      this.unicode = null;      // code page 437 -> code point, from the program
      this.blinkTimer = 0;
      this.frames = 0;
      this.firstFrameAt = null;
    }

    setUnicode(table) {
      this.unicode = table;
    }

    // Shows a new frame: `cells` as in screen memory (character, attribute), the cursor at
    // screen (row, col) with the BIOS cursor shape.
    present(cells, row, col, shape) {
      this.cells.set(cells);
      this.cursor = { row, col, shape };
      this.draw();
      this.frames += 1;
      if (this.firstFrameAt === null) this.firstFrameAt = performance.now();
    }

    // The cursor's scan lines on the 16-line cell [first, last), or null when none shows. A
    // shape with lines below 8 is in the 8-line form the BIOS scales up.
    cursorLines() {
      const { shape } = this.cursor;
      if (shape & HIDDEN_CURSOR_BIT) return null;
      const start = (shape >> 8) & 0x1F;
      const end = shape & 0x1F;
      if (start > end) return null;
      if (end < 8) return [2 * start + 1, 2 * end + 1];
      return [Math.min(start, HEIGHT - 1), Math.min(end + 1, HEIGHT)];
    }

    phases(now) {
      return {
        characters: Math.floor(now / BLINK_PHASE_MS) % 2 === 0,
        cursor: Math.floor(now / CURSOR_PHASE_MS) % 2 === 0,
      };
    }

    draw() {
      const now = performance.now();
      const { characters, cursor } = this.phases(now);
      const lines = this.cursorLines();
      const { row, col } = this.cursor;
      const cursorIndex = lines && row >= 1 && row <= ROWS && col >= 1 && col <= COLS
        ? (row - 1) * COLS + col - 1 : -1;
      const wantCursor = cursorIndex >= 0 && cursor ? { index: cursorIndex } : null;
      const old = this.drawn;
      const oldCursor = this.drawnCursor;
      let blinking = false;
      for (let i = 0; i < ROWS * COLS; ++i) {
        const ch = this.cells[2 * i];
        const attr = this.cells[2 * i + 1];
        if (attr & 0x80) blinking = true;
        const changed = old === null || old.cells[2 * i] !== ch || old.cells[2 * i + 1] !== attr ||
          ((attr & 0x80) !== 0 && old.characters !== characters) ||
          (oldCursor && oldCursor.index === i) || (wantCursor && wantCursor.index === i);
        if (!changed) continue;
        this.drawCell(i, ch, attr, characters, wantCursor && wantCursor.index === i ? lines : null);
      }
      this.drawn = { cells: this.cells.slice(), characters };
      this.drawnCursor = wantCursor;
      this.scheduleBlink(cursorIndex >= 0 ? CURSOR_PHASE_MS : blinking ? BLINK_PHASE_MS : 0, now);
    }

    drawCell(index, ch, attr, charactersOn, cursorLines) {
      const x = (index % COLS) * CELL_W;
      const y = Math.floor(index / COLS) * CELL_H;
      const fg = attr & 0x0F;
      const bg = (attr >> 4) & 0x07;
      const ctx = this.context;
      ctx.fillStyle = PALETTE[bg];
      ctx.fillRect(x, y, CELL_W, CELL_H);
      if ((attr & 0x80) === 0 || charactersOn) ctx.drawImage(this.glyph(ch, fg), x, y);
      if (cursorLines) {
        ctx.fillStyle = PALETTE[fg];
        ctx.fillRect(x, y + cursorLines[0] * SCALE, CELL_W,
                     (cursorLines[1] - cursorLines[0]) * SCALE);
      }
    }

    // The glyph of character `ch` in colour `fg` on a transparent cell, made once.
    glyph(ch, fg) {
      const key = ch * 16 + fg;
      let canvas = this.glyphs.get(key);
      if (canvas) return canvas;
      canvas = document.createElement('canvas');
      canvas.width = CELL_W;
      canvas.height = CELL_H;
      const ctx = canvas.getContext('2d');
      ctx.fillStyle = PALETTE[fg];
      const rects = glyphRects(ch);
      if (rects) {
        for (const [x0, y0, x1, y1] of rects) {
          ctx.fillRect(x0 * SCALE, y0 * SCALE, (x1 - x0) * SCALE, (y1 - y0) * SCALE);
        }
      } else {
        const text = String.fromCodePoint(this.unicode ? this.unicode[ch] : ch);
        if (text.trim() !== '') {
          ctx.font = `${14 * SCALE}px ${FONT}`;
          ctx.textAlign = 'center';
          ctx.textBaseline = 'alphabetic';
          const width = ctx.measureText(text).width;
          const squeeze = width > CELL_W ? CELL_W / width : 1;
          ctx.setTransform(squeeze, 0, 0, 1, CELL_W / 2, 0);
          ctx.fillText(text, 0, 12 * SCALE);
        }
      }
      this.glyphs.set(key, canvas);
      return canvas;
    }

    // Wakes at the next change of the phase that is `period` long (the cursor's, or the
    // characters' when only they blink); no timer for 0, when nothing blinks.
    scheduleBlink(period, now) {
      clearTimeout(this.blinkTimer);
      this.blinkTimer = 0;
      if (period === 0) return;
      const wait = period - (now % period) + 1;
      this.blinkTimer = setTimeout(() => { this.blinkTimer = 0; this.draw(); }, wait);
    }

    // Row `row` (1..25) as text, 80 characters.
    row(row) {
      let text = '';
      for (let c = 0; c < COLS; ++c) {
        const ch = this.cells[2 * ((row - 1) * COLS + c)];
        text += String.fromCodePoint(this.unicode ? this.unicode[ch] : ch);
      }
      return text;
    }

    attrs(row) {
      const out = [];
      for (let c = 0; c < COLS; ++c) out.push(this.cells[2 * ((row - 1) * COLS + c) + 1]);
      return out;
    }
  }

  // ---------------------------------------------------------------------------------------
  // The keyboard buffer: keystrokes wait here until the program asks; a program waiting for a
  // key is woken by the next one. Ctrl+Break is no keystroke but the operator's break: it
  // wakes a program that waits for a key or sleeps, which then sees the break.

  class Keyboard {
    constructor() {
      this.buffer = [];
      this.waiting = null;
      this.sleeping = null;  // { timer, wake } of the pause in progress
      this.breakPending = false;
    }

    push(key) {
      if (this.waiting) {
        const wake = this.waiting;
        this.waiting = null;
        wake(key);
      } else if (this.buffer.length < KEY_BUFFER) {
        this.buffer.push(key);
      }
    }

    waitKey(wake) {
      if (this.buffer.length > 0) {
        wake(this.buffer.shift());
      } else {
        this.waiting = wake;
      }
    }

    pollKey() {
      return this.buffer.length > 0 ? this.buffer.shift() : -1;
    }

    sleep(milliseconds, wake) {
      const done = () => {
        this.sleeping = null;
        wake(0);
      };
      this.sleeping = { timer: setTimeout(done, milliseconds), done };
    }

    // A program waiting for a key learns of the break from the wait itself; one that sleeps
    // or works asks for it next (takeBreak).
    requestBreak() {
      if (this.waiting) {
        const wake = this.waiting;
        this.waiting = null;
        wake(-1);
        return;
      }
      this.breakPending = true;
      if (this.sleeping) {
        clearTimeout(this.sleeping.timer);
        this.sleeping.done();
      }
    }

    takeBreak() {
      const pending = this.breakPending;
      this.breakPending = false;
      return pending;
    }

    clear() {
      this.buffer.length = 0;
      this.waiting = null;
      if (this.sleeping) clearTimeout(this.sleeping.timer);
      this.sleeping = null;
      this.breakPending = false;
    }
  }

  // ---------------------------------------------------------------------------------------
  // The speaker: a square wave through Web Audio. Browsers allow sound only after a user's
  // gesture, so the audio context is made at the first key and sleeps while nothing sounds.

  class Speaker {
    constructor() {
      this.context = null;
      this.oscillator = null;
      this.sleepTimer = 0;
    }

    unlock() {
      if (this.context || typeof AudioContext === 'undefined') return;
      try {
        this.context = new AudioContext();
        this.context.suspend();
      } catch (e) {
        this.context = null;
      }
    }

    tone(hertz) {
      const ctx = this.context;
      if (!ctx) return;
      if (this.oscillator) {
        this.oscillator.stop();
        this.oscillator.disconnect();
        this.oscillator = null;
      }
      clearTimeout(this.sleepTimer);
      if (hertz === 0) {
        this.sleepTimer = setTimeout(() => ctx.suspend(), 1000);
        return;
      }
      ctx.resume();
      const gain = ctx.createGain();
      gain.gain.value = 0.06;
      gain.connect(ctx.destination);
      const oscillator = ctx.createOscillator();
      oscillator.type = 'square';
      oscillator.frequency.value = hertz;
      oscillator.connect(gain);
      oscillator.start();
      this.oscillator = oscillator;
    }
  }

  // ---------------------------------------------------------------------------------------
  // The page.

  const canvas = document.getElementById('screen');
  const statusLine = document.getElementById('status');
  const runAgain = document.getElementById('run-again');
  const screen = new Screen(canvas);
  const keyboard = new Keyboard();
  const speaker = new Speaker();
  const state = {
    module: null,      // the program's module once loaded
    running: false,    // a run is in progress
    ended: false,      // the last run has ended
    exitStatus: null,  // its exit status (null when it failed)
    runs: 0,           // runs started since the page loaded
    broken: false,     // the module failed and cannot run again
  };
  let cp437 = new Map();  // code point -> code page 437 byte, for typed characters

  const cp437Of = (codePoint) => (cp437.has(codePoint) ? cp437.get(codePoint) : -1);

  // The page's side of the devices, called by the program's imports.
  const page = {
    present: (cells, row, col, shape) => screen.present(cells, row, col, shape),
    waitKey: (wake) => keyboard.waitKey(wake),
    pollKey: () => keyboard.pollKey(),
    sleep: (milliseconds, wake) => keyboard.sleep(milliseconds, wake),
    takeBreak: () => keyboard.takeBreak(),
    tone: (hertz) => speaker.tone(hertz),
    // The program's path, as the run-time error report names it: the module's address.
    programPath: () => new URL('quorrand.wasm', document.baseURI).href,
  };

  window.addEventListener('keydown', (event) => {
    if (!state.running) return;
    if (isBreak(event)) {
      event.preventDefault();
      keyboard.requestBreak();
      return;
    }
    const key = keystroke(event, cp437Of);
    if (key < 0) return;
    event.preventDefault();
    speaker.unlock();
    keyboard.push(key);
  });
  window.addEventListener('pointerdown', () => speaker.unlock());
  // The page keeps the keyboard: a click anywhere but on a control gives it back.
  document.addEventListener('click', (event) => {
    if (event.target !== runAgain) canvas.focus();
  });

  // Shows how the run ended: its exit status, or why the program could not go on (it could
  // not be loaded, or it failed inside), after which only a reload brings it back.
  function showEnd(status, failure) {
    state.running = false;
    state.ended = true;
    state.exitStatus = status;
    speaker.tone(0);
    if (failure) {
      state.broken = true;
      statusLine.textContent = `Quorrand stopped: ${failure}`;
      runAgain.textContent = 'Reload';
    } else {
      statusLine.textContent = `Quorrand has ended with exit status ${status}.`;
    }
    runAgain.hidden = false;
    runAgain.focus();
  }

  const failureText = (error) => String((error && error.message) || error);

  function run() {
    keyboard.clear();
    state.running = true;
    state.ended = false;
    state.exitStatus = null;
    state.runs += 1;
    statusLine.textContent = '';
    runAgain.hidden = true;
    canvas.focus();
    let result;
    try {
      result = state.module.ccall('quorrand_run', 'number', [], [], { async: true });
    } catch (error) {
      result = Promise.reject(error);
    }
    Promise.resolve(result).then((status) => showEnd(status, null),
                                 (error) => showEnd(null, failureText(error)));
  }

  runAgain.addEventListener('click', () => {
    if (state.broken) window.location.reload();
    else if (!state.running) run();
  });

  window.quorrand = {
    rows: () => Array.from({ length: ROWS }, (_, r) => screen.row(r + 1)),
    attrs: (row) => screen.attrs(row),
    cursor: () => ({ ...screen.cursor, visible: screen.cursorLines() !== null }),
    get ended() { return state.ended; },
    get exitStatus() { return state.exitStatus; },
    get running() { return state.running; },
    get runs() { return state.runs; },
    get frames() { return screen.frames; },
    get firstFrameAt() { return screen.firstFrameAt; },
  };

  const options = {
    page,
    onAbort: (what) => showEnd(null, failureText(what)),
  };
  createQuorrand(options).then((module) => {
    const unicode = [];
    cp437 = new Map();
    for (let ch = 0; ch < 256; ++ch) {
      unicode.push(module._quorrand_glyph(ch));
      if (ch >= 0x80) cp437.set(unicode[ch], ch);
    }
    screen.setUnicode(unicode);
    state.module = module;
    run();
  }, (error) => showEnd(null, failureText(error)));
})();
