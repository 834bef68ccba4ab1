// The screen: the cells as last presented, drawn on the canvas from the font, each cell as
// `cellW` x `cellH` canvas pixels (8 x 16 times a whole number where the room allows; else
// each cell alike, its dots as even as whole pixels make them); only what changed is drawn
// again. A timer runs only while something blinks (a character with the blink bit, the
// cursor), and never after the end. The colours and the characters' code points come from the
// program's module; the screen's size and the attribute's fields from its header, when the
// page is built (the page lays itself out before the module has loaded).

import {
  kAttrBackground, kAttrBackgroundShift, kAttrBlink, kAttrForeground, kScreenCols, kScreenRows,
} from '../src/platform/pc_formats.h';

const { FONT_WIDTH, FONT_HEIGHT, fontDot } = globalThis.QuorrandFont;

export const ROWS = kScreenRows;
export const COLS = kScreenCols;
export const CELL_DOTS_W = FONT_WIDTH;
export const CELL_DOTS_H = FONT_HEIGHT;
export const DOTS_W = COLS * FONT_WIDTH;   // the screen in VGA dots: 640 x 400
export const DOTS_H = ROWS * FONT_HEIGHT;

// The colours of attribute `attr` and whether it blinks.
export const foreground = (attr) => attr & kAttrForeground;
export const background = (attr) => (attr & kAttrBackground) >> kAttrBackgroundShift;
export const blinks = (attr) => (attr & kAttrBlink) !== 0;

// A VGA toggles the cursor every 8 frames of its 70 Hz refresh and blinking characters every
// 16: about 4.4 Hz and 2.2 Hz.
const CURSOR_PHASE_MS = 8000 / 70;
const BLINK_PHASE_MS = 16000 / 70;

// The three shades, light to dark.
const SHADES_FIRST = 0xB0;
const SHADES_LAST = 0xB2;

