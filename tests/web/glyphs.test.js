// The drawn characters: box lines meet their neighbours' lines at every cell edge and have no
// gap inside a cell, and the shades have the density of their names; the page's font has them.
'use strict';

const assert = require('node:assert/strict');
const { test } = require('node:test');
const { WIDTH, HEIGHT, glyphRects } = require('../../web/glyphs.js');

// The lit dots of character `code` as a WIDTH x HEIGHT grid of booleans.
function dots(code) {
  const grid = Array.from({ length: HEIGHT }, () => Array(WIDTH).fill(false));
  for (const [x0, y0, x1, y1] of glyphRects(code)) {
    assert.ok(x0 >= 0 && y0 >= 0 && x1 <= WIDTH && y1 <= HEIGHT && x0 < x1 && y0 < y1,
              `rectangle ${[x0, y0, x1, y1]} of ${code.toString(16)} lies in the cell`);
    for (let y = y0; y < y1; ++y) for (let x = x0; x < x1; ++x) grid[y][x] = true;
  }
  return grid;
}

const BOX = Array.from({ length: 0xDA - 0xB3 + 1 }, (_, i) => 0xB3 + i);
const hex = (code) => code.toString(16).toUpperCase();
const lit = (cells) => cells.map((on, i) => (on ? i : -1)).filter((i) => i >= 0).join();

test('box lines cross each cell edge at the same dots, so neighbours join', () => {
  // What each edge shows, by the kind of line that leaves the cell there.
  const edges = { top: new Map(), bottom: new Map(), left: new Map(), right: new Map() };
  for (const code of BOX) {
    const grid = dots(code);
    const shown = {
      top: lit(grid[0]),
      bottom: lit(grid[HEIGHT - 1]),
      left: lit(grid.map((row) => row[0])),
      right: lit(grid.map((row) => row[WIDTH - 1])),
    };
    for (const [edge, dotsAtEdge] of Object.entries(shown)) {
      if (dotsAtEdge === '') continue;
      const seen = edges[edge];
      if (!seen.has(dotsAtEdge)) seen.set(dotsAtEdge, []);
      seen.get(dotsAtEdge).push(hex(code));
    }
  }
  // Two kinds of line (single, double) cross each edge, each always at the same dots, and
  // the opposite edges match: a line leaving a cell on the right enters the next on the left.
  for (const edge of Object.keys(edges)) {
    assert.equal(edges[edge].size, 2, `${edge} edge: ${JSON.stringify([...edges[edge]])}`);
  }
  assert.deepEqual([...edges.top.keys()].sort(), [...edges.bottom.keys()].sort());
  assert.deepEqual([...edges.left.keys()].sort(), [...edges.right.keys()].sort());
});

test('every stroke of a box character runs from one edge to another, without a gap', () => {
  for (const code of BOX) {
    const grid = dots(code);
    const seen = grid.map((row) => row.map(() => false));
    for (let y = 0; y < HEIGHT; ++y) {
      for (let x = 0; x < WIDTH; ++x) {
        if (!grid[y][x] || seen[y][x]) continue;
        // One connected stroke: it must touch at least two edges of the cell.
        const touched = new Set();
        const stack = [[x, y]];
        seen[y][x] = true;
        while (stack.length > 0) {
          const [cx, cy] = stack.pop();
          if (cx === 0) touched.add('left');
          if (cx === WIDTH - 1) touched.add('right');
          if (cy === 0) touched.add('top');
          if (cy === HEIGHT - 1) touched.add('bottom');
          for (const [nx, ny] of [[cx + 1, cy], [cx - 1, cy], [cx, cy + 1], [cx, cy - 1]]) {
            if (nx >= 0 && ny >= 0 && nx < WIDTH && ny < HEIGHT && grid[ny][nx] && !seen[ny][nx]) {
              seen[ny][nx] = true;
              stack.push([nx, ny]);
            }
          }
        }
        assert.ok(touched.size >= 2, `a stroke of ${hex(code)} ends inside the cell`);
      }
    }
  }
});

test('the shades light a quarter, a half and three quarters of the cell', () => {
  for (const [code, share] of [[0xB0, 0.25], [0xB1, 0.5], [0xB2, 0.75]]) {
    const count = dots(code).flat().filter(Boolean).length;
    assert.equal(count / (WIDTH * HEIGHT), share, hex(code));
  }
});

test('the page\'s font draws these characters as they are drawn here (scripts/font.sh was run)', () => {
  const { fontDot } = require('../../web/font.js');
  for (let code = 0; code < 256; ++code) {
    if (!glyphRects(code)) continue;
    const grid = dots(code);
    for (let y = 0; y < HEIGHT; ++y) {
      for (let x = 0; x < WIDTH; ++x) {
        assert.equal(fontDot(code, x, y), grid[y][x], `dot ${x},${y} of ${hex(code)}`);
      }
    }
  }
});
