// Writes the page's font (web/font.js) to standard output from an 8x16 BDF font of code page
// 437 (scripts/font.sh gives it Terminus Font's), taking the box lines, shades and block halves
// from web/glyphs.js.
//   node scripts/make_font.js FONT.bdf > web/font.js
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { WIDTH, HEIGHT, glyphRects } = require(path.join(__dirname, '..', 'web', 'glyphs.js'));

const bdf = fs.readFileSync(process.argv[2], 'latin1');
const bits = new Uint8Array(256 * HEIGHT);
let copyright = '';
for (const match of bdf.matchAll(/^COPYRIGHT "(.*)"$/gm)) copyright = match[1];
for (const glyph of bdf.matchAll(/ENCODING (\d+)\n[\s\S]*?BBX (\d+) (\d+) (-?\d+) (-?\d+)\nBITMAP\n([\s\S]*?)ENDCHAR/g)) {
  const [, code, w, h] = glyph.slice(0, 4).map(Number);
  if (code > 255) continue;
  if (w !== WIDTH || h !== HEIGHT) throw new Error(`character ${code} is not ${WIDTH}x${HEIGHT}`);
  glyph[6].trim().split('\n').forEach((row, y) => { bits[code * HEIGHT + y] = parseInt(row, 16); });
}
// Character 0 and 255 show as blanks (the font's 0 is its mark for a missing character); the
// two characters the font lacks, the bullet (7) and the pair of notes (14), are drawn here.
bits.fill(0, 0, HEIGHT);
bits.fill(0, 255 * HEIGHT, 256 * HEIGHT);
const OWN = {
  7: [0, 0, 0, 0, 0, 0, 0x18, 0x3C, 0x3C, 0x18, 0, 0, 0, 0, 0, 0],
  14: [0, 0, 0x3F, 0x21, 0x3F, 0x21, 0x21, 0x21, 0x23, 0x67, 0xE6, 0xC0, 0, 0, 0, 0],
};
for (const [code, rows] of Object.entries(OWN)) bits.set(rows, code * HEIGHT);
for (let code = 0; code < 256; ++code) {
  const rects = glyphRects(code);
  if (!rects) continue;
  bits.fill(0, code * HEIGHT, (code + 1) * HEIGHT);
  for (const [x0, y0, x1, y1] of rects) {
    for (let y = y0; y < y1; ++y) {
      for (let x = x0; x < x1; ++x) bits[code * HEIGHT + y] |= 0x80 >> x;
    }
  }
}

const base64 = Buffer.from(bits).toString('base64');
const lines = base64.match(/.{1,96}/g).map((line) => `    '${line}'`).join(' +\n');
process.stdout.write(`// The page's font: every character of code page 437 as 8x16 dots. The box lines, shades and
// block halves (0xB0..0xDF), the bullet (7) and the notes (14) are the page's own; every other
// character comes from Terminus Font, converted by scripts/font.sh:
//   ${copyright}, with Reserved Font Name "Terminus Font".
//   Licensed under the SIL Open Font License, Version 1.1 (font-license.txt beside this file).
// As a modified version it bears none of that font's names.
(function (exports) {
  'use strict';

  // 256 characters of 16 rows, a byte a row, the leftmost dot in bit 7.
  const BASE64 =
${lines};

  const text = atob(BASE64);
  const bits = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i) bits[i] = text.charCodeAt(i);

  exports.FONT_WIDTH = 8;
  exports.FONT_HEIGHT = 16;
  // Whether dot (x, y) of character \`code\` is lit.
  exports.fontDot = (code, x, y) => (bits[code * 16 + y] & (0x80 >> x)) !== 0;
})(typeof module !== 'undefined' ? module.exports : (globalThis.QuorrandFont = {}));
`);