export class Screen {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d', { alpha: false });
    this.cellW = FONT_WIDTH;
    this.cellH = FONT_HEIGHT;
    canvas.width = DOTS_W;   // a dot a pixel until the page is laid out
    canvas.height = DOTS_H;
    this.makePixels();
    this.cells = new Uint8Array(ROWS * COLS * 2);
    this.drawn = null;        // the cells as drawn, with the blink phase they were drawn in
    this.cursor = { row: 1, col: 1, lines: null };  // lines: [first, end) of the cell, or none
    this.drawnCursor = null;  // { index } of the cell the cursor was drawn in
    this.glyphs = new Map();  // (character, colour) -> a canvas with the glyph drawn
    this.unicode = null;      // code page 437 -> code point, from the program
    this.palette = [];        // the sixteen colours as CSS colours, from the program
    this.blanks = [];         // character -> whether it has no lit dot, once asked
    this.blinkTimer = 0;
    this.still = false;       // the program has ended: nothing blinks any more
    this.frames = 0;
    this.firstFrameAt = null;
    this.blinkChanges = [];   // when the blinking characters last changed phase (ms)
    this.onPresent = null;
  }

  // What the program says about its display: each character's code point and each colour.
  setFacts(unicode, palette) {
    this.unicode = unicode;
    this.palette = palette;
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
    else this.makePixels();
  }

  // The canvas's pixels made now, while the page waits for the program, rather than at the
  // first frame: a dot of the black an opaque canvas starts as, which shows nothing new.
  makePixels() {
    this.context.fillStyle = '#000';
    this.context.fillRect(0, 0, 1, 1);
  }

  // Shows a new frame: `cells` as in screen memory (character, attribute), the cursor at
  // screen (row, col) lighting the cell's scan lines [first, end) (`lines`), or none.
  present(cells, row, col, lines) {
    this.cells.set(cells);
    this.cursor = { row, col, lines };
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

  // The cursor's scan lines on the 16-line cell [first, end), or null when none shows.
  cursorLines() {
    return this.still ? null : this.cursor.lines;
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
    const run = { start: 0, end: 0, key: -1, ch: 0, attr: 0 };  // cells [start, end) alike
    for (let i = 0; i < ROWS * COLS; ++i) {
      const ch = this.cells[2 * i];
      const attr = this.cells[2 * i + 1];
      if (blinks(attr)) blinking = true;
      const phaseChanged = blinks(attr) && old !== null && old.characters !== characters;
      const changed = old === null || old.cells[2 * i] !== ch || old.cells[2 * i + 1] !== attr ||
        phaseChanged || (oldCursor && oldCursor.index === i) ||
        (wantCursor && wantCursor.index === i);
      if (i % COLS === 0 || !changed) this.fillRun(run);
      if (!changed) continue;
      if (phaseChanged) blinkDrawn = true;
      const cursorLines = wantCursor && wantCursor.index === i ? lines : null;
      // A cell of one colour or a shade joins the run of its like before it, drawn as one.
      const shown = !blinks(attr) || characters;
      const shade = shown && ch >= SHADES_FIRST && ch <= SHADES_LAST;
      if (cursorLines || (shown && !shade && !this.blank(ch))) {
        this.fillRun(run);
        this.drawCell(i, ch, attr, characters, cursorLines);
        continue;
      }
      const key = shade ? (ch << 8) | (foreground(attr) << 4) | background(attr)
        : background(attr);
      if (run.end !== i || run.key !== key) {
        this.fillRun(run);
        Object.assign(run, { start: i, key, ch: shade ? ch : 0, attr });
      }
      run.end = i + 1;
    }
    this.fillRun(run);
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

  // Draws the run of cells `run` on one row, each its background or its shade (`ch` in the
  // attribute's colours, or 0 for none), as drawCell would, then empties it.
  fillRun(run) {
    if (run.end === run.start) return;
    const x = (run.start % COLS) * this.cellW;
    const y = Math.floor(run.start / COLS) * this.cellH;
    const w = (run.end - run.start) * this.cellW;
    this.context.fillStyle = run.ch !== 0
      ? this.shade(run.ch, foreground(run.attr), background(run.attr))
      : this.palette[background(run.attr)];
    this.context.fillRect(x, y, w, this.cellH);
    run.start = run.end;
  }

  // Whether character `ch` has no lit dot (its glyph would draw nothing).
  blank(ch) {
    if (this.blanks[ch] === undefined) {
      let lit = false;
      for (let y = 0; y < FONT_HEIGHT && !lit; ++y) {
        for (let x = 0; x < FONT_WIDTH && !lit; ++x) lit = fontDot(ch, x, y);
      }
      this.blanks[ch] = !lit;
    }
    return this.blanks[ch];
  }

  drawCell(index, ch, attr, charactersOn, cursorLines) {
    const w = this.cellW;
    const h = this.cellH;
    const x = (index % COLS) * w;
    const y = Math.floor(index / COLS) * h;
    const fg = foreground(attr);
    const bg = background(attr);
    const ctx = this.context;
    const shown = !blinks(attr) || charactersOn;
    const shade = shown && ch >= SHADES_FIRST && ch <= SHADES_LAST;
    ctx.fillStyle = shade ? this.shade(ch, fg, bg) : this.palette[bg];
    ctx.fillRect(x, y, w, h);
    if (shown && !shade) ctx.drawImage(this.glyph(ch, fg), x, y);
    if (cursorLines) {
      ctx.fillStyle = this.palette[fg];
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

  // Shade `ch` in colour `fg` on `bg` as a pattern of the canvas, not of each cell: its dots,
  // which repeat every 4 across and 2 down, as squares of whole pixels, so that the shade is an
  // even pattern also where a cell is not a whole number of pixels a dot. The pattern is opaque,
  // so that a shaded cell is one fill.
  shade(ch, fg, bg) {
    const key = -((ch * 16 + fg) * 16 + bg) - 1;
    let pattern = this.glyphs.get(key);
    if (pattern) return pattern;
    const dot = Math.max(1, Math.round(this.cellW / FONT_WIDTH));
    const tile = document.createElement('canvas');
    tile.width = 4 * dot;
    tile.height = 2 * dot;
    const ctx = tile.getContext('2d');
    ctx.fillStyle = this.palette[bg];
    ctx.fillRect(0, 0, tile.width, tile.height);
    ctx.fillStyle = this.palette[fg];
    for (let y = 0; y < 2; ++y) {
      for (let x = 0; x < 4; ++x) if (fontDot(ch, x, y)) ctx.fillRect(x * dot, y * dot, dot, dot);
    }
    pattern = this.context.createPattern(tile, 'repeat');
    this.glyphs.set(key, pattern);
    return pattern;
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
    ctx.fillStyle = this.palette[fg];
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
