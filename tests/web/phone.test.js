// The page on a phone: touch only, 390x844 at three device pixels a CSS pixel. The whole
// program is played with taps on the screen and the buttons beside it and with the soft
// keyboard's input, which comes as text without a key (key "Unidentified").
'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { launch, pixelFaults, screenOf, serve } = require('./support.js');

const WAIT = { timeout: 15000 };
const PORTRAIT = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const LANDSCAPE = { ...PORTRAIT, width: 844, height: 390, isLandscape: true };

let server;
let browser;
let page;
let session;
let screen;

before(async () => {
  server = await serve();
  browser = await launch();
  page = await browser.newPage();
  await page.setViewport(PORTRAIT);
  page.on('pageerror', (error) => { throw error; });
  session = await page.createCDPSession();
  screen = screenOf(page);
  await page.goto(server.url);
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// Text from the soft keyboard: a key the page cannot name, then the text it types.
async function soft(text) {
  await session.send('Input.dispatchKeyEvent', {
    type: 'keyDown', key: 'Unidentified', windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229,
  });
  await session.send('Input.insertText', { text });
  await session.send('Input.dispatchKeyEvent', {
    type: 'keyUp', key: 'Unidentified', windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229,
  });
}

// The soft keyboard's Backspace: the field's character before the caret goes.
async function softBackspace() {
  await session.send('Input.dispatchKeyEvent', {
    type: 'keyDown', key: 'Unidentified', windowsVirtualKeyCode: 229, nativeVirtualKeyCode: 229,
  });
  await page.evaluate(() => document.execCommand('delete'));
}

const button = (name) => page.$(`#touch-keys button[aria-label="${name}"], ` +
                                `#touch-keys button:not([aria-label])[data-key="${name}"]`);

async function tapKey(name) {
  const handle = await page.evaluateHandle((n) => [...document.querySelectorAll('#touch-keys button')]
    .find((b) => (b.getAttribute('aria-label') || b.textContent) === n), name);
  assert.ok(await handle.evaluate((b) => b !== undefined), `a button named ${name}`);
  await handle.tap();
}

// The screen and every button shown lie inside the viewport, and no button covers the screen.
async function expectLaidOut(viewport) {
  const boxes = await page.evaluate(() => {
    const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
    return {
      screen: box(document.getElementById('screen')),
      buttons: [...document.querySelectorAll('button')].filter((b) => b.offsetParent !== null)
        .map((b) => ({ name: b.getAttribute('aria-label') || b.textContent, box: box(b) })),
      width: document.documentElement.scrollWidth,
    };
  });
  // The canvas's pixels are the display's: every cell alike, so the shades stay even.
  const pixels = await page.$eval('#screen', (c) => [c.width, c.getBoundingClientRect().width * devicePixelRatio]);
  assert.ok(Math.abs(pixels[0] - pixels[1]) < 0.01 && pixels[0] % 80 === 0, `canvas pixels ${pixels}`);
  if ((await screen.rows())[0] === '░'.repeat(80)) assert.equal(await pixelFaults(page), '');
  // All of it in one view, unscrolled, every button a fingertip.
  assert.deepEqual(await page.evaluate(() => [scrollX, scrollY]), [0, 0], 'the page is not scrolled');
  const [l, t, r, b] = boxes.screen;
  assert.ok(l >= 0 && r <= viewport.width + 0.5, `the screen fits the width: ${boxes.screen}`);
  assert.ok(b <= viewport.height, `the screen fits the height: ${boxes.screen}`);
  assert.ok(r - l > 0.55 * viewport.width || b - t > 0.55 * viewport.height, 'the screen is big');
  assert.ok(Math.abs((r - l) / (b - t) - 1.6) < 0.01, 'the screen keeps its aspect');
  assert.ok(boxes.width <= viewport.width, 'nothing makes the page wider than the phone');
  for (const { name, box: [bl, bt, br, bb] } of boxes.buttons) {
    const overlaps = bl < r && br > l && bt < b && bb > t;
    assert.ok(!overlaps, `${name} does not cover the screen`);
    assert.ok(bl >= 0 && br <= viewport.width + 0.5, `${name} is on the screen`);
    assert.ok(bt >= 0 && bb <= viewport.height + 0.5, `${name} is in the view: ${[bl, bt, br, bb]}`);
    assert.ok(br - bl >= 44 && bb - bt >= 44, `${name} is 44x44 at least: ${br - bl}x${bb - bt}`);
  }
}

test('the screen fits the phone, with a button for each key its keyboard lacks', async () => {
  await screen.waitForText(7, 'Version 2.00');
  await expectLaidOut(PORTRAIT);
  await tapKey('Function keys');
  const names = await page.$$eval('#touch-keys button', (all) => all
    .filter((b) => b.offsetParent !== null).map((b) => b.getAttribute('aria-label') || b.textContent));
  for (const name of ['Esc', 'Enter', 'Tab', 'Backspace', 'Left', 'Up', 'Down', 'Right', 'Home',
                      'End', 'PgUp', 'PgDn', 'Alt', 'F1', 'F5', 'F10']) {
    assert.ok(names.includes(name), `a button named ${name}: ${names}`);
  }
  await expectLaidOut(PORTRAIT);
  await tapKey('Function keys');
});

test('taps and the soft keyboard play the about pages, the form, the poem and a search', async () => {
  // A tap on the screen gives it the keyboard (and brings up the phone's); until then a hint
  // says so.
  assert.match(await page.$eval('#hint', (h) => (h.hidden ? '' : h.textContent)), /Tap the screen/);
  // Until then the field has no caret (whose blinking would keep the phone busy).
  assert.equal(await page.$eval('#keyboard', (f) => f.readOnly), true);
  await page.tap('#keyboard');
  assert.equal(await page.$eval('#keyboard', (f) => f.readOnly), false);
  assert.ok(await page.$eval('#hint', (h) => h.hidden), 'the hint has gone');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'keyboard');
  await soft('x');
  await screen.waitForText(9, 'Concept: Barnaby Fizzwhit.');
  await tapKey('Enter');
  await screen.waitForText(3, 'Quit');
  // A tap on Sound or Copy screen leaves the screen's field (and so the phone's keyboard) down.
  for (const control of ['#sound', '#copy']) {
    await page.evaluate(() => document.activeElement.blur());
    await page.tap(control);
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'keyboard', control);
  }
  await page.tap('#sound');
  await page.tap('#keyboard');

  await tapKey('Right');
  await tapKey('Left');
  await soft('f');
  await screen.waitForText(8, 'File Name: [        ]');
  await soft('readmex');
  await screen.waitForText(8, 'File Name: [readmex ]');
  await softBackspace();
  await screen.waitForText(8, 'File Name: [readme  ]');
  // Alt holds for the next key: Alt, then P, is Alt+P.
  await tapKey('Alt');
  assert.equal(await page.$eval('#alt', (b) => b.getAttribute('aria-pressed')), 'true');
  await soft('p');
  await screen.waitForText(6, 'BIG AND SMALL');
  assert.equal(await page.$eval('#alt', (b) => b.getAttribute('aria-pressed')), 'false');
  await soft('x');
  await screen.waitForGone('BIG AND SMALL');
  await tapKey('Enter');
  await soft('txt');
  await tapKey('Enter');
  await screen.waitForText(25, ' File: README.TXT', 1);

  await soft('s');
  await screen.waitForText(11, 'I FOUND IT!!!', 33);
  await tapKey('Esc');
  await screen.waitForGone('I FOUND IT!!!');
  await screen.waitForText(3, 'Quit');
  await tapKey('Esc');
  await page.waitForFunction(() => window.quorrand.ended, WAIT);
  assert.equal(await page.evaluate(() => window.quorrand.exitStatus), 0);
});

