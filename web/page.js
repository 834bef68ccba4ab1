// The page around the program: it draws the cell grid on the canvas as a VGA shows it, from
// the page's 8x16 font, mirrors the screen as text for assistive technology, turns keyboard
// events, a phone's soft keyboard, the buttons beside the screen and pastes into PC
// keystrokes (the program's own key table decides which), sounds the speaker, starts the
// program (again on request) and shows how it ended. Tests read the screen through
// window.quorrand.
(function () {
  'use strict';

  const { FONT_WIDTH, FONT_HEIGHT, fontDot } = globalThis.QuorrandFont;

  const ROWS = 25;
  const COLS = 80;
  const DOTS_W = COLS * FONT_WIDTH;   // the screen in VGA dots: 640 x 400
  const DOTS_H = ROWS * FONT_HEIGHT;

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

  // The key that gives the keyboard's focus back to the page: the program never uses it.
  const LEAVE_KEY = 'F12';

  // The modifier bits the program's key table takes (platform/browser/browser_keys.h).
  const SHIFT = 1;
  const CTRL = 2;
  const ALT = 4;
  const ALT_GRAPH = 8;
  const META = 16;
  const COMPOSING = 32;

  // How long the screen must stay unchanged, while the program works, before its change is
  // told to a screen reader (windows grow in steps; only the grown window is told).
  const SETTLE_MS = 300;

  // The page's side of the devices, called by the program's imports.
  const page = {
    present: (cells, row, col, shape) => screen.present(cells, row, col, shape),
    waitKey: (wake) => keyboard.waitKey(wake),
    pollKey: () => keyboard.pollKey(),
    sleep: (milliseconds, wake) => keyboard.sleep(milliseconds, wake),
    takeBreak: () => keyboard.takeBreak(),
    tone: (hertz) => speaker.tone(hertz),
    // The program's path, as the run-time error report names it: the program's address.
    programPath: () => new URL('quorrand.wasm', document.baseURI).href,
  };

  // The module loads (and compiles, off the main thread) first, while the rest of this script
  // sets the page up; the first run starts once both are done. (What the page's side calls is
  // made below, before any of it is called.)
  const options = {
    page,
    onAbort: (what) => showEnd(null, failureText(what)),
  };
  // Opened from disk, the page may not fetch the module: it comes as a script instead.
  const fromDisk = window.location.protocol === 'file:';
  const moduleBytes = () => new Promise((resolve, reject) => {
    const script = document.createElement('script');
    script.src = 'quorrand-wasm.js';
    script.onload = () => {
      const text = atob(globalThis.QuorrandWasm);
      delete globalThis.QuorrandWasm;
      const bytes = new Uint8Array(text.length);
      for (let i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
      resolve(bytes);
    };
    script.onerror = () => reject(new Error('quorrand-wasm.js could not be loaded'));
    document.head.appendChild(script);
  });
  (fromDisk ? moduleBytes().then((bytes) => createQuorrand({ ...options, wasmBinary: bytes }))
    : createQuorrand(options)).then((module) => {
    const unicode = [];
    for (let ch = 0; ch < 256; ++ch) unicode.push(module._quorrand_glyph(ch));
    screen.setUnicode(unicode);
    state.module = module;
    run();
  }, (error) => showEnd(null, failureText(error)));

  // ---------------------------------------------------------------------------------------
  // The screen: the cells as last presented, drawn on the canvas from the font, each cell as
  // `cellW` x `cellH` canvas pixels (8 x 16 times a whole number where the room allows; else
  // each cell alike, its dots as even as whole pixels make them); only what changed is drawn
  // again. A timer runs only while something blinks (a character with bit 7, the cursor), and
  // never after the end.

  class Screen {
    constructor(canvas) {
      this.canvas = canvas;
      this.context = canvas.getContext('2d', { alpha: false });
      this.cellW = FONT_WIDTH;
      this.cellH = FONT_HEIGHT;
      this.cells = new Uint8Array(ROWS * COLS * 2);
      this.drawn = null;        // the cells as drawn, with the blink phase they were drawn in
      this.cursor = { row: 1, col: 1, shape: HIDDEN_CURSOR_BIT };
      this.drawnCursor = null;  // { index } of the cell the cursor was drawn in
      this.glyphs = new Map();  // (character, colour) -> a canvas with the glyph drawn
      this.unicode = null;      // code page 437 -> code point, from the program
      this.blinkTimer = 0;
      this.still = false;       // the program has ended: nothing blinks any more
      this.frames = 0;
      this.firstFrameAt = null;
      this.blinkChanges = [];   // when the blinking characters last changed phase (ms)
      this.onPresent = null;
    }

    setUnicode(table) {
      this.unicode = table;
    }

    // Draws each cell as `cellW` x `cellH` pixels from now on.
    setCellSize(cellW, cellH) {
      if (cellW === this.cellW && cellH === this.cellH && this.canvas.width === COLS * cellW) return;
      this.cellW = cellW;
      this.cellH = cellH;
      this.canvas.width = COLS * cellW;
      this.canvas.height = ROWS * cellH;
      this.glyphs.clear();
      this.drawn = null;
      this.drawnCursor = null;
      if (this.frames > 0) this.draw();
    }

    // Shows a new frame: `cells` as in screen memory (character, attribute), the cursor at
    // screen (row, col) with the BIOS cursor shape.
    present(cells, row, col, shape) {
      this.cells.set(cells);
      this.cursor = { row, col, shape };
      this.still = false;
      this.draw();
      this.frames += 1;
      if (this.firstFrameAt === null) this.firstFrameAt = performance.now();
      if (this.onPresent) this.onPresent();
    }

    // The program has ended: the screen stays as it is, without cursor or blinking.
    stop() {
      this.still = true;
      this.draw();
    }

    // The cursor's scan lines on the 16-line cell [first, last), or null when none shows. A
    // shape with lines below 8 is in the 8-line form the BIOS scales up.
    cursorLines() {
      const { shape } = this.cursor;
      if (this.still || (shape & HIDDEN_CURSOR_BIT)) return null;
      const start = (shape >> 8) & 0x1F;
      const end = shape & 0x1F;
      if (start > end) return null;
      if (end < 8) return [2 * start + 1, 2 * end + 1];
      return [Math.min(start, FONT_HEIGHT - 1), Math.min(end + 1, FONT_HEIGHT)];
    }

    phases(now) {
      if (this.still) return { characters: true, cursor: false };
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
      let blinkDrawn = false;
      for (let i = 0; i < ROWS * COLS; ++i) {
        const ch = this.cells[2 * i];
        const attr = this.cells[2 * i + 1];
        if (attr & 0x80) blinking = true;
        const phaseChanged = (attr & 0x80) !== 0 && old !== null && old.characters !== characters;
        const changed = old === null || old.cells[2 * i] !== ch || old.cells[2 * i + 1] !== attr ||
          phaseChanged || (oldCursor && oldCursor.index === i) ||
          (wantCursor && wantCursor.index === i);
        if (!changed) continue;
        if (phaseChanged) blinkDrawn = true;
        this.drawCell(i, ch, attr, characters, wantCursor && wantCursor.index === i ? lines : null);
      }
      if (blinkDrawn) {
        this.blinkChanges.push(now);
        if (this.blinkChanges.length > 64) this.blinkChanges.shift();
      }
      this.drawn = { cells: this.cells.slice(), characters };
      this.drawnCursor = wantCursor;
      const period = this.still ? 0 : cursorIndex >= 0 ? CURSOR_PHASE_MS
        : blinking ? BLINK_PHASE_MS : 0;
      this.scheduleBlink(period, now);
    }

    drawCell(index, ch, attr, charactersOn, cursorLines) {
      const w = this.cellW;
      const h = this.cellH;
      const x = (index % COLS) * w;
      const y = Math.floor(index / COLS) * h;
      const fg = attr & 0x0F;
      const bg = (attr >> 4) & 0x07;
      const ctx = this.context;
      ctx.fillStyle = PALETTE[bg];
      ctx.fillRect(x, y, w, h);
      if ((attr & 0x80) === 0 || charactersOn) ctx.drawImage(this.glyph(ch, fg), x, y);
      if (cursorLines) {
        ctx.fillStyle = PALETTE[fg];
        const top = this.dotY(cursorLines[0]);
        ctx.fillRect(x, y + top, w, this.dotY(cursorLines[1]) - top);
      }
    }

    // Where dot column `x` (0..8) and dot line `y` (0..16) of a cell begin, in pixels.
    dotX(x) {
      return Math.floor(x * this.cellW / FONT_WIDTH);
    }

    dotY(y) {
      return Math.floor(y * this.cellH / FONT_HEIGHT);
    }

    // The glyph of character `ch` in colour `fg` on a transparent cell, made once per size.
    glyph(ch, fg) {
      const key = ch * 16 + fg;
      let canvas = this.glyphs.get(key);
      if (canvas) return canvas;
      canvas = document.createElement('canvas');
      canvas.width = this.cellW;
      canvas.height = this.cellH;
      const ctx = canvas.getContext('2d');
      ctx.fillStyle = PALETTE[fg];
      for (let y = 0; y < FONT_HEIGHT; ++y) {
        const top = this.dotY(y);
        const height = this.dotY(y + 1) - top;
        // Each run of lit dots on a line is one rectangle.
        for (let x = 0; x < FONT_WIDTH; ++x) {
          if (!fontDot(ch, x, y)) continue;
          let end = x + 1;
          while (end < FONT_WIDTH && fontDot(ch, end, y)) ++end;
          ctx.fillRect(this.dotX(x), top, this.dotX(end) - this.dotX(x), height);
          x = end;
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

    text(ch) {
      return String.fromCodePoint(this.unicode ? this.unicode[ch] : ch);
    }

    // Row `row` (1..25) as text, 80 characters.
    row(row) {
      let text = '';
      for (let c = 0; c < COLS; ++c) text += this.text(this.cells[2 * ((row - 1) * COLS + c)]);
      return text;
    }

    // The 25 rows exactly as the screen shows them.
    rows() {
      return Array.from({ length: ROWS }, (_, r) => this.row(r + 1));
    }

    attrs(row) {
      const out = [];
      for (let c = 0; c < COLS; ++c) out.push(this.cells[2 * ((row - 1) * COLS + c) + 1]);
      return out;
    }
  }

  // ---------------------------------------------------------------------------------------
  // The screen's size: each VGA dot a whole number of device pixels, the most that fit, so
  // that the shades show no bands. Where that leaves much of a dense display's room unused (a
  // phone's), the screen fills its room with cells of whole device pixels, every cell alike,
  // so that the shades stay an even pattern. Only a window too small for a dot a pixel
  // shrinks the screen smoothly. Laid out again when the window or the pixel ratio changes
  // (browser zoom, a move to another display).

  function layOut(screen, canvas, display) {
    const dpr = window.devicePixelRatio || 1;
    const beside = document.body.classList.contains('beside');
    const keys = document.getElementById('touch-keys');
    const bar = document.getElementById('bar');
    const keysShown = keys.offsetParent !== null;
    const margin = 12;
    // The layout viewport (a phone widens the window's own to what overflows it).
    const viewW = document.documentElement.clientWidth;
    const viewH = document.documentElement.clientHeight;
    const roomW = viewW - margin - (beside && keysShown ? keys.offsetWidth + 8 : 0);
    const roomH = viewH - margin - bar.offsetHeight -
      (!beside && keysShown ? keys.offsetHeight + 6 : 0);
    const fit = Math.max(0.1, Math.min(roomW / DOTS_W, roomH / DOTS_H));  // CSS px per dot
    const whole = Math.floor(fit * dpr);                                    // device px per dot
    const fill = whole < 1 || (dpr >= 2 && whole / dpr < fit * 2 / 3);
    let cellW = FONT_WIDTH * Math.max(1, whole);
    if (fill) {
      // A cell is twice as high as wide; the widest that fits, in whole device pixels.
      cellW = Math.floor(Math.min(roomW * dpr / COLS, roomH * dpr / (2 * ROWS)));
    }
    const smooth = cellW < FONT_WIDTH;
    if (smooth) cellW = FONT_WIDTH;
    screen.setCellSize(cellW, 2 * cellW);
    const cssW = smooth ? DOTS_W * fit : COLS * cellW / dpr;
    canvas.style.width = `${cssW}px`;
    canvas.style.height = `${cssW * DOTS_H / DOTS_W}px`;
    canvas.style.imageRendering = smooth ? 'auto' : '';
    // Whole device pixels also need the canvas to start on one.
    display.style.transform = '';
    const rect = canvas.getBoundingClientRect();
    const dx = Math.round(rect.left * dpr) / dpr - rect.left;
    const dy = Math.round(rect.top * dpr) / dpr - rect.top;
    if (dx !== 0 || dy !== 0) display.style.transform = `translate(${dx}px, ${dy}px)`;
    return { dpr, scale: cellW / FONT_WIDTH, fill, cssWidth: cssW };
  }

  // ---------------------------------------------------------------------------------------
  // The screen as text for assistive technology: its rows, without the frames and shades, in
  // an element a screen reader can read, and what changed in a live region: the text of a
  // window that opened, the menu item now selected, a character typed. Blinking changes no
  // cell, so it is never told.

  // Box lines, shades and blocks: drawing, not text.
  const isDrawing = (ch) => ch >= 0xB0 && ch <= 0xDF;

  class Mirror {
    constructor(screen, rowsElement, liveElement) {
      this.screen = screen;
      this.live = liveElement;
      this.rowElements = [];
      for (let r = 0; r < ROWS; ++r) {
        const line = document.createElement('div');
        rowsElement.appendChild(line);
        this.rowElements.push(line);
      }
      this.told = null;     // the cells as last told
      this.timer = 0;
      this.said = [];       // what the live region said, last first (for tests)
    }

    // Row `r` (0..24) of `cells` as readable text.
    readable(cells, r) {
      let text = '';
      for (let c = 0; c < COLS; ++c) {
        const ch = cells[2 * (r * COLS + c)];
        text += isDrawing(ch) || ch === 0 ? ' ' : this.screen.text(ch);
      }
      return text.replace(/\s+/g, ' ').trim();
    }

    // A frame arrived: it is told once the screen settles.
    changed() {
      clearTimeout(this.timer);
      this.timer = setTimeout(() => this.settle(), SETTLE_MS);
    }

    // The screen is as it will stay for a while (the program waits for a key): update the
    // rows and tell what changed since the last time.
    settle() {
      clearTimeout(this.timer);
      this.timer = 0;
      const cells = this.screen.cells;
      for (let r = 0; r < ROWS; ++r) {
        const text = this.readable(cells, r);
        if (this.rowElements[r].textContent !== text) this.rowElements[r].textContent = text;
      }
      const old = this.told;
      this.told = cells.slice();
      if (old === null) return;
      const news = [];
      for (let r = 0; r < ROWS; ++r) {
        const piece = this.rowNews(old, cells, r);
        if (piece) news.push(piece);
      }
      if (news.length > 0) this.say(news.join('\n'));
    }

    // What changed on row `r`: a few characters (typing) as themselves, more as the row's
    // text; where only colours changed, the text now highlighted (a menu item).
    rowNews(old, cells, r) {
      let first = -1;
      let last = -1;
      let textChanged = false;
      for (let c = 0; c < COLS; ++c) {
        const i = 2 * (r * COLS + c);
        if (old[i] !== cells[i]) textChanged = true;
        if (old[i] !== cells[i] || old[i + 1] !== cells[i + 1]) {
          if (first < 0) first = c;
          last = c;
        }
      }
      if (first < 0) return '';
      if (textChanged) {
        if (last - first < 3) {
          let typed = '';
          for (let c = first; c <= last; ++c) typed += this.screen.text(cells[2 * (r * COLS + c)]);
          return typed.trim() === '' ? '' : typed;
        }
        return this.readable(cells, r);
      }
      // Colours only: the longest run of changed cells whose new colour is not the row's
      // usual one (a bar moved onto an item; the item it left keeps at most a hot letter).
      const counts = new Map();
      for (let c = 0; c < COLS; ++c) {
        const a = cells[2 * (r * COLS + c) + 1];
        counts.set(a, (counts.get(a) || 0) + 1);
      }
      const usual = [...counts.entries()].sort((x, y) => y[1] - x[1])[0][0];
      let best = '';
      let run = '';
      for (let c = first; c <= last + 1; ++c) {
        const i = 2 * (r * COLS + c);
        const marked = c <= last && cells[i + 1] !== usual && old[i + 1] !== cells[i + 1];
        if (marked) {
          run += isDrawing(cells[i]) ? ' ' : this.screen.text(cells[i]);
        } else {
          if (run.trim().length > best.length) best = run.trim();
          run = '';
        }
      }
      return best.replace(/\s+/g, ' ');
    }

    say(text) {
      this.said.unshift(text);
      if (this.said.length > 20) this.said.pop();
      // A polite region tells a new text; the same text twice needs a change in between.
      this.live.textContent = '';
      requestAnimationFrame(() => { this.live.textContent = text; });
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
      this.onWait = null;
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
        if (this.onWait) this.onWait();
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
  // Muted, it sounds nothing (the program's pauses stay as they are).

  class Speaker {
    constructor() {
      this.context = null;
      this.oscillator = null;
      this.sleepTimer = 0;
      this.muted = false;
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
      this.sleepTimer = 0;
      if (hertz === 0 || this.muted) {
        this.sleepTimer = setTimeout(() => { this.sleepTimer = 0; ctx.suspend(); }, 1000);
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

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const display = $('display');
  const field = $('keyboard');
  const statusLine = $('status');
  const hint = $('hint');
  const runAgain = $('run-again');
  const altButton = $('alt');
  const screen = new Screen(canvas);
  const mirror = new Mirror(screen, $('mirror'), $('announce'));
  const keyboard = new Keyboard();
  const speaker = new Speaker();
  const state = {
    module: null,      // the program's module once loaded
    running: false,    // a run is in progress
    ended: false,      // the last run has ended
    exitStatus: null,  // its exit status (null when it failed)
    runs: 0,           // runs started since the page loaded
    broken: false,     // the module failed and cannot run again
    altHeld: false,    // the Alt button was pressed: the next key is with Alt
    layout: null,      // the screen's last layout
  };

  const touch = window.matchMedia('(pointer: coarse)').matches ||
    (navigator.maxTouchPoints > 0 && window.matchMedia('(hover: none)').matches);
  document.body.classList.toggle('touch', touch);
  // Off a touch screen the field is read-only: no caret, whose blinking would take the
  // processor while the program waits. (A phone needs it writable for its keyboard.)
  field.readOnly = !touch;

  screen.onPresent = () => mirror.changed();
  keyboard.onWait = () => mirror.settle();

  // --- Keys.

  const encoder = new TextEncoder();

  // The keystroke of a key `key` with physical key `code` and `modifiers`, as the program's
  // key table gives it; -1 for none.
  function keystroke(key, code, modifiers) {
    const module = state.module;
    if (!module || key.length > 40 || code.length > 40) return -1;
    const at = module._quorrand_key_text();
    const { written } = encoder.encodeInto(`${key}\0${code}\0`, module.HEAPU8.subarray(at, at + 127));
    module.HEAPU8[at + written] = 0;
    return module._quorrand_key_event(modifiers);
  }

  function modifiersOf(event) {
    return (event.shiftKey ? SHIFT : 0) | (event.ctrlKey ? CTRL : 0) | (event.altKey ? ALT : 0) |
      (event.getModifierState && event.getModifierState('AltGraph') ? ALT_GRAPH : 0) |
      (event.metaKey ? META : 0) | (event.isComposing ? COMPOSING : 0);
  }

  function setAltHeld(held) {
    state.altHeld = held;
    altButton.setAttribute('aria-pressed', String(held));
  }

  // Hands keystroke `key` to the program (nothing for -1).
  function send(key) {
    if (key < 0 || !state.running) return;
    speaker.unlock();
    keyboard.push(key);
  }

  // A key by its name (a button's, a soft keyboard's character): with the held Alt if any.
  function sendKey(key, code = '', modifiers = 0) {
    if (state.altHeld) {
      modifiers |= ALT;
      setAltHeld(false);
    }
    send(keystroke(key, code, modifiers));
  }

  // A character typed without a key event (a soft keyboard's) or pasted.
  function sendTyped(text, pasted) {
    for (const ch of text) {
      if (!pasted && state.altHeld) {
        sendKey(ch);
        continue;
      }
      send(state.module ? state.module._quorrand_typed_key(ch.codePointAt(0), pasted ? 1 : 0) : -1);
    }
  }

  // Whether `event` is Ctrl+Break, the operator's break: the Pause key with Ctrl, which some
  // systems report as the key "Cancel".
  const isBreak = (event) => event.key === 'Cancel' || (event.code === 'Pause' && event.ctrlKey);

  field.addEventListener('keydown', (event) => {
    if (event.key === LEAVE_KEY && !event.ctrlKey && !event.altKey && !event.metaKey) {
      event.preventDefault();
      leaveScreen(event.shiftKey);
      return;
    }
    if (!state.running) return;
    if (isBreak(event)) {
      event.preventDefault();
      keyboard.requestBreak();
      return;
    }
    // A soft keyboard's key (or an input method's) comes as the text it types (input).
    if (event.key === 'Unidentified' || event.key === 'Process' || event.keyCode === 229) return;
    // Ctrl+V is the browser's paste, which types its text (paste).
    if (event.ctrlKey && !event.altKey && !event.shiftKey && event.code === 'KeyV') return;
    let modifiers = modifiersOf(event);
    if (state.altHeld && !event.altKey && !['Shift', 'Control', 'Alt'].includes(event.key)) {
      modifiers |= ALT;
      setAltHeld(false);
    }
    const key = keystroke(event.key, event.code, modifiers);
    if (key < 0) return;
    event.preventDefault();
    send(key);
  });

  // Text that arrives without a key the page took: a soft keyboard's. The field holds a few
  // blanks, so that its Backspace has something to erase; what changed in the field since the
  // last look is typed (characters added) or erased (Backspace for each removed).
  const BLANKS = '    ';
  let composing = false;
  let seen = BLANKS;
  field.value = BLANKS;

  function fieldChanged() {
    const now = field.value;
    let same = 0;
    while (same < seen.length && same < now.length && seen[same] === now[same]) ++same;
    for (let i = same; i < seen.length; ++i) sendKey('Backspace');
    sendTyped(now.slice(same), false);
    seen = now;
    if (!composing && now !== BLANKS) {
      field.value = BLANKS;
      seen = BLANKS;
    }
  }
  field.addEventListener('input', fieldChanged);
  field.addEventListener('compositionstart', () => { composing = true; });
  field.addEventListener('compositionend', () => { composing = false; fieldChanged(); });

  // A paste types its text, as a terminal does; a line ends in one Enter.
  field.addEventListener('paste', (event) => {
    event.preventDefault();
    const text = (event.clipboardData && event.clipboardData.getData('text/plain')) || '';
    sendTyped(text.replace(/\r\n?/g, '\n'), true);
  });

  // F12 gives the focus to the controls: the first below the screen, or with Shift the last
  // before it (none: the page's start).
  function leaveScreen(backwards) {
    if (backwards) {
      field.blur();
      return;
    }
    const next = [...document.querySelectorAll('#touch-keys button, #bar button')]
      .find((b) => b.offsetParent !== null);
    if (next) next.focus();
    else field.blur();
  }

  // The hint shows while the screen has not the keys: on a phone until the screen is tapped
  // (the page's own focus brings up no keyboard there).
  let tapped = false;
  function showHint() {
    const focused = document.activeElement === field && (!touch || tapped);
    hint.hidden = focused || !state.running;
    hint.textContent = touch ? 'Tap the screen for the keyboard.'
      : 'Click the screen (or Tab to it) to type; F12 leaves it.';
  }
  field.addEventListener('focus', showHint);
  field.addEventListener('blur', showHint);
  field.addEventListener('pointerdown', () => { tapped = true; showHint(); });
  window.addEventListener('pointerdown', () => speaker.unlock());

  // The buttons beside the screen: each gives its key, and keeps the soft keyboard up (the
  // focus stays where it was).
  const touchKeys = $('touch-keys');
  touchKeys.addEventListener('mousedown', (event) => {
    if (event.target.closest('button')) event.preventDefault();
  });
  touchKeys.addEventListener('click', (event) => {
    const button = event.target.closest('button');
    if (!button) return;
    if (button === altButton) {
      setAltHeld(!state.altHeld);
    } else if (button.id === 'fn-toggle') {
      const shown = touchKeys.classList.toggle('fn-shown');
      button.setAttribute('aria-expanded', String(shown));
      relayOut();
    } else if (button.dataset.key) {
      sendKey(button.dataset.key, button.dataset.key);
    }
  });

  // --- The controls. A click on one gives the keyboard back to the screen (a key on one
  // leaves the focus there).

  $('bar').addEventListener('click', (event) => {
    if (event.detail > 0 && state.running && event.target.closest('button')) {
      field.focus({ preventScroll: true });
    }
  });

  $('copy').addEventListener('click', () => copyText(screen.rows().join('\n')));
  async function copyText(text) {
    try {
      await navigator.clipboard.writeText(text);
      statusLine.textContent = 'The screen is on the clipboard.';
    } catch (e) {
      // Where the clipboard's interface is not allowed (some pages from disk): a selection.
      const area = document.createElement('textarea');
      area.value = text;
      area.className = 'unseen';
      document.body.appendChild(area);
      area.select();
      const done = document.execCommand('copy');
      area.remove();
      statusLine.textContent = done ? 'The screen is on the clipboard.' : 'The screen could not be copied.';
    }
  }

  const soundButton = $('sound');
  soundButton.addEventListener('click', () => {
    speaker.muted = !speaker.muted;
    soundButton.setAttribute('aria-pressed', String(!speaker.muted));
    if (speaker.muted) speaker.tone(0);
  });

  const keysToggle = $('keys-toggle');
  keysToggle.hidden = touch;
  keysToggle.addEventListener('click', () => {
    const shown = document.body.classList.toggle('keys-shown');
    keysToggle.setAttribute('aria-pressed', String(shown));
    relayOut();
  });

  const fullScreen = $('full-screen');
  fullScreen.hidden = !document.fullscreenEnabled;
  fullScreen.addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().catch(() => {});
  });

  // --- Layout: on a touch screen wider than high the keys go beside the screen.

  function relayOut() {
    const view = document.documentElement;
    document.body.classList.toggle('beside', touch && view.clientWidth > view.clientHeight);
    state.layout = layOut(screen, canvas, display);
  }
  let pixelRatioQuery = null;
  function watchPixelRatio() {
    if (pixelRatioQuery) pixelRatioQuery.removeEventListener('change', onPixelRatio);
    pixelRatioQuery = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    pixelRatioQuery.addEventListener('change', onPixelRatio);
  }
  function onPixelRatio() {
    watchPixelRatio();
    relayOut();
  }
  window.addEventListener('resize', relayOut);
  watchPixelRatio();
  relayOut();

  // --- Runs.

  // Shows how the run ended: its exit status, or why the program could not go on (it could
  // not be loaded, or it failed inside), after which only a reload brings it back.
  function showEnd(status, failure) {
    state.running = false;
    state.ended = true;
    state.exitStatus = status;
    speaker.tone(0);
    screen.stop();
    mirror.settle();
    if (failure) {
      state.broken = true;
      statusLine.textContent = `Quorrand stopped: ${failure}`;
      runAgain.textContent = 'Reload';
    } else {
      statusLine.textContent = `Quorrand has ended with exit status ${status}.`;
    }
    runAgain.hidden = false;
    showHint();
    if (document.activeElement === field || document.activeElement === document.body) {
      runAgain.focus();
    }
  }

  const failureText = (error) => String((error && error.message) || error);

  function run() {
    keyboard.clear();
    setAltHeld(false);
    state.running = true;
    state.ended = false;
    state.exitStatus = null;
    state.runs += 1;
    statusLine.textContent = '';
    runAgain.hidden = true;
    field.focus({ preventScroll: true });
    showHint();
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
    rows: () => screen.rows(),
    attrs: (row) => screen.attrs(row),
    cursor: () => ({ ...screen.cursor, visible: screen.cursorLines() !== null }),
    said: () => mirror.said.slice(),
    layout: () => ({ ...state.layout }),
    get blinkChanges() { return screen.blinkChanges.slice(); },
    get timerRunning() { return screen.blinkTimer !== 0; },
    get ended() { return state.ended; },
    get exitStatus() { return state.exitStatus; },
    get running() { return state.running; },
    get runs() { return state.runs; },
    get frames() { return screen.frames; },
    get firstFrameAt() { return screen.firstFrameAt; },
  };

})();
