// The screen's size: each VGA dot a whole number of device pixels, the most that fit, so
// that the shades show no bands. Where that leaves much of a dense display's room unused (a
// phone's), the screen fills its room with cells of whole device pixels, every cell alike.
// Either way the canvas has one pixel for each of the display's: it is as many CSS pixels
// wide as it has pixels, scaled down by the pixel ratio and moved onto a device pixel by a
// transform (a CSS size of a fraction of a pixel would be rounded, and the display's pixels
// resampled, with a row or column doubled somewhere). Only a window too small for a dot a
// pixel shrinks the screen smoothly. The room is what the keys and the controls leave of the
// view, margins included where they do not cost a whole dot. Laid out again when the window
// or the pixel ratio changes (browser zoom, a move to another display), or the controls grow.

import { CELL_DOTS_W, COLS, DOTS_H, DOTS_W, ROWS } from './screen.js';

const MARGIN = 6;     // around the screen, where there is room for it
const GAP = 6;        // between the screen, the keys and the controls
const KEY = 44 + 4;   // a key button and the gap after it

// The smallest whole number of CSS pixels that is also a whole number of device pixels (8 for a
// ratio of 2.625, 2.75 or 1.75; 2 for 1.5), or 1 where none up to 64 is.
function pixelStep(dpr) {
  for (let step = 1; step <= 64; ++step) {
    if (Math.abs(step * dpr - Math.round(step * dpr)) < 1e-6) return step;
  }
  return 1;
}

export function layOut(screen, canvas, display) {
  const dpr = window.devicePixelRatio || 1;
  const beside = document.body.classList.contains('beside');
  const keys = document.getElementById('touch-keys');
  const bar = document.getElementById('bar');
  const keysShown = keys.offsetParent !== null;
  // The layout viewport (a phone widens the window's own to what overflows it).
  const viewW = document.documentElement.clientWidth;
  const viewH = document.documentElement.clientHeight;
  // Beside the screen the keys stand in columns as high as the view.
  if (beside && keysShown) {
    keys.style.setProperty('--key-rows', String(Math.max(1, Math.floor((viewH - GAP + 4) / KEY))));
  }
  const keysW = beside && keysShown ? keys.offsetWidth + 8 : 0;
  const keysH = !beside && keysShown ? keys.offsetHeight + GAP : 0;
  const barH = bar.offsetHeight + GAP + MARGIN;
  const room = (margin) => {
    const roomW = viewW - 2 * margin - keysW;
    const roomH = viewH - GAP - barH - keysH;
    const fit = Math.max(0.1, Math.min(roomW / DOTS_W, roomH / DOTS_H));  // CSS px per dot
    return { roomW, roomH, fit, whole: Math.floor(fit * dpr) };           // device px per dot
  };
  let { roomW, roomH, fit, whole } = room(MARGIN);
  const edgeToEdge = room(0);
  if (edgeToEdge.whole > whole) ({ roomW, roomH, fit, whole } = edgeToEdge);
  const fill = whole < 1 || (dpr >= 2 && whole / dpr < fit * 2 / 3);
  let cellW = CELL_DOTS_W * Math.max(1, whole);
  if (fill) {
    // A cell is twice as high as wide; the widest that fits, in whole device pixels.
    cellW = Math.floor(Math.min(roomW * dpr / COLS, roomH * dpr / (2 * ROWS)));
  }
  const smooth = cellW < CELL_DOTS_W;
  if (smooth) cellW = CELL_DOTS_W;
  screen.setCellSize(cellW, 2 * cellW);
  const pixelsW = COLS * cellW;
  const pixelsH = ROWS * 2 * cellW;
  const cssW = smooth ? DOTS_W * fit : pixelsW / dpr;
  const cssH = cssW * DOTS_H / DOTS_W;
  const shrink = cssW / pixelsW;
  display.style.width = `${cssW}px`;
  display.style.height = `${cssH}px`;
  canvas.style.width = `${pixelsW}px`;
  canvas.style.height = `${pixelsH}px`;
  canvas.style.imageRendering = smooth ? 'auto' : '';
  canvas.style.transform = `scale(${shrink})`;
  // Whole device pixels also need the canvas to start on one: the screen moves by less than a
  // step to a place that is a whole number of CSS pixels and of device pixels alike (a browser
  // puts a scaled element on a whole CSS pixel).
  display.style.left = '0px';
  display.style.top = '0px';
  const step = pixelStep(dpr);
  const rect = display.getBoundingClientRect();
  const onStep = (at) => (Math.round(at / step) * step >= 0 ? Math.round(at / step) : Math.ceil(at / step)) * step;
  display.style.left = `${onStep(rect.left + window.scrollX) - rect.left - window.scrollX}px`;
  display.style.top = `${onStep(rect.top + window.scrollY) - rect.top - window.scrollY}px`;
  return { dpr, scale: cellW / CELL_DOTS_W, cellW, fill, smooth, cssWidth: cssW, barHeight: bar.offsetHeight };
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
