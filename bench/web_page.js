// Measures the web page in headless chromium: how soon the first frame shows after the page
// starts loading (served, and from disk), how much CPU the page takes while the program waits
// at the menu and in the form, on a desktop and on a phone, how long a
// search keeps its plea on the screen, and the size of what the page loads, gzipped as a server
// sends it.
// Prints the numbers; checks none of them.
//   node bench/web_page.js      (after scripts/web.sh --build; scripts/web.sh --measure does both)
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { PAGE_DIR, launch, serve } = require('../tests/web/support.js');

const LOADS = 5;
const IDLE_SECONDS = 5;

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The CPU time the page's main thread spent in tasks so far, in milliseconds.
async function taskMilliseconds(session) {
  const { metrics } = await session.send('Performance.getMetrics');
  return 1000 * metrics.find((m) => m.name === 'TaskDuration').value;
}

const DESKTOP = { width: 1400, height: 1000 };
const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// The times of the first frame after the start of loading `url`, over LOADS loads, sorted: each
// a first visit (a fresh profile, no service worker), or with `again` each after a visit whose
// service worker keeps the page's files.
async function firstFrame(browser, url, again = false) {
  const times = [];
  for (let i = 0; i < LOADS; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    if (again) {
      await page.goto(url);
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
    }
    await page.goto(url);
    await page.waitForFunction(() => window.quorrand && window.quorrand.firstFrameAt !== null);
    times.push(await page.evaluate(() => window.quorrand.firstFrameAt));
    await context.close();
  }
  times.sort((a, b) => a - b);
  return times;
}

// The main thread's CPU and the timers started while the page sits for IDLE_SECONDS.
async function idle(page, session) {
  await sleep(500);  // a window's opening steps are over
  const before = await taskMilliseconds(session);
  const timers = await page.evaluate(() => window.timersStarted);
  const frames = await page.evaluate(() => window.quorrand.frames);
  await sleep(IDLE_SECONDS * 1000);
  return {
    cpu: (await taskMilliseconds(session)) - before,
    timers: (await page.evaluate(() => window.timersStarted)) - timers,
    frames: (await page.evaluate(() => window.quorrand.frames)) - frames,
  };
}

// A page at `viewport` waiting at the menu, then in the form (its cursor blinks): what each
// costs while the program waits.
async function waiting(browser, url, viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  await page.evaluateOnNewDocument(() => {
    window.timersStarted = 0;
    const start = window.setTimeout;
    window.setTimeout = function (...args) {
      window.timersStarted += 1;
      return start.apply(this, args);
    };
  });
  await page.goto(url);
  // The service worker has kept the page's files (it works at the first visit, not later).
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
  for (const text of ['Version 2.00', 'Concept:']) {
    await page.waitForFunction((t) => window.quorrand.rows().some((r) => r.includes(t)), {}, text);
    await page.keyboard.press('x');
  }
  await page.waitForFunction(() => window.quorrand.rows()[2].includes('Quit'));
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const menu = await idle(page, session);
  await page.keyboard.press('f');
  await page.waitForFunction(() => window.quorrand.rows().some((r) => r.includes('Extension:')));
  const form = await idle(page, session);
  return { page, menu, form };
}

async function main() {
  const server = await serve();
  const browser = await launch();
  try {
    const firstFrames = await firstFrame(browser, server.url);
    const fromDisk = await firstFrame(browser, `file://${path.join(PAGE_DIR, 'index.html')}`);
    const secondVisit = await firstFrame(browser, server.url, true);
    const phone = await waiting(browser, server.url, PHONE);
    await phone.page.close();
    const { page, menu, form } = await waiting(browser, server.url, DESKTOP);

    // A search for a file (the page is in the form): the plea's time on the screen, watched
    // every 5 ms.
    await page.keyboard.type('readme\rtxt\r');
    await page.waitForFunction(() => window.quorrand.rows()[24].includes('README.TXT'));
    const watch = page.evaluate(() => new Promise((done) => {
      let shown = null;
      const look = () => {
        const plea = window.quorrand.rows().some((r) => r.includes('BEERWARE'));
        if (plea && shown === null) shown = performance.now();
        if (!plea && shown !== null) done(performance.now() - shown);
        else setTimeout(look, 5);
      };
      look();
    }));
    await page.keyboard.press('s');
    const plea = await watch;

    // What the page loads, as a web server that compresses sends it.
    const files = ['index.html', 'page.js', 'font.js', 'quorrand.js', 'quorrand.wasm'];
    const bytes = (name) => fs.readFileSync(path.join(PAGE_DIR, name));
    const raw = files.reduce((sum, name) => sum + bytes(name).length, 0);
    const gzipped = files.map((name) => zlib.gzipSync(bytes(name), { level: 9 }).length);
    const kb = (n) => (n / 1024).toFixed(1);
    const times = (list) => `median ${list[2].toFixed(0)} ms (${list.map((t) => t.toFixed(0)).join(', ')} ms over ${LOADS} loads)`;
    console.log(`first frame after the start of loading: ${times(firstFrames)}`);
    console.log(`  from disk: ${times(fromDisk)}`);
    console.log(`  a second visit, from the service worker's files: ${times(secondVisit)}`);
    const cost = (what) => `${what.cpu.toFixed(1)} ms over ${IDLE_SECONDS} s (${what.timers} timers, ${what.frames} frames drawn)`;
    console.log(`main-thread CPU at the menu: ${cost(menu)}; on a phone ${cost(phone.menu)}`);
    console.log(`  in the form, its cursor blinking: ${cost(form)}; on a phone ${cost(phone.form)}`);
    console.log(`the plea on the screen during a search: ${(plea / 1000).toFixed(2)} s`);
    console.log(`the page: ${kb(raw)} KB, ${kb(gzipped.reduce((a, b) => a + b, 0))} KB gzipped ` +
                `(${files.map((name, i) => `${name} ${kb(gzipped[i])}`).join(', ')})`);
    // Opened from disk, the page loads the module as a script instead (scripts/embed_module.js).
    const script = 'quorrand-wasm.js';
    const scriptGzipped = zlib.gzipSync(bytes(script), { level: 9 }).length;
    const wasm = files.indexOf('quorrand.wasm');
    const diskRaw = raw - bytes('quorrand.wasm').length + bytes(script).length;
    const diskGzipped = gzipped.reduce((a, b) => a + b, 0) - gzipped[wasm] + scriptGzipped;
    console.log(`  from disk: ${kb(diskRaw)} KB, ${kb(diskGzipped)} KB gzipped ` +
                `(${script} ${kb(scriptGzipped)} in place of quorrand.wasm)`);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
