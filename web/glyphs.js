// The shapes of the code page 437 characters that a borrowed font cannot be trusted with: the
// box lines, the three shades and the block halves. They are drawn as rectangles on the 8x16
// grid of a VGA character cell, so that lines meet their neighbours' lines at the cell edges
// and a shade is a true dot pattern. scripts/font.sh puts them into the page's font
// (web/font.js), whose other characters come from Terminus Font; the page itself does not load
// this file, which only scripts/make_font.js and the tests read.
(function (exports) {
  'use strict';

  const WIDTH = 8;   // a cell's width in VGA dots
  const HEIGHT = 16; // a cell's height in VGA dots

  // The arms of the box characters 0xB3..0xDA (up, down, left, right; 1 single, 2 double), as
  // the program's own table (src/platform/box_lines.h) has them.
  const BOX_ARMS = (() => {
    const fs = require('node:fs');
    const path = require('node:path');
    const header = fs.readFileSync(path.join(__dirname, '..', 'src', 'platform', 'box_lines.h'),
                                   'utf8');
    const table = header.match(/kBoxArms = \{([^}]*)\}/);
    const arms = table ? (table[1].match(/"[0-2]{4}"/g) || []).map((row) => row.slice(1, -1)) : [];
    if (arms.length !== 0xDA - 0xB3 + 1) throw new Error('box_lines.h: no table of 40 box characters');
    return arms;
  })();

  // The rectangles [x0, y0, x1, y1) of box character `code`, or null for another character.
  // A single line is one stroke, a double line two; each stroke runs from the cell's edge to
  // where it meets the lines across it, so corners, tees and crossings join without gaps.
  function boxRects(code) {
    if (code < 0xB3 || code > 0xDA) return null;
    const arms = BOX_ARMS[code - 0xB3];
    const up = +arms[0], down = +arms[1], left = +arms[2], right = +arms[3];
    const vertical = Math.max(up, down), horizontal = Math.max(left, right);
    // The left and right vertical strokes, the upper and lower horizontal ones; a single line
    // is both strokes of its pair at once.
    const [va0, va1] = vertical === 2 ? [2, 4] : [3, 5];
    const [vb0, vb1] = vertical === 2 ? [5, 7] : [3, 5];
    const [ha0, ha1] = horizontal === 2 ? [7, 8] : [8, 9];
    const [hb0, hb1] = horizontal === 2 ? [9, 10] : [8, 9];
    const rects = [];
    if (left) {
      rects.push([0, ha0, up ? va1 : right ? WIDTH : vb1, ha1]);
      rects.push([0, hb0, down ? va1 : right ? WIDTH : vb1, hb1]);
    }
    if (right) {
      rects.push([up ? vb0 : left ? 0 : va0, ha0, WIDTH, ha1]);
      rects.push([down ? vb0 : left ? 0 : va0, hb0, WIDTH, hb1]);
    }
    if (up) {
      rects.push([va0, 0, va1, left ? ha1 : down ? HEIGHT : hb1]);
      rects.push([vb0, 0, vb1, right ? ha1 : down ? HEIGHT : hb1]);
    }
    if (down) {
      rects.push([va0, left ? hb0 : up ? 0 : ha0, va1, HEIGHT]);
      rects.push([vb0, right ? hb0 : up ? 0 : ha0, vb1, HEIGHT]);
    }
    return rects;
  }

  // The block halves and the full block, 0xDB..0xDF.
  const BLOCKS = {
    0xDB: [[0, 0, WIDTH, HEIGHT]],
    0xDC: [[0, HEIGHT / 2, WIDTH, HEIGHT]],
    0xDD: [[0, 0, WIDTH / 2, HEIGHT]],
    0xDE: [[WIDTH / 2, 0, WIDTH, HEIGHT]],
    0xDF: [[0, 0, WIDTH, HEIGHT / 2]],
  };

  // Whether the dot (x, y) of shade `code` (0xB0 light, 0xB1 medium, 0xB2 dark) is lit. The
  // patterns repeat every 4 dots across and 2 down, so neighbouring cells continue them.
  function shadeDot(code, x, y) {
    const light = x % 4 === (y % 2 === 0 ? 2 : 0);
    if (code === 0xB0) return light;
    if (code === 0xB1) return (x + y) % 2 === 0;
    return !light;
  }

  // The rectangles of character `code` in VGA dots, or null for a character not drawn here.
  function glyphRects(code) {
    if (code >= 0xB0 && code <= 0xB2) {
      const rects = [];
      for (let y = 0; y < HEIGHT; ++y) {
        for (let x = 0; x < WIDTH; ++x) {
          if (shadeDot(code, x, y)) rects.push([x, y, x + 1, y + 1]);
        }
      }
      return rects;
    }
    return boxRects(code) || BLOCKS[code] || null;
  }

  exports.WIDTH = WIDTH;
  exports.HEIGHT = HEIGHT;
  exports.glyphRects = glyphRects;
})(module.exports);
