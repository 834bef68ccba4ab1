// Writes the page's icons as PNG images into a folder: a window of the program's own, drawn
// from the page's font in the VGA's colours (a white double frame on blue, "Q?" in yellow),
// at each size the web app manifest names.
//   node scripts/make_icons.js OUT_DIR
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { FONT_WIDTH, FONT_HEIGHT, fontDot } = require(path.join(__dirname, '..', 'web', 'font.js'));

const BLUE = [0x00, 0x00, 0xAA];
const WHITE = [0xFF, 0xFF, 0xFF];
const YELLOW = [0xFF, 0xFF, 0x55];
// Six cells by three, 48 dots square: the window and what it says, in code page 437.
const CELLS = [
  [[0xC9, WHITE], [0xCD, WHITE], [0xCD, WHITE], [0xCD, WHITE], [0xCD, WHITE], [0xBB, WHITE]],
  [[0xBA, WHITE], [0x20, WHITE], [0x51, YELLOW], [0x3F, YELLOW], [0x20, WHITE], [0xBA, WHITE]],
  [[0xC8, WHITE], [0xCD, WHITE], [0xCD, WHITE], [0xCD, WHITE], [0xCD, WHITE], [0xBC, WHITE]],
];
const DOTS = CELLS[0].length * FONT_WIDTH;
const SIZES = [180, 192, 512];

function png(width, height, rgb) {
  const chunk = (type, body) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(body.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;  // bits a channel
  header[9] = 2;  // RGB
  const rows = Buffer.alloc(height * (1 + 3 * width));
  for (let y = 0; y < height; ++y) rgb.copy(rows, y * (1 + 3 * width) + 1, y * 3 * width, (y + 1) * 3 * width);
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]),
                        chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(rows, { level: 9 })),
                        chunk('IEND', Buffer.alloc(0))]);
}

function icon(size) {
  // Whole pixels a dot, the window centred on blue with a margin for round masks.
  const scale = Math.floor(size * 0.8 / DOTS);
  const offset = Math.floor((size - DOTS * scale) / 2);
  const rgb = Buffer.alloc(size * size * 3);
  for (let i = 0; i < size * size; ++i) Buffer.from(BLUE).copy(rgb, 3 * i);
  CELLS.forEach((row, r) => row.forEach(([ch, colour], c) => {
    for (let y = 0; y < FONT_HEIGHT; ++y) {
      for (let x = 0; x < FONT_WIDTH; ++x) {
        if (!fontDot(ch, x, y)) continue;
        for (let dy = 0; dy < scale; ++dy) {
          for (let dx = 0; dx < scale; ++dx) {
            const px = offset + (c * FONT_WIDTH + x) * scale + dx;
            const py = offset + (r * FONT_HEIGHT + y) * scale + dy;
            Buffer.from(colour).copy(rgb, 3 * (py * size + px));
          }
        }
      }
    }
  }));
  return png(size, size, rgb);
}

const out = process.argv[2];
for (const size of SIZES) fs.writeFileSync(path.join(out, `icon-${size}.png`), icon(size));