test('turned to landscape, the keys go beside the screen and still cover none of it', async () => {
  // After the end (Run again shown and focused) and turned over, it all stays in one view.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'run-again');
  await expectLaidOut(PORTRAIT);
  await page.setViewport(LANDSCAPE);
  await page.waitForFunction(() => document.body.classList.contains('beside'), WAIT);
  await expectLaidOut(LANDSCAPE);
  assert.match((await screen.rows())[0], /\S/, 'the farewell\'s first row is shown');
});

test('on every phone, upright and turned over, with the F keys or without, it all fits', async () => {
  const phones = [['Pixel 5', 393, 851, 2.75], ['Pixel 2', 411, 731, 2.625],
                  ['iPhone 13', 390, 844, 3], ['iPhone SE', 320, 568, 2]];
  const phone = await browser.newPage();
  const keys = (shown) => phone.evaluate((s) => {
    if (document.getElementById('touch-keys').classList.contains('fn-shown') !== s) {
      document.getElementById('fn-toggle').click();
    }
  }, shown);
  for (const [name, width, height, deviceScaleFactor] of phones) {
    for (const turned of [false, true]) {
      const viewport = { width: turned ? height : width, height: turned ? width : height,
                         deviceScaleFactor, isMobile: true, hasTouch: true, isLandscape: turned };
      await phone.setViewport(viewport);
      if (phone.url() === 'about:blank') {
        await phone.goto(server.url);
        await screenOf(phone).waitForText(7, 'Version 2.00');
      }
      await phone.evaluate(() => window.dispatchEvent(new Event('resize')));
      for (const shown of [false, true]) {
        await keys(shown);
        const what = `${name}${turned ? ' turned over' : ''}${shown ? ' with F1-F10' : ''}`;
        const faults = await phone.evaluate(() => {
          const all = [...document.querySelectorAll('#stage button, #screen')]
            .filter((e) => e.offsetParent !== null);
          return all.map((e) => {
            const r = e.getBoundingClientRect();
            const name = e.id || e.textContent;
            if (r.left < 0 || r.top < 0 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5) {
              return `${name} outside the view`;
            }
            if (e.tagName === 'BUTTON' && (r.width < 44 || r.height < 44)) return `${name} is small`;
            return '';
          }).filter(Boolean).concat(document.documentElement.scrollWidth > innerWidth ? ['too wide'] : []);
        });
        assert.deepEqual(faults, [], what);
        assert.equal(await pixelFaults(phone), '', what);
      }
    }
  }
  await phone.close();
});
