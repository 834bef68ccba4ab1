// The page as an installed app: its manifest and icons, the browser's installability check,
// and a second visit with the network off, which the service worker's kept files play.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { PAGE_DIR, launch, screenOf, serve } = require('./support.js');
const { readPng } = require('./png.js');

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

test('the manifest names the app, opens it standalone in the program\'s colours, with its icons', () => {
  const manifest = JSON.parse(fs.readFileSync(path.join(PAGE_DIR, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.name, 'Quorrand');
  assert.equal(manifest.short_name, 'Quorrand');
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.start_url, './');
  assert.equal(manifest.theme_color, '#0000aa');
  assert.equal(manifest.background_color, '#000000');
  const sizes = manifest.icons.map((icon) => icon.sizes);
  assert.deepEqual(sizes, ['192x192', '512x512']);
  for (const icon of manifest.icons) {
    const image = readPng(fs.readFileSync(path.join(PAGE_DIR, icon.src)));
    assert.equal(`${image.width}x${image.height}`, icon.sizes, icon.src);
    // The program's look: blue, with the frame's white and the text's yellow on it.
    const colours = new Set();
    for (let y = 0; y < image.height; y += 2) {
      for (let x = 0; x < image.width; x += 2) colours.add(image.pixel(x, y));
    }
    assert.deepEqual([...colours].sort(), ['#0000aa', '#ffff55', '#ffffff'], icon.src);
  }
});

test('the browser finds it installable, and a second visit plays with the network off', async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  await page.goto(server.url);
  const screen = screenOf(page);
  await screen.waitForText(7, 'Version 2.00');
  // The service worker has kept the files and serves the page.
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, WAIT);
  const session = await page.createCDPSession();
  const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);

  await page.setOfflineMode(true);
  await page.reload();
  await screen.waitForText(7, 'Version 2.00');
  await page.keyboard.press('x');
  await screen.waitForText(9, 'Concept: Barnaby Fizzwhit.');
  await page.keyboard.press('x');
  await screen.waitForText(3, 'Quit');
  assert.equal(await page.evaluate(() => window.quorrand.exitStatus), null);
  assert.deepEqual(errors, []);
  await page.setOfflineMode(false);
  await page.close();
});

test('a new build is fetched while the old one serves, and taken on the next visit', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'quorrand-page-'));
  fs.cpSync(PAGE_DIR, dir, { recursive: true });
  const own = await serve(dir);
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const title = () => page.evaluate(() => document.title);
    await page.goto(own.url);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, WAIT);
    // The next build: another page, and its service worker with another version.
    const index = path.join(dir, 'index.html');
    fs.writeFileSync(index, fs.readFileSync(index, 'utf8').replace('<title>Quorrand</title>',
                                                                   '<title>Quorrand, rebuilt</title>'));
    const worker = path.join(dir, 'sw.js');
    fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(/quorrand-[0-9a-f]+/, 'quorrand-next'));
    await page.reload();
    assert.equal(await title(), 'Quorrand', 'the visit in progress keeps the build it began with');
    await page.waitForFunction(async () => (await caches.keys()).includes('quorrand-next'), WAIT);
    await page.waitForFunction(async () => (await caches.keys()).length === 1, WAIT);
    await page.reload();
    assert.equal(await title(), 'Quorrand, rebuilt');
  } finally {
    await context.close();
    await own.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
