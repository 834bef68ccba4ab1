// The web page in a real browser: Debian's chromium, driven with real keyboard events through
// the usual session and through every key of the README's table, reading the screen back
// through window.quorrand and checking what a screenshot shows.
'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { launch, screenOf, serve } = require('./support.js');
const { readPng } = require('./png.js');

const WAIT = { timeout: 15000 };

// Cell sizes of the canvas in screenshot pixels (the viewport leaves it at its own size).
const CELL_W = 16;
const CELL_H = 32;

let server;
let browser;
let page;

before(async () => {
  server = await serve();
  browser = await launch();
  page = await browser.newPage();
  await page.setViewport({ width: 1400, height: 1000 });
  page.on('pageerror', (error) => { throw error; });
  // Every tone the page starts, as Web Audio plays it.
  await page.evaluateOnNewDocument(() => {
    window.tones = [];
    const start = OscillatorNode.prototype.start;
    OscillatorNode.prototype.start = function (...args) {
      window.tones.push({ type: this.type, hertz: this.frequency.value, stopped: false });
      const tone = window.tones[window.tones.length - 1];
      const stop = this.stop;
      this.stop = function (...stopArgs) {
        tone.stopped = true;
        return stop.apply(this, stopArgs);
      };
      return start.apply(this, args);
    };
  });
  ({ rows, attrs, describe, waitForText, waitForGone } = screenOf(page));
  await page.goto(server.url);
  await page.waitForFunction(() => window.quorrand && window.quorrand.palette().length === 16);
  [BLUE, GREEN, BROWN, LIGHT_CYAN, WHITE] = await page.evaluate(() => {
    const palette = window.quorrand.palette();
    return [palette[1], palette[2], palette[6], palette[11], palette[15]];
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// --- Reading the screen.

let rows;
let attrs;
let describe;
let waitForText;
let waitForGone;

// The column (1..80) where `text` starts on row `row`.
async function columnOf(row, text) {
  const column = (await rows())[row - 1].indexOf(text) + 1;
  assert.ok(column > 0, `row ${row} has no "${text}"\n${await describe()}`);
  return column;
}

// Expects every cell of `text` on row `row` to have attribute `attr`.
async function expectAttr(row, text, attr) {
  const column = await columnOf(row, text);
  const shown = (await attrs(row)).slice(column - 1, column - 1 + text.length);
  assert.deepEqual(shown, Array(text.length).fill(attr),
                   `attributes of "${text}" on row ${row}`);
}

// The on and off phases of the cell at (row, column) over `milliseconds`, as the canvas draws
// it: whether any of its pixels has colour `colour`, sampled every 20 ms, with the number of
// changes between the two.
function blinking(row, column, colour, milliseconds) {
  return page.evaluate((r, c, hex, ms) => new Promise((done) => {
    const ctx = document.getElementById('screen').getContext('2d');
    const target = [1, 3, 5].map((i) => parseInt(hex.substr(i, 2), 16));
    const w = ctx.canvas.width / 80;
    const h = ctx.canvas.height / 25;
    const seen = new Set();
    let changes = 0;
    let last = null;
    const end = performance.now() + ms;
    const sample = () => {
      const { data } = ctx.getImageData((c - 1) * w, (r - 1) * h, w, h);
      let on = false;
      for (let i = 0; i < data.length && !on; i += 4) {
        on = data[i] === target[0] && data[i + 1] === target[1] && data[i + 2] === target[2];
      }
      seen.add(on);
      if (last !== null && on !== last) changes += 1;
      last = on;
      if (performance.now() < end) setTimeout(sample, 20);
      else done({ phases: seen.size, changes });
    };
    sample();
  }), row, column, colour, milliseconds);
}

// --- Typing.

const press = (key) => page.keyboard.press(key);
const type = (text) => page.keyboard.type(text);

async function alt(letter) {
  await page.keyboard.down('Alt');
  await page.keyboard.press(`Key${letter.toUpperCase()}`);
  await page.keyboard.up('Alt');
}

// A key of a layout that has `text` on it, as the browser's input pipeline delivers it.
async function typeForeign(text, code) {
  const session = await page.createCDPSession();
  for (const type of ['keyDown', 'keyUp']) {
    await session.send('Input.dispatchKeyEvent', {
      type, key: text, code, text: type === 'keyDown' ? text : undefined,
    });
  }
  await session.detach();
}

// --- What a screenshot shows.

async function screenshot() {
  const canvas = await page.$('#screen');
  const image = readPng(Buffer.from(await canvas.screenshot({ type: 'png' })));
  assert.equal(image.width, 80 * CELL_W, 'the screen is shown at its own size');
  return image;
}

// The share of the pixels of cells rows r0..r1, columns c0..c1 that have colour `colour`.
function share(image, [r0, c0, r1, c1], colour) {
  let hits = 0;
  let all = 0;
  for (let y = (r0 - 1) * CELL_H; y < r1 * CELL_H; ++y) {
    for (let x = (c0 - 1) * CELL_W; x < c1 * CELL_W; ++x) {
      all += 1;
      if (image.pixel(x, y) === colour) hits += 1;
    }
  }
  return hits / all;
}

// The colours the screen is drawn in, as the program gives them to the page.
let BLUE;
let LIGHT_CYAN;
let BROWN;
let GREEN;
let WHITE;

// --- The steps.

const MENU_ROW = 3;
const STATUS_ROW = 25;
const PROMPT_ROW = 21;
const FOUND_ROW = 11;

async function expectMenu(status) {
  await waitForText(MENU_ROW, 'Quit');
  await waitForText(STATUS_ROW, ` File: ${status}`, 1);
}

async function passAboutPages() {
  await waitForText(7, 'Version 2.00');
  await expectAttr(7, 'Version 2.00', 0x1F);
  await expectAttr(PROMPT_ROW, 'Press Any Key to Continue', 0x4F);
  await press('x');
  await waitForText(9, 'Concept: Barnaby Fizzwhit.');
  await expectAttr(9, 'Concept: Barnaby Fizzwhit.', 0x2F);
  await press('x');
}

test('the usual session: about pages, File, the poem, Search, Credits and Quit', async () => {
  await passAboutPages();
  await expectMenu('NONE');
  // The backdrop: light shades in light cyan on blue, around the menu window.
  assert.equal((await rows())[0], '░'.repeat(80));
  assert.deepEqual(await attrs(1), Array(80).fill(0x1B));

  await press('f');
  await waitForText(8, 'File Name: [        ]');
  await waitForText(9, 'Extension: [   ]');
  // The cursor blinks as an underline in the colour of the cell's text.
  const cursorBlink = await blinking(8, (await columnOf(8, 'File Name: [')) + 12, WHITE, 2000);
  assert.equal(cursorBlink.phases, 2, 'the cursor blinks');
  await type('readme');
  await waitForText(8, 'File Name: [readme  ]');
  const cursor = await page.evaluate(() => window.quorrand.cursor());
  assert.deepEqual([cursor.row, cursor.col, cursor.visible],
                   [8, (await columnOf(8, 'File Name: [')) + 18, true], 'the cursor follows');

  await alt('p');
  await waitForText(6, 'BIG AND SMALL');
  await waitForText(10, 'Small is not big.');
  await expectAttr(6, 'BIG AND SMALL', 0x6F);
  await expectAttr(4, 'Poetry Window!', 0x6E);
  const poem = await screenshot();
  assert.ok(share(poem, [5, 35, 13, 74], BROWN) > 0.6, 'the poem is on brown');
  await press('x');
  await waitForGone('BIG AND SMALL');
  await waitForText(8, 'File Name: [readme  ]');
  await press('Enter');
  await type('txt');
  await press('Enter');
  await expectMenu('README.TXT');

  await press('s');
  // The search's windows stay up while the work file is churned at a disk's pace.
  await waitForText(8, 'NOW SEARCHING');
  await waitForText(14, 'BEERWARE');
  await waitForText(FOUND_ROW, 'I FOUND IT!!!', 33);
  await waitForText(PROMPT_ROW, 'Press Any Key to Continue');
  await expectAttr(FOUND_ROW, 'I FOUND IT!!!', 0xAF);
  // Bit 7 blinks: the canvas shows both phases.
  const textBlink = await blinking(FOUND_ROW, 33, WHITE, 2000);
  assert.equal(textBlink.phases, 2, `"I FOUND IT!!!" blinks: ${JSON.stringify(textBlink)}`);
  // At the VGA's rate, on the page's own clock: its phase changes fall on the 16-frame grid of
  // a 70 Hz display, one change per step of the grid. A busy machine may delay a change past
  // a whole step (then the grid has more steps than changes), never add one.
  const since = await page.evaluate(() => performance.now());
  await page.waitForFunction((t) => window.quorrand.blinkChanges.filter((c) => c > t).length >= 7,
                             { timeout: 30000 }, since);
  const changes = (await page.evaluate(() => window.quorrand.blinkChanges)).filter((c) => c > since);
  const PHASE = 16000 / 70;
  const steps = Math.floor(changes[changes.length - 1] / PHASE) - Math.floor(changes[0] / PHASE);
  assert.ok(changes.length - 1 <= steps && steps <= 1.5 * (changes.length - 1),
            `${changes.length} blink changes over ${steps} steps of ${PHASE.toFixed(0)} ms`);
  // The found window blinks: between its two phases, green with and without the white text.
  const found = await screenshot();
  assert.ok(share(found, [10, 31, 12, 47], GREEN) > 0.6, 'the found window is green');
  const backdrop = share(found, [13, 1, 18, 80], BLUE);
  assert.ok(backdrop > 0.6 && backdrop < 0.9, `the backdrop is mostly blue (${backdrop})`);
  assert.ok(share(found, [13, 1, 18, 80], LIGHT_CYAN) > 0.1, 'with light cyan shades');
  await press('x');
  await waitForGone('I FOUND IT!!!');
  await expectMenu('README.TXT');

  await press('c');
  await passAboutPages();
  await expectMenu('README.TXT');

  await press('q');
  await page.waitForFunction(() => window.quorrand.ended, WAIT);
  assert.equal(await page.evaluate(() => window.quorrand.exitStatus), 0);
  const farewell = await rows();
  assert.match(farewell.join('\n'), /Quorrand was active for /, await describe());
  assert.ok(await page.$eval('#run-again', (b) => !b.hidden), 'Run again is offered');
  assert.match(await page.$eval('#status', (s) => s.textContent), /exit status 0/);
  // After the end nothing blinks: no cursor, no timer, no frame drawn.
  const still = await page.evaluate(() => ({ timer: window.quorrand.timerRunning,
                                             cursor: window.quorrand.cursor().visible }));
  assert.deepEqual(still, { timer: false, cursor: false }, 'the farewell stands still');
});

test('run again, and every other key of the README', async () => {
  await page.evaluate(() => { window.notReloaded = true; });
  await page.click('#run-again');
  await passAboutPages();
  await expectMenu('NONE');
  assert.equal(await page.evaluate(() => window.quorrand.runs), 2);

  // The menu bar: the highlighted item follows Right, Left, End and Home.
  const highlighted = async () => {
    const line = await attrs(MENU_ROW);
    const text = (await rows())[MENU_ROW - 1];
    const items = ['File', 'Search', 'Credits', 'Quit'];
    const colours = items.map((item) => line[text.indexOf(item)]);
    return items.filter((_, i) => colours.filter((c) => c === colours[i]).length === 1).join();
  };
  assert.equal(await highlighted(), 'File');
  for (const [key, item] of [['ArrowRight', 'Search'], ['ArrowRight', 'Credits'],
                             ['ArrowLeft', 'Search'], ['End', 'Quit'], ['ArrowRight', 'File'],
                             ['ArrowLeft', 'Quit'], ['Home', 'File']]) {
    await press(key);
    assert.equal(await highlighted(), item, `after ${key}`);
  }
  // Keys the browser would act on stay with the program, which ignores them here.
  for (const key of ['F5', 'Tab', 'PageDown', 'F1']) await press(key);
  assert.equal(await page.evaluate(() => window.notReloaded), true, 'the page was not reloaded');

  // Search before a file is chosen: the falling two-tone beep, then the notice.
  const tonesBefore = await page.evaluate(() => window.tones.length);
  await press('S');
  await waitForText(12, 'Please select a file first.');
  const tones = (await page.evaluate(() => window.tones)).slice(tonesBefore);
  assert.deepEqual(tones, [{ type: 'square', hertz: 400, stopped: true },
                           { type: 'square', hertz: 300, stopped: true }], 'the beep');
  await press('x');
  await waitForGone('Please select a file first.');
  // Muted, the beep sounds nothing; a click on the switch leaves the keys with the screen.
  await page.click('#sound');
  assert.equal(await page.$eval('#sound', (b) => b.getAttribute('aria-pressed')), 'false');
  const tonesMuted = await page.evaluate(() => window.tones.length);
  await press('S');
  await waitForText(12, 'Please select a file first.');
  await press('x');
  await waitForGone('Please select a file first.');
  assert.equal(await page.evaluate(() => window.tones.length), tonesMuted, 'no tone while muted');
  await page.click('#sound');

  // The bar stays on the item last chosen.
  assert.equal(await highlighted(), 'Search');
  await press('Home');
  await press('Enter');
  await waitForText(8, 'File Name: [        ]');
  await alt('w');
  await waitForText(3, 'SECRET WINDOW!');
  await expectAttr(3, 'SECRET WINDOW!', 0x74);
  await press('x');
  await waitForGone('SECRET WINDOW!');
  await type('cafX');
  await press('Backspace');
  await typeForeign('é', 'Digit2');
  await waitForText(8, 'File Name: [café    ]');
  await press('Enter');
  await alt('r');
  await waitForText(6, 'BIG AND SMALL');
  await press('x');
  await waitForGone('BIG AND SMALL');
  await type('d');
  await press('Enter');
  await expectMenu('CAFé.D');

  await press('Escape');
  await page.waitForFunction(() => window.quorrand.ended, WAIT);
  assert.equal(await page.evaluate(() => window.quorrand.exitStatus), 0);
  assert.match((await rows()).join('\n'), /Quorrand was active for /);
});

test('Ctrl+Break ends the program with the operator\'s report, and a key closes it', async () => {
  await page.click('#run-again');
  await waitForText(7, 'Version 2.00');
  await page.keyboard.down('Control');
  await press('Pause');
  await page.keyboard.up('Control');
  await waitForText(19, 'Program Terminated by Operator !');
  await waitForText(20, 'Press <any key> to Continue');
  await expectAttr(19, 'Program Terminated by Operator !', 0x4E);
  assert.equal(await page.evaluate(() => window.quorrand.ended), false, 'the report waits');
  await press('x');
  await page.waitForFunction(() => window.quorrand.ended, WAIT);
  assert.equal(await page.evaluate(() => window.quorrand.exitStatus), 255);
  assert.match(await page.$eval('#status', (s) => s.textContent), /exit status 255/);
});
