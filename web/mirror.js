// The screen as text for assistive technology: its rows, without the frames and shades, in
// an element a screen reader can read (the screen's field points to it), with the item the
// program highlights (the menu bar's) marked; and what changed in a live region: the opening
// page, the text of a window that opened, the menu item now selected, a character erased.
// A character the person typed is not told again: their screen reader echoes it. Blinking and
// frames that change no cell are never told.

import { COLS, ROWS, background } from './screen.js';

// How long the screen must stay unchanged, while the program works, before its change is
// told to a screen reader (windows grow in steps; only the grown window is told), and how long
// a screen that keeps changing waits at most before what it shows is told.
const SETTLE_MS = 300;
const LONGEST_WAIT_MS = 1200;

// Box lines, shades and blocks: drawing, not text.
const isDrawing = (ch) => ch >= 0xB0 && ch <= 0xDF;

export class Mirror {
  constructor(screen, rowsElement, liveElement) {
    this.screen = screen;
    this.live = liveElement;
    this.rowElements = [];
    for (let r = 0; r < ROWS; ++r) {
      const line = document.createElement('div');
      rowsElement.appendChild(line);
      this.rowElements.push(line);
    }
    this.told = new Uint8Array(ROWS * COLS * 2);  // the cells as last told: at first, none
    this.last = null;     // the cells of the last frame that changed any
    this.timer = 0;       // settles once the screen has stayed as it is
    this.deadline = 0;    // settles at the latest, while the screen keeps changing
    this.echo = '';       // what the person typed since the last settle
    this.said = [];       // what the live region said, last first (for tests)
  }

  // The text of cell `c` of row `r` as read out: drawing and blanks as spaces.
  cellText(cells, r, c) {
    const ch = cells[2 * (r * COLS + c)];
    return isDrawing(ch) || ch === 0 ? ' ' : this.screen.text(ch);
  }

  // Columns [from, to) of row `r` (0..24) of `cells` as readable text.
  readable(cells, r, from = 0, to = COLS) {
    let text = '';
    for (let c = from; c < to; ++c) text += this.cellText(cells, r, c);
    return text.replace(/\s+/g, ' ').trim();
  }

  // The columns [from, to) of the item highlighted on row `r`, or null: a run of text on a
  // background of its own between two cells of the row's (the menu bar's selected item; a
  // window on the backdrop has frames, and hot letters differ only in their colour).
  highlighted(cells, r) {
    const backgroundAt = (c) => background(cells[2 * (r * COLS + c) + 1]);
    for (let c = 1; c < COLS - 1; ++c) {
      const bg = backgroundAt(c);
      if (bg === backgroundAt(c - 1)) continue;
      let end = c;
      let text = true;
      while (end < COLS && backgroundAt(end) === bg) {
        if (isDrawing(cells[2 * (r * COLS + end)])) text = false;
        ++end;
      }
      if (end < COLS && text && backgroundAt(end) === backgroundAt(c - 1) &&
          cells[2 * (r * COLS + end) + 1] === cells[2 * (r * COLS + c - 1) + 1] &&
          this.readable(cells, r, c, end) !== '') {
        return [c, end];
      }
      c = end - 1;
    }
    return null;
  }

  // A character the person typed, which their screen reader echoes.
  typed(text) {
    this.echo += text;
  }

  // A frame arrived: it is told once the screen settles, or at the latest after a while; a
  // frame like the last changes nothing.
  changed() {
    const cells = this.screen.cells;
    if (this.last !== null && this.last.every((value, i) => value === cells[i])) return;
    this.last = cells.slice();
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.settle(), SETTLE_MS);
    if (this.deadline === 0) this.deadline = setTimeout(() => this.settle(), LONGEST_WAIT_MS);
  }

  // The screen is as it will stay for a while (the program waits for a key): update the
  // rows and tell what changed since the last time.
  settle() {
    clearTimeout(this.timer);
    clearTimeout(this.deadline);
    this.timer = 0;
    this.deadline = 0;
    const cells = this.screen.cells;
    for (let r = 0; r < ROWS; ++r) this.showRow(cells, r);
    const old = this.told;
    this.told = cells.slice();
    const news = [];
    for (let r = 0; r < ROWS; ++r) {
      const piece = this.rowNews(old, cells, r);
      if (piece) news.push(piece);
    }
    const echo = this.echo;
    this.echo = '';
    // Only what was typed, shown as typed: the person's screen reader has said it.
    if (news.length === 1 && news[0].typed && news[0].text === echo) return;
    if (news.length > 0) this.say(news.map((piece) => piece.text).join('\n'));
  }

  // Row `r` of the mirror as the screen shows it, the highlighted item marked.
  showRow(cells, r) {
    const mark = this.highlighted(cells, r);
    const key = mark ? `${this.readable(cells, r)}\u0000${mark}` : this.readable(cells, r);
    const line = this.rowElements[r];
    if (line.dataset.shown === key) return;
    line.dataset.shown = key;
    if (!mark) {
      line.textContent = this.readable(cells, r);
      return;
    }
    const [from, to] = mark;
    const item = document.createElement('mark');
    item.textContent = this.readable(cells, r, from, to);
    const before = this.readable(cells, r, 0, from);
    const after = this.readable(cells, r, to);
    line.replaceChildren(...(before ? [`${before} `] : []), item, ...(after ? [` ${after}`] : []));
  }

  // What changed on row `r`, as { text, typed }: a few characters as themselves (typed, or
  // erased: the characters that went), more as the row's text; where only colours changed,
  // the text now highlighted (a menu item).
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
    if (first < 0) return null;
    if (textChanged) {
      if (last - first < 3) {
        let now = '';
        let before = '';
        for (let c = first; c <= last; ++c) {
          now += this.cellText(cells, r, c);
          before += this.cellText(old, r, c);
        }
        if (now.trim() !== '') return { text: now, typed: true };
        return before.trim() === '' ? null : { text: before.trim(), typed: false };
      }
      const text = this.readable(cells, r);
      return text === '' ? null : { text, typed: false };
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
        run += this.cellText(cells, r, c);
      } else {
        if (run.trim().length > best.length) best = run.trim();
        run = '';
      }
    }
    best = best.replace(/\s+/g, ' ');
    return best === '' ? null : { text: best, typed: false };
  }

  say(text) {
    this.said.unshift(text);
    if (this.said.length > 20) this.said.pop();
    // A polite region tells a new text; the same text twice needs a change in between.
    this.live.textContent = '';
    requestAnimationFrame(() => { this.live.textContent = text; });
  }
}
