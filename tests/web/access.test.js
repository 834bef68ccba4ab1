// The page for everyone who is not at a desktop browser with a server: opened from disk, read
// by a screen reader, copied, pasted into, left by keyboard, and drawn from the bitmap font.
'use strict';

const assert = require('node:assert/strict');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { PAGE_DIR, launch, pixelFaults, screenOf, serve } = require('./support.js');
const { readPng } = require('./png.js');
const { fontDot } = require('../../web/font.js');

const WAIT = { timeout: 15000 };

let server;
let browser;

before(async () => {
  server = await serve();
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

async function open(url = server.url, viewport = { width: 1400, height: 1000 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(url);
  return { page, errors, ...screenOf(page) };
}

// Every name the accessibility tree gives, depth first.
async function accessibleText(page) {
  const names = [];
  const walk = (node) => {
    if (node.name) names.push(node.name);
    for (const child of node.children || []) walk(child);
  };
  walk(await page.accessibility.snapshot({ interestingOnly: false }));
  return names.join('\n');
}

const focused = (page) => page.evaluate(() => document.activeElement.id);

test('opened from disk, the page plays as served', async () => {
  const { page, errors, waitForText } = await open(`file://${path.join(PAGE_DIR, 'index.html')}`);
  await waitForText(7, 'Version 2.00');
  await page.keyboard.press('x');
  await waitForText(9, 'Concept: Barnaby Fizzwhit.');
  await page.keyboard.press('x');
  await waitForText(3, 'Quit');
  assert.equal(await page.$eval('#status', (s) => s.textContent), '');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a screen reader finds the rows as they change, and hears what changed', async () => {
  const { page, waitForText } = await open();
  await waitForText(7, 'Version 2.00');
  await page.waitForFunction(() => document.getElementById('mirror').textContent.includes('Version'));
  const first = await accessibleText(page);
  assert.match(first, /QUORRAND/);
  assert.match(first, /Version 2\.00/);
  assert.match(first, /\(C\) Copyright 1991 Fizzwhit Software/);
  assert.doesNotMatch(first, /[░▒▓═║]/, 'frames and shades are not read out');
  // The opening page is told, and the screen's field is described by the screen's text.
  await page.waitForFunction(() => window.quorrand.said().some((s) => s.includes('Version 2.00')),
                             WAIT);
  assert.equal(await page.$eval('#keyboard', (f) => f.getAttribute('aria-describedby')), 'mirror');

  await page.keyboard.press('x');
  await waitForText(9, 'Concept: Barnaby Fizzwhit.');
  await page.waitForFunction(() => window.quorrand.said().some((s) => s.includes('Concept')), WAIT);
  assert.match(await accessibleText(page), /Concept: Barnaby Fizzwhit\./);
  assert.doesNotMatch(await accessibleText(page), /Copyright 1991/, 'the first page has gone');

  // The menu: the item the bar moves to is told, by itself, and marked in the screen's text.
  await page.keyboard.press('x');
  await waitForText(3, 'Quit');
  await page.waitForFunction(() => window.quorrand.said()[0].includes('File: NONE'), WAIT);
  const marked = () => page.$$eval('#mirror mark', (marks) => marks.map((m) => m.textContent));
  assert.deepEqual(await marked(), ['File']);
  for (const item of ['Search', 'Credits']) {
    await page.keyboard.press('ArrowRight');
    await page.waitForFunction((i) => window.quorrand.said()[0] === i, WAIT, item);
    assert.deepEqual(await marked(), [item]);
  }
  assert.equal(await page.$eval('#announce', (a) => a.getAttribute('aria-live')), 'polite');

  // The form's cursor blinks, and nothing is told meanwhile. A typed character is not told
  // again (the screen reader echoes what its user types); one that Backspace erases is.
  await page.keyboard.press('Home');
  await page.keyboard.press('Enter');
  await waitForText(8, 'File Name: [');
  await page.waitForFunction(() => window.quorrand.said()[0].includes('File Name'), WAIT);
  const told = (await page.evaluate(() => window.quorrand.said())).length;
  await new Promise((done) => setTimeout(done, 1500));
  assert.equal((await page.evaluate(() => window.quorrand.said())).length, told, 'blinks are not told');
  await page.keyboard.type('q');
  await waitForText(8, 'File Name: [q');
  await new Promise((done) => setTimeout(done, 700));
  assert.equal((await page.evaluate(() => window.quorrand.said())).length, told, 'an echo is not told');
  await page.keyboard.press('Backspace');
  await page.waitForFunction(() => window.quorrand.said()[0] === 'q', WAIT);
  assert.equal(await page.$eval('#keyboard', (f) => f.value), '', 'the field reads out nothing');
  await page.close();
});

test('during a search the screen reader hears the search and the plea, each once', async () => {
  const { page, waitForText } = await open();
  for (const [row, text] of [[7, 'Version 2.00'], [9, 'Concept:']]) {
    await waitForText(row, text);
    await page.keyboard.press('x');
  }
  await waitForText(3, 'Quit');
  await page.keyboard.press('f');
  await waitForText(8, 'File Name: [');
  await page.keyboard.type('readm');
  await page.keyboard.press('Enter');
  await page.keyboard.type('txt');
  await page.keyboard.press('Enter');
  await waitForText(25, 'File: READM.TXT');
  const before = (await page.evaluate(() => window.quorrand.said())).length;
  // The search presents the same frames many times while it works: none of them is news.
  const frames = await page.evaluate(() => window.quorrand.frames);
  await page.keyboard.press('s');
  await waitForText(11, 'I FOUND IT!!!');
  await page.waitForFunction(() => window.quorrand.said()[0].includes('I FOUND IT'), WAIT);
  const said = await page.evaluate(() => window.quorrand.said());
  const during = said.slice(0, said.length - before).reverse();
  assert.ok((await page.evaluate(() => window.quorrand.frames)) - frames > 10, 'frames kept coming');
  const told = (text) => during.filter((s) => s.includes(text)).length;
  assert.equal(told('NOW SEARCHING'), 1, JSON.stringify(during));
  assert.equal(told('BEERWARE'), 1, JSON.stringify(during));
  const all = during.join('\n');
  assert.ok(all.indexOf('NOW SEARCHING') < all.indexOf('BEERWARE'), all);
  await page.close();
});

test('the page has a heading, a description for a search result, and names no two regions alike', async () => {
  const { page, waitForText } = await open();
  await waitForText(7, 'Version 2.00');
  assert.equal(await page.$eval('h1', (h) => h.textContent), 'Quorrand');
  assert.match(await page.$eval('meta[name="description"]', (m) => m.content), /Quorrand/);
  const names = await page.$$eval('[role="group"], section, [role="document"]',
                                  (all) => all.map((e) => e.getAttribute('aria-label')));
  assert.equal(new Set(names).size, names.length, `region names: ${names}`);
  await page.close();
});

test('Copy screen puts the 25 rows on the clipboard', async () => {
  await browser.defaultBrowserContext().overridePermissions(
    new URL(server.url).origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  const { page, rows, waitForText } = await open();
  await waitForText(7, 'Version 2.00');
  await page.click('#copy');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(copied, (await rows()).join('\n'));
  assert.equal(copied.split('\n').length, 25);
  await page.close();
});

test('a paste types its text into the form, and Ctrl+V itself is no key', async () => {
  const { page, waitForText } = await open();
  await waitForText(7, 'Version 2.00');
  await page.keyboard.press('x');
  await waitForText(9, 'Concept:');
  await page.keyboard.press('x');
  await waitForText(3, 'Quit');
  await page.keyboard.press('f');
  await waitForText(8, 'File Name: [        ]');
  // Text on the clipboard with a line end and a character code page 437 lacks.
  await browser.defaultBrowserContext().overridePermissions(
    new URL(server.url).origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await page.evaluate(() => navigator.clipboard.writeText('ab€\r\nxyz\r\n'));
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyV');
  await page.keyboard.up('Control');
  await waitForText(25, ' File: AB?.XYZ', 1);
  assert.equal(await page.$eval('#keyboard', (f) => f.value.trim()), '', 'nothing stays in the field');
  await page.close();
});

test('F12 moves the focus out of the screen, Tab then moves on, and a click brings it back', async () => {
  const { page, rows, waitForText } = await open();
  await waitForText(7, 'Version 2.00');
  assert.equal(await focused(page), 'keyboard');
  assert.ok(await page.$eval('#hint', (h) => h.hidden), 'no hint while the screen has the keys');
  // Tab stays with the program while the screen has the focus.
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'keyboard');
  await waitForText(9, 'Concept:');

  await page.keyboard.press('F12');
  assert.equal(await focused(page), 'copy');
  const shown = await rows();
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'sound');
  assert.deepEqual(await rows(), shown, 'the program got no key');
  const hint = await page.$eval('#hint', (h) => (h.hidden ? '' : h.textContent));
  assert.match(hint, /F12/);
  assert.match(await page.$eval('#help', (h) => h.textContent), /F12 moves the keyboard's focus/);

  await page.click('#screen');
  assert.equal(await focused(page), 'keyboard');
  // Shift+F12 goes to the page's start, before the screen: Tab comes back to the screen.
  await page.keyboard.down('Shift');
  await page.keyboard.press('F12');
  await page.keyboard.up('Shift');
  assert.equal(await focused(page), 'top');
  assert.deepEqual(await rows(), shown, 'the program got no key');
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'keyboard');
  assert.match(await page.$eval('#help', (h) => h.textContent), /Shift\+F12 to the page's start/);
  await page.keyboard.press('x');
  await waitForText(3, 'Quit');
  await page.close();
});

// The colour of each VGA dot of the cell at (row, col) as the canvas shows it, at `scale`
// screenshot pixels a dot; each pixel of a dot must have the same colour.
async function cellDots(page, row, col, scale) {
  const canvas = await page.$('#screen');
  const image = readPng(Buffer.from(await canvas.screenshot({ type: 'png' })));
  assert.equal(image.width, 640 * scale, `the screen is drawn at ${scale} pixels a dot`);
  const dots = [];
  for (let y = 0; y < 16; ++y) {
    for (let x = 0; x < 8; ++x) {
      const px = ((col - 1) * 8 + x) * scale;
      const py = ((row - 1) * 16 + y) * scale;
      const colour = image.pixel(px, py);
      for (let dy = 0; dy < scale; ++dy) {
        for (let dx = 0; dx < scale; ++dx) {
          assert.equal(image.pixel(px + dx, py + dy), colour, `dot ${x},${y} is one colour`);
        }
      }
      dots.push(colour);
    }
  }
  return dots;
}

test('letters come from the bitmap font, a dot as whole pixels, at scales 1 and 2', async () => {
  const { page, rows, waitForText } = await open(server.url, { width: 800, height: 600 });
  await waitForText(7, 'Version 2.00');
  const col = (await rows())[6].indexOf('Version') + 1;
  // The same window on a display with twice the pixels (a zoom, another display): the screen
  // is drawn again at 2 pixels a dot.
  for (const scale of [1, 2]) {
    if (scale === 2) {
      await page.setViewport({ width: 800, height: 600, deviceScaleFactor: 2 });
      // The emulated display sends neither of the events a real change of the pixel ratio
      // sends (a resize, the ratio's media query); the page lays out again on both.
      await page.evaluate(() => window.dispatchEvent(new Event('resize')));
    }
    await page.waitForFunction((s) => window.quorrand.layout().scale === s, WAIT, scale);
    // "V" in white on blue, and "e" after it.
    const [blue, white] = await page.evaluate(() => [1, 15].map((c) => window.quorrand.palette()[c]));
    for (const [offset, code] of [[0, 0x56], [1, 0x65]]) {
      const dots = await cellDots(page, 7, col + offset, scale);
      const expected = [];
      for (let y = 0; y < 16; ++y) {
        for (let x = 0; x < 8; ++x) expected.push(fontDot(code, x, y) ? white : blue);
      }
      assert.deepEqual(dots, expected, `character ${code} at scale ${scale}`);
    }
  }
  await page.close();
});

test('each dot is a whole number of device pixels wherever the window has room for one', async () => {
  const { page, waitForText } = await open(server.url, { width: 1366, height: 768 });
  await waitForText(7, 'Version 2.00');
  // [window, device pixels a CSS pixel] -> [device pixels a dot, the screen's CSS width]
  const cases = [
    [1366, 768, 1, 1, 640], [1280, 720, 1, 1, 640], [1024, 600, 1, 1, 640],
    [1400, 1000, 1, 2, 1280], [1280, 800, 1.25, 2, 1024], [1280, 800, 1.5, 2, 853.33],
    [2600, 1500, 1, 3, 1920], [3840, 2160, 1, 5, 3200],
    [1920, 1080, 1.75, 4, 1462.86], [1280, 720, 2.75, 4, 930.91], [1280, 720, 3, 4, 853.33],
  ];
  for (const [width, height, deviceScaleFactor, scale, cssWidth] of cases) {
    await page.setViewport({ width, height, deviceScaleFactor });
    await page.evaluate(() => window.dispatchEvent(new Event('resize')));
    const layout = await page.evaluate(() => window.quorrand.layout());
    const what = `${width}x${height} at ${deviceScaleFactor}: ${JSON.stringify(layout)}`;
    assert.equal(layout.scale, scale, what);
    assert.equal(layout.fill, false, what);
    assert.ok(Math.abs(layout.cssWidth - cssWidth) < 0.01, what);
    // The canvas starts on a device pixel, so that its pixels are the display's.
    const left = await page.$eval('#screen', (c) => c.getBoundingClientRect().left * devicePixelRatio);
    assert.ok(Math.abs(left - Math.round(left)) < 0.01, `${what}: left edge at ${left}`);
    // Each of the canvas's pixels is one of the display's: nothing doubled, dropped or blurred.
    const pixels = await page.$eval('#screen', (c) => [c.width, c.getBoundingClientRect().width * devicePixelRatio]);
    assert.ok(Math.abs(pixels[0] - pixels[1]) < 0.01, `${what}: canvas pixels ${pixels}`);
    assert.equal(await pixelFaults(page), '', what);
  }
  await page.close();
});
