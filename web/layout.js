// The screen's size: each VGA dot a whole number of device pixels, the most that fit, so
// that the shades show no bands. Where that leaves much of a dense display's room unused (a
// phone's), the screen fills its room with cells of whole device pixels, every cell alike,
// so that the shades stay an even pattern. Only a window too small for a dot a pixel
// shrinks the screen smoothly. Laid out again when the window or the pixel ratio changes
// (browser zoom, a move to another display).

import { CELL_DOTS_W, COLS, DOTS_H, DOTS_W, ROWS } from './screen.js';

export function layOut(screen, canvas, display) {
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
  let cellW = CELL_DOTS_W * Math.max(1, whole);
  if (fill) {
    // A cell is twice as high as wide; the widest that fits, in whole device pixels.
    cellW = Math.floor(Math.min(roomW * dpr / COLS, roomH * dpr / (2 * ROWS)));
  }
  const smooth = cellW < CELL_DOTS_W;
  if (smooth) cellW = CELL_DOTS_W;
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
  return { dpr, scale: cellW / CELL_DOTS_W, fill, cssWidth: cssW };
}

// Calls `layOutNow` now and again whenever the window's size or the pixel ratio changes.
export function keepLaidOut(layOutNow) {
  let pixelRatioQuery = null;
  const watchPixelRatio = () => {
    if (pixelRatioQuery) pixelRatioQuery.removeEventListener('change', onPixelRatio);
    pixelRatioQuery = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    pixelRatioQuery.addEventListener('change', onPixelRatio);
  };
  function onPixelRatio() {
    watchPixelRatio();
    layOutNow();
  }
  window.addEventListener('resize', layOutNow);
  watchPixelRatio();
  layOutNow();
}
