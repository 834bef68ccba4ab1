// Measures the web page in headless chromium: how soon the first frame shows after the page
// starts loading, how much CPU the page takes while the program waits at the menu, how long a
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

async function main() {
  const server = await serve();
  const browser = await launch();
  try {
    const firstFrames = [];
    for (let i = 0; i < LOADS; ++i) {
      const page = await browser.newPage();
      await page.goto(server.url);
      await page.waitForFunction(() => window.quorrand && window.quorrand.firstFrameAt !== null);
      firstFrames.push(await page.evaluate(() => window.quorrand.firstFrameAt));
      await page.close();
    }
    firstFrames.sort((a, b) => a - b);

    const page = await browser.newPage();
    await page.goto(server.url);
    for (const text of ['Version 2.00', 'Concept:']) {
      await page.waitForFunction((t) => window.quorrand.rows().some((r) => r.includes(t)), {}, text);
      await page.keyboard.press('x');
    }
    await page.waitForFunction(() => window.quorrand.rows()[2].includes('Quit'));
    const session = await page.createCDPSession();
    await session.send('Performance.enable');
    await sleep(500);  // the menu window's opening steps are over
    const before = await taskMilliseconds(session);
    const framesBefore = await page.evaluate(() => window.quorrand.frames);
    await sleep(IDLE_SECONDS * 1000);
    const idle = (await taskMilliseconds(session)) - before;
    const frames = (await page.evaluate(() => window.quorrand.frames)) - framesBefore;

    // A search for a file: the plea's time on the screen, watched every 5 ms.
    await page.keyboard.press('f');
    await page.waitForFunction(() => window.quorrand.rows().some((r) => r.includes('Extension:')));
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
    console.log(`first frame after the start of loading: median ${firstFrames[2].toFixed(0)} ms ` +
                `(${firstFrames.map((t) => t.toFixed(0)).join(', ')} ms over ${LOADS} loads)`);
    console.log(`main-thread CPU at the menu: ${idle.toFixed(1)} ms over ${IDLE_SECONDS} s ` +
                `(${frames} frames drawn meanwhile)`);
    console.log(`the plea on the screen during a search: ${(plea / 1000).toFixed(2)} s`);
    console.log(`the page: ${kb(raw)} KB, ${kb(gzipped.reduce((a, b) => a + b, 0))} KB gzipped ` +
                `(${files.map((name, i) => `${name} ${kb(gzipped[i])}`).join(', ')})`);
  } finally {
    await browser.close();
    await server.close();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
