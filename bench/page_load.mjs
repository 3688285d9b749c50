// node bench/page_load.mjs PAGE_DIR [RUNS] [chromium|firefox] [--without-jspi]: the web
// page's load to its first frame against a blank canvas page's, in the same headless
// browser, each served by the page's own server (web/serve.mjs) from 127.0.0.1. With
// --without-jspi, the browser's WebAssembly has no JavaScript Promise Integration (taken
// away before the pages' scripts run), so that the page takes its ASYNCIFY program. Each load is a first visit: a
// fresh browser context, so nothing is in the browser's cache. The two pages are loaded
// by turns, RUNS times each (default 15), and the medians printed with their ratio.
// Both figures are the page's own clock (performance.now(), from the start of the
// navigation) when its canvas is first drawn: the program's first frame of the slot menu,
// and for the blank page the 640x400 picture its one script puts there.
// Run through bench/page_load.sh, which builds the page and installs puppeteer-core.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = join(dirname(fileURLToPath(import.meta.url)), '..', 'web');
const { serve } = await import(join(web, 'serve.mjs'));
// puppeteer-core as web/test.sh installs it, in web/node_modules.
const puppeteer = createRequire(join(web, 'package.json'))('puppeteer-core');

const pageDir = resolve(process.argv[2] || join(web, '..', 'build-web', 'page'));
const runs = Number(process.argv[3] || 15);
const browserName = process.argv[4] || 'chromium';
const withoutJspi = process.argv[5] === '--without-jspi';
if (!Number.isInteger(runs) || runs < 1 || !['chromium', 'firefox'].includes(browserName) ||
    (process.argv[5] !== undefined && !withoutJspi)) {
  console.error('usage: node bench/page_load.mjs PAGE_DIR [RUNS] [chromium|firefox] [--without-jspi]');
  process.exit(2);
}

// The anchor: a canvas of the program's size, drawn once by the page's one script, as the
// program draws its first frame (an ImageData put into a 2D context).
const work = mkdtempSync(join(tmpdir(), 'zkedit-page-load-'));
const blankDir = join(work, 'blank');
const profile = join(work, 'profile');
mkdirSync(blankDir);
writeFileSync(join(blankDir, 'index.html'), `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>blank</title></head>
<body><canvas id="screen" width="640" height="400"></canvas><script src="blank.js"></script></body></html>
`);
writeFileSync(join(blankDir, 'blank.js'), `'use strict';
window.zkMetrics = { firstFrame: null };
const context = document.getElementById('screen').getContext('2d', { alpha: false });
context.putImageData(new ImageData(640, 400), 0, 0);
window.zkMetrics.firstFrame = performance.now();
`);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

const servers = [await serve(pageDir), await serve(blankDir)];
let browser;
try {
  const executablePath = browserName === 'firefox' ? '/usr/bin/firefox-esr' : '/usr/bin/chromium';
  if (browserName === 'firefox') {
    browser = await puppeteer.launch({ browser: 'firefox', executablePath, headless: true });
  } else {
    const args = ['--headless', '--disable-gpu', '--disable-background-networking',
                  '--disable-component-update', '--disable-sync', '--no-first-run',
                  `--user-data-dir=${profile}`];
    if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
    browser = await puppeteer.launch({ executablePath, headless: false, args });
  }
  // The first-frame figure of one first visit to `url`.
  const load = async (url) => {
    const context = await browser.createBrowserContext();
    try {
      const page = await context.newPage();
      if (withoutJspi) {
        await page.evaluateOnNewDocument(() => {
          delete WebAssembly.Suspending;
          delete WebAssembly.promising;
        });
      }
      await page.goto(url);
      await page.waitForFunction(() => window.zkMetrics && window.zkMetrics.firstFrame !== null,
                                 { timeout: 20000 });
      return await page.evaluate(() => window.zkMetrics.firstFrame);
    } finally {
      await context.close();
    }
  };
  // One load of each first, not counted: the browser's own start-up is in neither.
  await load(servers[0].url);
  await load(servers[1].url);
  const figures = { page: [], blank: [] };
  for (let i = 0; i < runs; ++i) {
    figures.page.push(await load(servers[0].url));
    figures.blank.push(await load(servers[1].url));
  }
  const page = median(figures.page), blank = median(figures.blank);
  const range = (v) => `${Math.min(...v).toFixed(0)}-${Math.max(...v).toFixed(0)}`;
  console.log(`page load to first frame (${browserName}${withoutJspi ? ', without JSPI' : ''}, ${runs} first visits each, by turns):`);
  console.log(`  the page: median ${page.toFixed(1)} ms (${range(figures.page)} ms)`);
  console.log(`  a blank canvas page: median ${blank.toFixed(1)} ms (${range(figures.blank)} ms)`);
  console.log(`  ratio: ${(page / blank).toFixed(2)}x`);
} finally {
  await browser?.close();
  for (const { server } of servers) server.close();
  rmSync(work, { recursive: true, force: true });
}
