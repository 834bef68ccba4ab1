// What the browser tests share: the built page served from this machine, and Debian's
// chromium started headless through puppeteer-core with a fresh profile (no browser is ever
// downloaded).
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');

const ROOT = path.resolve(__dirname, '..', '..');
const PAGE_DIR = process.env.QUORRAND_WEB_DIR || path.join(ROOT, 'build', 'web');

const MIME = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
};

// Serves the files of `dir` on 127.0.0.1 at a free port; resolves to { url, close }.
function serve(dir = PAGE_DIR) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = path.join(dir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, {
      'Content-Type': MIME[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store',
    });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
      });
    });
  });
}

// The chromium to drive: QUORRAND_CHROMIUM, else the first of the usual names on PATH.
function chromiumPath() {
  if (process.env.QUORRAND_CHROMIUM) return process.env.QUORRAND_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch (e) {
        // not here
      }
    }
  }
  throw new Error('no chromium on PATH (set QUORRAND_CHROMIUM to its path)');
}

// Starts headless chromium with an empty profile that is removed on close.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'quorrand-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`,
  ];
  // The sandbox cannot start for root; everyone else keeps it.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args,
    defaultViewport: { width: 1300, height: 1100 },
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// Reading the program's screen on `page` (through window.quorrand), waiting for what it shows.
function screenOf(page, timeout = 15000) {
  const rows = () => page.evaluate(() => window.quorrand.rows());
  const attrs = (row) => page.evaluate((r) => window.quorrand.attrs(r), row);
  const describe = async () => `screen:\n${(await rows()).join('\n')}`;

  // Waits until row `row` (1..25) shows `text`, optionally at column `column` (1..80).
  async function waitForText(row, text, column) {
    try {
      await page.waitForFunction((r, t, c) => {
        const shown = window.quorrand && window.quorrand.rows()[r - 1];
        if (!shown) return false;
        return c === undefined ? shown.includes(t) : shown.substr(c - 1, t.length) === t;
      }, { timeout }, row, text, column);
    } catch (error) {
      throw new Error(`row ${row} never showed "${text}"\n${await describe()}`);
    }
  }

  // Waits until no row shows `text`.
  async function waitForGone(text) {
    try {
      await page.waitForFunction((t) => window.quorrand.rows().every((r) => !r.includes(t)),
                                 { timeout }, text);
    } catch (error) {
      throw new Error(`"${text}" stays on the screen\n${await describe()}`);
    }
  }

  return { rows, attrs, describe, waitForText, waitForGone };
}

// Whether the canvas on `page` shows each of its pixels as one device pixel, none doubled or
// dropped by a resampling: on a screen whose row 1 and columns 1 and 2 are the backdrop's light
// shade (whose dots repeat every 4 across and 2 down), a screenshot in device pixels repeats
// exactly along them, edges included. Returns what breaks the pattern, or '' when nothing does.
async function pixelFaults(page) {
  const { readPng } = require('./png.js');
  const shown = await page.evaluate(() => {
    const rect = document.getElementById('screen').getBoundingClientRect();
    return { left: rect.left * devicePixelRatio, top: rect.top * devicePixelRatio,
             cellW: window.quorrand.layout().cellW };
  });
  const image = readPng(Buffer.from(await page.screenshot({ type: 'png' })));
  const left = Math.round(shown.left);
  const top = Math.round(shown.top);
  const { cellW } = shown;
  const dot = Math.max(1, Math.round(cellW / 8));
  const at = (x, y) => image.pixel(left + x, top + y);
  for (let y = 0; y < 2 * cellW; ++y) {
    for (let x = 0; x + 4 * dot < 80 * cellW; ++x) {
      if (at(x, y) !== at(x + 4 * dot, y)) return `row 1 breaks at device pixel ${x},${y}`;
    }
  }
  for (let x = 0; x < 2 * cellW; ++x) {
    for (let y = 0; y + 2 * dot < 24 * 2 * cellW; ++y) {
      if (at(x, y) !== at(x, y + 2 * dot)) return `columns 1-2 break at device pixel ${x},${y}`;
    }
  }
  return '';
}

module.exports = { PAGE_DIR, serve, launch, screenOf, pixelFaults };
