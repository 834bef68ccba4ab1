// The screen as text for assistive technology: its rows, without the frames and shades, in
// an element a screen reader can read, and what changed in a live region: the text of a
// window that opened, the menu item now selected, a character typed. Blinking changes no
// cell, so it is never told.

import { COLS, ROWS } from './screen.js';

// How long the screen must stay unchanged, while the program works, before its change is
// told to a screen reader (windows grow in steps; only the grown window is told).
const SETTLE_MS = 300;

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
