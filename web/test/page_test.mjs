// The web page in a real headless Chromium (Debian's, driven by puppeteer-core): the
// sample slots opened through the page's file input, a slot chosen with a click, a value
// typed (partly through an input method's composition), both switches passed, the save
// question answered; the downloaded files must be byte for byte what the headless host
// writes for the same input, and the canvas, as the screen shows it, pixel for pixel the
// headless host's shots. Also: the page's font ROM is the one the native build makes;
// disk images with slot files in several folders, in none, 1000 folders deep, or of no
// known format are named as the user gave them, and their folders offered to pick from.
// The served page loads its program as zkedit.wasm with the script zkedit.js (or, in a
// browser without JavaScript Promise Integration, as zkedit-asyncify.wasm with
// zkedit-asyncify.js), the module compiled as it streams in, and its font ROM as
// zkedit-font.bin, each once, never their script forms, which the page opened from disk
// and the page from a server that does not name WebAssembly as such start from.
// It prints the page's figures (load to first frame, sizes, idle CPU, key to frame).
// In Debian's Chromium (through the DevTools protocol) or Debian's firefox-esr (through
// WebDriver BiDi): Firefox has no File System Access API, so the page offers downloads
// only there, and the steps that need the DevTools protocol (an input method's
// composition, the idle CPU figure) are Chromium's alone. With --without-jspi, every
// page of the test runs in a browser whose WebAssembly has no JavaScript Promise
// Integration (WebAssembly.Suspending and promising taken away before the page's own
// scripts run), so that the page takes its ASYNCIFY program.
//
//   node web/test/page_test.mjs NATIVE_BUILD PAGE_DIR [chromium|firefox] [--without-jspi]
//
// Exit status 0 passed, 1 failed, 77 skipped: only when the browser cannot start at all.
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync,
         cpSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { delimiter, join, resolve } from 'node:path';
import { gzipSync } from 'node:zlib';
import puppeteer from 'puppeteer-core';

import { serve } from '../serve.mjs';
import { decodePng } from './png.mjs';

const [nativeBuild, pageDir] = process.argv.slice(2, 4).map((p) => resolve(p));
const browserName = process.argv[4] || 'chromium';
const withoutJspi = process.argv[5] === '--without-jspi';
if (!nativeBuild || !pageDir || !['chromium', 'firefox'].includes(browserName) ||
    process.argv.length > 6 || (process.argv[5] !== undefined && !withoutJspi)) {
  console.error('usage: node web/test/page_test.mjs NATIVE_BUILD PAGE_DIR [chromium|firefox] [--without-jspi]');
  process.exit(2);
}
const firefox = browserName === 'firefox';
// The program the page is to take, and the name its run and figures go by.
const program = withoutJspi ? 'zkedit-asyncify' : 'zkedit';
const runName = browserName + (withoutJspi ? ', without JSPI' : '');

const SLOT0 = [240, 109];          // a screen pixel on the slot menu's item SAVE0.ZKN
// Typed over the first field's 120: its first key changes the field, so that the key's
// figure is of a frame the key made (not of the cursor's blink).
const VALUE = '250';
// The same input for the headless host, and what the page is given below: the x is
// refused by the number field with a beep.
const SCRIPT = `move ${SLOT0[0]} ${SLOT0[1]}
shot hover.png pointer
click left
type ${VALUE}
type x
key ESC
key ESC
key ESC
shot save.png pointer
key y
shot menu.png pointer
`;

let expectQuestion = false;
const questions = [];
const work = mkdtempSync(join(tmpdir(), 'zkedit-web-test-'));
const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    const path = join(dir, name);
    if (existsSync(path)) return path;
  }
  return null;
}

// ---- What the native build makes of the same input ----------------------------------

const samples = join(work, 'samples');
execFileSync(join(nativeBuild, 'zk_make_samples'), [samples], { stdio: 'ignore' });
const reference = join(work, 'reference');
cpSync(samples, reference, { recursive: true });
writeFileSync(join(work, 'script'), SCRIPT);
// The reference run's save keeps what it replaced in a history of the build's own, never
// in the user's (~/.local/state).
const state = join(nativeBuild, 'web-test-state');
const run = spawnSync(join(nativeBuild, 'zkedit'), ['--script', join(work, 'script'), reference], {
  env: { ...process.env, XDG_STATE_HOME: state },
});
if (run.status !== 3) {
  console.error(`the headless host ended with ${run.status}: ${run.stderr}`);
  process.exit(1);
}
// The slot menu with the screens in English, as --english draws it.
const english = join(work, 'english');
cpSync(samples, english, { recursive: true });
writeFileSync(join(work, 'english-script'), `move ${SLOT0[0]} ${SLOT0[1]}\nshot hover.png pointer\n`);
const englishRun = spawnSync(join(nativeBuild, 'zkedit'), ['--english', '--script', join(work, 'english-script'), english], {
  env: { ...process.env, XDG_STATE_HOME: state },
});
if (englishRun.status !== 3) {
  console.error(`the headless host with --english ended with ${englishRun.status}: ${englishRun.stderr}`);
  process.exit(1);
}
execFileSync(join(nativeBuild, 'zk_font_image'), [join(work, 'font.bin')]);

// ---- The page ---------------------------------------------------------------------

const { server, url } = await serve(pageDir);
const downloads = join(work, 'downloads');
const args = ['--headless', '--disable-gpu', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--no-first-run',
              `--user-data-dir=${join(work, 'profile')}`, '--window-size=1400,900'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
let browser;
try {
  const executablePath = onPath(firefox ? 'firefox-esr' : 'chromium');
  if (!executablePath) throw new Error(`no ${firefox ? 'firefox-esr' : 'chromium'} on PATH`);
  if (firefox) {
    // Downloads go to the test's folder without a question.
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath, headless: true, defaultViewport: null,
      args: ['--width=1400', '--height=900'],
      extraPrefsFirefox: {
        'browser.download.dir': downloads, 'browser.download.folderList': 2,
        'browser.download.useDownloadDir': true, 'browser.download.always_ask_before_handling_new_types': false,
        'browser.helperApps.neverAsk.saveToDisk': 'application/octet-stream',
      },
    });
  } else {
    // Headless through the flags above, not puppeteer's own choice of them.
    browser = await puppeteer.launch({ executablePath, headless: false, args, defaultViewport: null });
  }
} catch (e) {
  console.log(`SKIP: ${runName} cannot start: ${e.message.split('\n')[0]}`);
  server.close();
  rmSync(work, { recursive: true, force: true });
  process.exit(77);
}

let status = 1;
try {
  status = await drive(browser) ? 0 : 1;
} catch (e) {
  console.log(`FAIL ${e.stack || e}`);
} finally {
  await browser.close();
  server.close();
  if (status === 0) rmSync(work, { recursive: true, force: true });
  else console.log(`(the test's files are kept in ${work})`);
}
process.exit(status);

// A new tab; without JSPI, its WebAssembly has none before any script of the page runs.
async function newPage() {
  const tab = await browser.newPage();
  if (withoutJspi) {
    await tab.evaluateOnNewDocument(() => {
      delete WebAssembly.Suspending;
      delete WebAssembly.promising;
    });
  }
  return tab;
}

async function drive() {
  const page = await newPage();
  await page.setViewport({ width: 1400, height: 900, deviceScaleFactor: 1 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  // The browser's console stays clean: no output of the program's, no policy errors.
  const consoleLines = [];
  page.on('console', (m) => consoleLines.push(`${m.type()}: ${JSON.stringify(m.text())}`));
  // A question the page asks is answered no; one that no step expects is an error.
  page.on('dialog', (d) => {
    if (expectQuestion) questions.push(d.message());
    else errors.push(`the page asked: ${d.message()}`);
    d.dismiss();
  });
  // Nothing may leave the page: every request goes to the page's own server (or is the
  // program's own data: URL, or a download's blob: URL).
  const foreign = [], asked = new Map();   // asked: file name to the answer's type
  const times = new Map();                   // file name to the number of its answers
  page.on('request', (r) => {
    if (!/^(data|blob):/.test(r.url()) && !r.url().startsWith(url)) foreign.push(r.url());
  });
  page.on('response', (r) => {
    if (!r.url().startsWith(url)) return;
    const name = r.url().slice(url.length) || 'index.html';
    asked.set(name, r.headers()['content-type']);
    times.set(name, (times.get(name) || 0) + 1);
  });
  const cdp = firefox ? null : await page.createCDPSession();
  if (cdp) {
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await cdp.send('Performance.enable');
  }

  await page.goto(url);
  await page.waitForFunction(() => window.zkMetrics.firstFrame !== null, { timeout: 20000 });
  const firstFrame = await page.evaluate(() => window.zkMetrics.firstFrame);
  const loaded = [...asked.keys()].filter((name) => /^zkedit/.test(name)).sort();
  const other = withoutJspi ? 'zkedit' : 'zkedit-asyncify';
  check(asked.get(`${program}.wasm`) === 'application/wasm' && asked.has(`${program}.js`) &&
        asked.has('zkedit-font.bin') && !asked.has(`${other}.wasm`) && !asked.has(`${other}.js`) &&
        !loaded.some((name) => name.endsWith('-wasm.js')) && !asked.has('zkedit-font.js'),
        `the served page loads ${program}.wasm (as application/wasm), ${program}.js and zkedit-font.bin, ` +
        `not the other program nor script forms (${loaded.join(', ')})`);
  check([`${program}.wasm`, `${program}.js`, 'zkedit-font.bin'].every((name) => times.get(name) === 1),
        `each of them once (${[...times].map(([name, n]) => `${name} ${n}`).join(', ')})`);
  await glossaryPanel(page);
  check(/disk image/.test(await page.$eval('#status', (e) => e.textContent)), 'the first hint mentions disk images');

  // Idle: the program waits at the slot menu; the browser's own count of the time its
  // main thread spent on tasks, over a few seconds (Chromium's DevTools protocol only).
  let idleShare = NaN;
  if (cdp) {
    await sleep(500);
    const before = await metrics(cdp);
    await sleep(3000);
    const after = await metrics(cdp);
    idleShare = (after.TaskDuration - before.TaskDuration) / (after.Timestamp - before.Timestamp);
  }

  // The sample slots, through the page's file input (the picker's stand-in).
  const input = await page.$('#files-input');
  await input.uploadFile(...readdirSync(samples).sort().map((n) => join(samples, n)));
  await page.waitForFunction(() => /^Opened /.test(document.getElementById('status').textContent));
  check(/SAVE0\.ZKN/.test(await page.$eval('#status', (e) => e.textContent)),
        'the status line names the opened files');

  const box = await (await page.$('#screen')).boundingBox();
  const at = ([x, y]) => [box.x + (x + 0.5) * box.width / 640, box.y + (y + 0.5) * box.height / 400];
  check(box.width % 640 === 0 && box.width / 640 === box.height / 400,
        `the canvas is scaled by a whole factor (${box.width}x${box.height})`);

  await page.mouse.move(...at(SLOT0));
  await sameScreen(page, box, join(reference, 'hover.png'), 'the slot menu with SAVE0.ZKN under the pointer');
  await page.mouse.down();
  await page.mouse.up();
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Opened SAVE0.ZKN.',
                             { timeout: 10000 }).catch(() => {});
  check(await page.$eval('#status', (e) => e.textContent) === 'Opened SAVE0.ZKN.',
        `the status line says which slot is open (${await page.$eval('#status', (e) => e.textContent)})`);
  // The first digit typed as a key; the rest as an input method's composition, committed
  // whole (where the browser can be driven so; typed as keys elsewhere); then the key
  // that beeps.
  await page.keyboard.type(VALUE[0]);
  if (cdp) {
    await cdp.send('Input.imeSetComposition', { text: VALUE[1], selectionStart: 1, selectionEnd: 1 });
    await cdp.send('Input.imeSetComposition', { text: VALUE.slice(1), selectionStart: 2, selectionEnd: 2 });
    await cdp.send('Input.insertText', { text: VALUE.slice(1) });
  } else {
    await page.keyboard.type(VALUE.slice(1));
  }
  await page.keyboard.type('x');
  await page.waitForFunction(() => window.zkMetrics.beepKeyToFrame.length > 0, { timeout: 10000 });
  for (let i = 0; i < 3; ++i) await page.keyboard.press('Escape');
  await sameScreen(page, box, join(reference, 'save.png'), 'the save question after the edit');
  await page.keyboard.press('y');
  await page.waitForSelector('#offers a', { timeout: 10000 });
  await sameScreen(page, box, join(reference, 'menu.png'), 'the slot menu after the save');

  // The offered files, downloaded, against the files the headless host wrote.
  const offered = await page.$$eval('#offers a', (links) => links.map((a) => a.download));
  check(JSON.stringify(offered) === JSON.stringify(['SAVE0.old', 'SAVE0.ZKN']),
        `the save offers the backup and the slot file (${offered.join(', ')})`);
  check(await page.$('#offers button') === null,
        'files opened through the file input (no File System Access) are offered as downloads only');
  const saved = await page.$eval('#status', (e) => e.textContent);
  check(/Download the saved files with the Download links\.$/.test(saved) && !/below/.test(saved),
        `the status line points at the Download links (${saved})`);
  for (const name of offered) {
    await page.click(`#offers a[download="${name}"]`);
    const path = join(downloads, name);
    await until(() => existsSync(path) && statSync(path).size === statSync(join(reference, name)).size);
    check(readFileSync(path).equals(readFileSync(join(reference, name))),
          `downloaded ${name} is byte for byte the headless host's`);
  }
  check(/^Saved SAVE0\.ZKN \(backup SAVE0\.old\)\./.test(await page.$eval('#status', (e) => e.textContent)),
        `the status line says what was saved (${await page.$eval('#status', (e) => e.textContent)})`);

  // The font ROM the page loads, fetched or from its script, is the one the native build
  // makes from the fonts; the program's script form holds the module the page fetches.
  const font = readFileSync(join(work, 'font.bin'));
  const fromScript = (name) => Buffer.from(/"([A-Za-z0-9+/=]*)"/.exec(readFileSync(join(pageDir, name), 'utf8'))[1], 'base64');
  check(readFileSync(join(pageDir, 'zkedit-font.bin')).equals(font) && fromScript('zkedit-font.js').equals(font),
        'the page\'s font ROM, as a file and as a script, equals the one the native build makes');
  for (const name of ['zkedit', 'zkedit-asyncify'])
    check(fromScript(`${name}-wasm.js`).equals(readFileSync(join(pageDir, `${name}.wasm`))),
          `the program's script form ${name}-wasm.js holds ${name}.wasm`);

  await englishScreens(page, box, at);
  await editImage(page, at);
  await writeBack(page, at);
  await imageMessages(page);
  await writeBackOverAnotherSave(page, at);

  check(errors.length === 0, `no script errors on the page${errors.length ? ': ' + errors.join('; ') : ''}`);
  check(consoleLines.length === 0, `nothing in the browser's console${consoleLines.length ? ': ' + consoleLines.join('; ') : ''}`);
  check(foreign.length === 0, `the page asked for nothing outside itself${foreign.length ? ': ' + foreign.join(' ') : ''}`);

  // The same page opened from disk, as a copy of the built folder would be.
  const local = await newPage();
  await local.goto('file://' + join(pageDir, 'index.html'));
  const fromDisk = await local.waitForFunction(() => window.zkMetrics.firstFrame !== null, { timeout: 20000 })
    .then(() => true, () => false);
  check(fromDisk, 'the page opened from a local folder shows the slot menu');
  await local.close();
  check(await fromPlainServer([]) === 'first frame',
        'the page from a server that names its module and font ROM application/octet-stream shows the slot menu');
  const missing = await fromPlainServer([`${program}.wasm`, `${program}-wasm.js`]);
  check(new RegExp(`^The editor cannot start: ${program}-wasm\\.js cannot be loaded`).test(missing),
        `the page from a server without the program's module says so (${missing})`);
  const noScript = await fromPlainServer([`${program}.js`]);
  check(noScript === `The editor cannot start: ${program}.js cannot be loaded.`,
        `the page from a server without its script says so (${noScript})`);

  report(firstFrame, idleShare, await page.evaluate(() => window.zkMetrics));
  return failures.length === 0;
}

// The page from a server that knows nothing of WebAssembly: its module, compiled once
// it has arrived, and its font ROM are application/octet-stream; the files `leftOut`
// it does not have. 'first frame' once the slot menu shows, else the status line.
async function fromPlainServer(leftOut) {
  const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
  const plain = createServer((request, response) => {
    const name = request.url === '/' ? 'index.html' : request.url.slice(1);
    if (!readdirSync(pageDir).includes(name) || leftOut.includes(name)) return response.writeHead(404).end();
    response.writeHead(200, { 'Content-Type': TYPES[name.slice(name.lastIndexOf('.'))] || 'application/octet-stream' })
      .end(readFileSync(join(pageDir, name)));
  });
  await new Promise((done) => plain.listen(0, '127.0.0.1', done));
  const tab = await newPage();
  try {
    await tab.goto(`http://127.0.0.1:${plain.address().port}/`);
    const shown = await tab.waitForFunction(() => window.zkMetrics.firstFrame !== null ||
                                                  /cannot start/.test(document.getElementById('status').textContent),
                                            { timeout: 20000 }).then(() => true, () => false);
    if (shown && await tab.evaluate(() => window.zkMetrics.firstFrame !== null)) return 'first frame';
    return await tab.$eval('#status', (e) => e.textContent);
  } finally {
    await tab.close();
    plain.close();
  }
}

// The glossary beside the picture: every text of the screens (as the native build's
// glossary has them) in Japanese marked as such, with its meaning; the page itself marked
// English, Japanese only on the canvas and the glossary's terms; folded away, the
// picture takes the room. It stays folded for the rest of the test. It is filled in just
// after the first frame.
async function glossaryPanel(page) {
  await page.waitForFunction(() => document.querySelector('#glossary-text dl') !== null, { timeout: 10000 });
  const glossary = JSON.parse(execFileSync(join(nativeBuild, 'zk_glossary'), ['json'], { encoding: 'utf8' }));
  const panel = await page.$eval('#glossary', (e) => ({
    open: e.open,
    terms: Array.from(e.querySelectorAll('dt[lang="ja"]'), (t) => t.textContent),
    meanings: Array.from(e.querySelectorAll('dd:not(.keys)'), (d) => d.textContent) }));
  // Each meaning a sentence of its own before what it is, as the manual page has them.
  const meaning = (e) => e.about ? e.english + (e.english.endsWith('.') ? ' ' : '. ') + e.about : e.english;
  const missing = glossary.entries.filter((e) => !panel.terms.includes(e.japanese) || !panel.meanings.includes(meaning(e)));
  check(panel.open && glossary.entries.length > 0 && missing.length === 0,
        `the glossary panel names every text of the screens${missing.length ? ': missing ' + missing.map((e) => e.japanese).join(', ') : ''}`);
  const langs = await page.evaluate(() => ({
    page: document.documentElement.lang,
    japanese: Array.from(document.querySelectorAll('[lang="ja"]'))
      .filter((e) => e.id !== 'screen' && !e.matches('#glossary dt')).length,
    canvas: document.getElementById('screen').lang,
  }));
  check(langs.page === 'en' && langs.canvas === 'ja' && langs.japanese === 0, `the page is marked English, Japanese only on the canvas and the glossary's terms (${JSON.stringify(langs)})`);
  const width = () => page.$eval('#screen', (e) => e.getBoundingClientRect().width);
  const open = await width();
  await page.click('#glossary summary');
  let folded = open;
  const deadline = Date.now() + 5000;
  while (folded === open && Date.now() < deadline) {
    await sleep(50);
    folded = await width();
  }
  check(!await page.$eval('#glossary', (e) => e.open) && folded > open,
        `folded away, the glossary leaves the picture more room (${open} -> ${folded} pixels wide)`);
}

// A disk image made by mkfs.fat with the sample slot 0 in it, opened as the page's one
// file: the same edit, and the downloaded image holds the slot and its backup as the
// headless host wrote them into a folder, with its file system clean.
// Slot 0 opened with a click (the pointer moved onto it, so the page sees a move), VALUE
// typed into the first field, the form and both switches left, and the save taken.
async function editSlot0(page, at) {
  await page.mouse.move(...at([SLOT0[0] + 8, SLOT0[1]]));
  await page.mouse.move(...at(SLOT0));
  await page.mouse.down();
  await page.mouse.up();
  await page.keyboard.type(VALUE);
  for (let i = 0; i < 3; ++i) await page.keyboard.press('Escape');
  await page.keyboard.press('y');
}

async function editImage(page, at) {
  const image = join(work, 'disk.img');
  const env = { ...process.env, MTOOLS_SKIP_CHECK: '1' };
  execFileSync('mkfs.fat', ['-C', image, '1232'], { stdio: 'ignore' });
  execFileSync('mcopy', ['-i', image, join(samples, 'SAVE0.ZKN'), '::save0.zkn'], { env });
  await (await page.$('#files-input')).uploadFile(image);
  await page.waitForFunction(() => /^Opened image disk\.img/.test(document.getElementById('status').textContent));
  await editSlot0(page, at);
  await page.waitForFunction(() => document.querySelector('#offers a[download="disk.img"]'), { timeout: 10000 });
  check(/^Saved SAVE0\.ZKN \(backup SAVE0\.old\) in disk\.img\./.test(await page.$eval('#status', (e) => e.textContent)),
        `the status line names the save inside the image (${await page.$eval('#status', (e) => e.textContent)})`);
  await page.click('#offers a[download="disk.img"]');
  const path = join(downloads, 'disk.img');
  await until(() => existsSync(path) && statSync(path).size === statSync(image).size);
  for (const [inside, name] of [['save0.zkn', 'SAVE0.ZKN'], ['SAVE0.old', 'SAVE0.old']]) {
    const out = join(work, `from-image-${name}`);
    execFileSync('mcopy', ['-n', '-i', path, `::${inside}`, out], { env });
    check(readFileSync(out).equals(readFileSync(join(reference, name))),
          `the downloaded image's ${name} is byte for byte the headless host's`);
  }
  check(spawnSync('fsck.fat', ['-n', path]).status === 0, 'the downloaded image\'s file system is clean');
}

// A folder the page may write to (the browser's private file system stands in for a
// picked folder): after the same edit, the button writes the backup and the slot file
// back into it, byte for byte the headless host's, and leaves the other slot alone.
async function writeBack(page, at) {
  const files = Object.fromEntries(['SAVE0.ZKN', 'SAVE1.ZKN'].map(
    (n) => [n, readFileSync(join(samples, n)).toString('base64')]));
  await page.evaluate(async (given) => {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle('saves', { create: true });
    for (const [name, base64] of Object.entries(given)) {
      const out = await (await folder.getFileHandle(name, { create: true })).createWritable();
      await out.write(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
      await out.close();
    }
    await window.zkPage.openFolder(folder);
  }, files);
  await page.waitForFunction(() => /^Opened folder saves/.test(document.getElementById('status').textContent));
  await editSlot0(page, at);
  const button = await page.waitForSelector('#offers button', { timeout: 10000 });
  // Other files opened now would take the offers away: the page asks, and "no" keeps them.
  expectQuestion = true;
  const asked = questions.length;
  await (await page.$('#files-input')).uploadFile(join(samples, 'SAVE1.ZKN'));
  await until(() => questions.length > asked);
  expectQuestion = false;
  check(/SAVE0\.ZKN/.test(questions[asked]) && await page.$('#offers button') !== null,
        'opening other files before the save is taken asks first, and no keeps the offers');
  await button.click();
  await page.waitForFunction(() => /^Wrote /.test(document.getElementById('status').textContent));
  const back = await page.evaluate(async () => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle('saves');
    const out = {};
    for await (const h of folder.values())
      out[h.name] = btoa(String.fromCharCode(...new Uint8Array(await (await h.getFile()).arrayBuffer())));
    return out;
  });
  for (const name of ['SAVE0.ZKN', 'SAVE0.old', 'SAVE1.ZKN']) {
    const expected = readFileSync(join(name === 'SAVE1.ZKN' ? samples : reference, name));
    check(back[name] !== undefined && Buffer.from(back[name], 'base64').equals(expected),
          `written back: ${name} ${name === 'SAVE1.ZKN' ? 'as it was' : 'byte for byte the headless host\'s'}`);
  }
}

// Images the page cannot simply open: slot files in two folders (one named in Shift-JIS,
// made by mtools with code page 932) are offered as a choice, and the one picked opens;
// an image without slot files and a file of no known format say so. Every message names
// the file as the user gave it, never the page's copy of it.
async function imageMessages(page) {
  const config = join(work, 'mtoolsrc');
  writeFileSync(config, 'default_codepage=932\n');
  const env = { ...process.env, MTOOLS_SKIP_CHECK: '1', MTOOLSRC: config };
  const status = () => page.$eval('#status', (e) => e.textContent);
  const noInternalPath = async (what) => {
    const text = await status() + await page.$eval('#choices', (e) => e.textContent);
    check(!text.includes('/image'), `${what}: the page's own path is not shown (${text})`);
  };

  const two = join(work, 'two folders.img');
  execFileSync('mkfs.fat', ['-C', two, '1232'], { stdio: 'ignore' });
  execFileSync('mmd', ['-i', two, '::A', '::ｾｰﾌﾞ'], { env });
  execFileSync('mcopy', ['-i', two, join(samples, 'SAVE0.ZKN'), '::A/SAVE0.ZKN'], { env });
  execFileSync('mcopy', ['-i', two, join(samples, 'SAVE1.ZKN'), '::ｾｰﾌﾞ/SAVE1.ZKN'], { env });
  await (await page.$('#files-input')).uploadFile(two);
  await page.waitForFunction(() => /^Choose the folder of two folders\.img/.test(document.getElementById('status').textContent));
  const offered = await page.$$eval('#choices button', (b) => b.map((e) => e.textContent));
  check(JSON.stringify(offered) === JSON.stringify(['\\A', '\\ｾｰﾌﾞ']),
        `the image's slot folders are offered to choose from (${offered.join(', ')})`);
  await noInternalPath('two folders');
  const buttons = await page.$$('#choices button');
  await buttons[1].click();
  await page.waitForFunction(() => /^Opened image two folders\.img, folder \\ｾｰﾌﾞ\./.test(
    document.getElementById('status').textContent), { timeout: 10000 });
  check(await page.$$eval('#choices button', (b) => b.length) === 0, 'the choice goes once a folder is picked');

  const empty = join(work, 'empty.img');
  execFileSync('mkfs.fat', ['-C', empty, '1232'], { stdio: 'ignore' });
  execFileSync('mcopy', ['-i', empty, join(work, 'mtoolsrc'), '::README.TXT'], { env });
  await (await page.$('#files-input')).uploadFile(empty);
  await page.waitForFunction(() => /^Cannot open /.test(document.getElementById('status').textContent));
  check(await status() === "Cannot open image empty.img: 'empty.img' holds no slot files (SAVE0.ZKN ... SAVE9.ZKN)",
        `an image without slot files says so (${await status()})`);

  // 1000 folders, each inside the last, a slot file in the deepest: the search walks
  // down 32 of them and says where it stopped.
  const deep = join(work, 'deep.img');
  execFileSync('mkfs.fat', ['-C', '-F', '12', '-s', '1', '-S', '512', deep, '1440'], { stdio: 'ignore' });
  nestFolders(deep, 1000);
  execFileSync('mcopy', ['-i', deep, join(samples, 'SAVE0.ZKN'), '::' + '/D'.repeat(1000) + '/SAVE0.ZKN'], { env });
  await (await page.$('#files-input')).uploadFile(deep);
  await page.waitForFunction(() => /^Cannot open image deep/.test(document.getElementById('status').textContent),
                             { timeout: 20000 });
  check(await status() === "Cannot open image deep.img: 'deep.img' holds no slot files (SAVE0.ZKN ... SAVE9.ZKN); " +
        'folders more than 32 levels deep were not searched for slot files',
        `a chain of 1000 nested folders is searched 32 deep and says so (${await status()})`);

  const junk = join(work, 'junk.bin');
  writeFileSync(junk, Buffer.alloc(5000, 0x5a));
  await (await page.$('#files-input')).uploadFile(junk);
  await page.waitForFunction(() => /^Cannot open image junk/.test(document.getElementById('status').textContent));
  check(/^Cannot open image junk\.bin: 'junk\.bin' is neither/.test(await status()),
        `a file of no known format is named as given (${await status()})`);
  await noInternalPath('junk');
}

// Folders D/D/D/... `levels` deep in a FAT12 image of 512-byte clusters made by mkfs.fat,
// folder n in cluster 2 + n (mmd would take a command per level).
function nestFolders(image, levels) {
  const bytes = readFileSync(image);
  const sector = bytes.readUInt16LE(11), reserved = bytes.readUInt16LE(14), fats = bytes[16];
  const rootEntries = bytes.readUInt16LE(17), perFat = bytes.readUInt16LE(22);
  const fat = reserved * sector, root = fat + fats * perFat * sector, data = root + rootEntries * 32;
  const setFat = (cluster, value) => {
    for (let copy = 0; copy < fats; ++copy) {
      const at = fat + copy * perFat * sector + Math.floor(cluster * 3 / 2);
      let word = bytes.readUInt16LE(at);
      word = cluster & 1 ? (word & 0x000f) | (value << 4) : (word & 0xf000) | value;
      bytes.writeUInt16LE(word, at);
    }
  };
  const entry = (at, name, cluster) => {
    bytes.write(name.padEnd(11, ' '), at, 'latin1');
    bytes[at + 11] = 0x10;
    bytes.writeUInt16LE(cluster, at + 26);
  };
  entry(root, 'D', 2);
  for (let n = 0; n < levels; ++n) {
    const at = data + n * sector, cluster = 2 + n;
    bytes.fill(0, at, at + sector);
    entry(at, '.', cluster);
    entry(at + 32, '..', n === 0 ? 0 : cluster - 1);
    if (n + 1 < levels) entry(at + 64, 'D', cluster + 1);
    setFat(cluster, 0xfff);
  }
  writeFileSync(image, bytes);
}

// Files in the browser's private file system: written from base64, and read as base64.
async function putFiles(page, folderName, files) {
  await page.evaluate(async (name, given) => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(name, { create: true });
    for (const [file, base64] of Object.entries(given)) {
      const out = await (await folder.getFileHandle(file, { create: true })).createWritable();
      await out.write(Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)));
      await out.close();
    }
  }, folderName, files);
}

async function filesOf(page, folderName) {
  return page.evaluate(async (name) => {
    const folder = await (await navigator.storage.getDirectory()).getDirectoryHandle(name);
    const out = {};
    for await (const h of folder.values())
      out[h.name] = btoa(String.fromCharCode(...new Uint8Array(await (await h.getFile()).arrayBuffer())));
    return out;
  }, folderName);
}

// Another program saves the slot file in the picked folder after the page opened it (the
// test writes into the folder between the page's save and the write-back): nothing is
// written back over that save, and the status line says so.
async function writeBackOverAnotherSave(page, at) {
  const sample = (n) => readFileSync(join(samples, n)).toString('base64');
  await putFiles(page, 'shared', { 'SAVE0.ZKN': sample('SAVE0.ZKN') });
  await page.evaluate(async () => {
    await window.zkPage.openFolder(await (await navigator.storage.getDirectory()).getDirectoryHandle('shared'));
  });
  await page.waitForFunction(() => /^Opened folder shared/.test(document.getElementById('status').textContent));
  await editSlot0(page, at);
  const button = await page.waitForSelector('#offers button', { timeout: 10000 });
  await putFiles(page, 'shared', { 'SAVE0.ZKN': sample('SAVE1.ZKN') });
  await button.click();
  await page.waitForFunction(() => /^Cannot write back/.test(document.getElementById('status').textContent));
  const said = await page.$eval('#status', (e) => e.textContent);
  check(/SAVE0\.ZKN was changed by another program since it was opened here/.test(said),
        `the status line says that the other program saved SAVE0.ZKN (${said})`);
  const back = await filesOf(page, 'shared');
  check(back['SAVE0.ZKN'] === sample('SAVE1.ZKN') && back['SAVE0.old'] === undefined,
        'the other program\'s save is kept, and nothing was written back');
}

// Waits until the canvas, as the page shows it, is the headless host's shot, each screen
// pixel a square of the scale factor's device pixels; a mismatch after the wait fails.
// The page's switch for the screens in English: the editor starts again on the same
// files, drawn as --english draws them, and switched off in Japanese again; while a slot
// is open the page asks first, and no keeps the slot and the switch as they were.
async function englishScreens(page, box, at) {
  await page.click('#english');
  await page.mouse.move(...at([600, 20]));
  await page.mouse.move(...at(SLOT0));
  await sameScreen(page, box, join(english, 'hover.png'), 'the slot menu in English, the switch on');
  await page.click('#english');
  await page.mouse.move(...at([600, 20]));
  await page.mouse.move(...at(SLOT0));
  await sameScreen(page, box, join(reference, 'hover.png'), 'the slot menu in Japanese again, the switch off');
  await page.mouse.down();
  await page.mouse.up();
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Opened SAVE0.ZKN.',
                             { timeout: 10000 }).catch(() => {});
  expectQuestion = true;
  const asked = questions.length;
  await page.click('#english');
  await until(() => questions.length > asked);
  expectQuestion = false;
  check(/not saved/.test(questions[asked] || '') && await page.$eval('#english', (e) => !e.checked) &&
        await page.$eval('#status', (e) => e.textContent) === 'Opened SAVE0.ZKN.',
        'switching the language with a slot open asks first, and no keeps the slot and the switch');
  await page.focus('#keys');
  for (let i = 0; i < 3; ++i) await page.keyboard.press('Escape');
  await page.keyboard.press('n');
}

async function sameScreen(page, box, png, what) {
  const expected = decodePng(readFileSync(png));
  let differing = -1, shot;
  const deadline = Date.now() + 10000;
  while (Date.now() < deadline) {
    shot = await page.screenshot({ clip: box, type: 'png' });
    differing = countDiffering(decodePng(shot), expected, box.width / 640);
    if (differing === 0) break;
    await sleep(50);
  }
  // The page's picture is kept beside the expected one for a look.
  if (differing) writeFileSync(png.replace(/\.png$/, '.page.png'), shot);
  check(differing === 0, `${what}: pixel for pixel the headless host's${differing ? ` (${differing} pixels differ)` : ''}`);
}

function countDiffering(shot, expected, scale) {
  if (shot.width !== 640 * scale || shot.height !== 400 * scale) return 640 * 400;
  let differing = 0;
  for (let y = 0; y < 400; ++y)
    for (let x = 0; x < 640; ++x) {
      const e = (y * 640 + x) * 4;
      let same = true;
      for (let dy = 0; dy < scale && same; ++dy)
        for (let dx = 0; dx < scale && same; ++dx) {
          const s = ((y * scale + dy) * shot.width + x * scale + dx) * 4;
          same = shot.data[s] === expected.data[e] && shot.data[s + 1] === expected.data[e + 1] &&
                 shot.data[s + 2] === expected.data[e + 2];
        }
      if (!same) ++differing;
    }
  return differing;
}

async function metrics(cdp) {
  const { metrics: list } = await cdp.send('Performance.getMetrics');
  return Object.fromEntries(list.map((m) => [m.name, m.value]));
}

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

async function until(ok) {
  const deadline = Date.now() + 10000;
  while (!ok()) {
    if (Date.now() > deadline) throw new Error('timed out');
    await sleep(50);
  }
}

// The page's figures in docs/performance.md.
function report(firstFrame, idleShare, { keyToFrame: keys, clickToFrame, beepKeyToFrame }) {
  const files = ['index.html', `${program}.js`, `${program}.wasm`, 'zkedit-font.bin', 'zkedit.png'];
  let raw = 0, gz = 0;
  for (const f of files) {
    const bytes = readFileSync(join(pageDir, f));
    raw += bytes.length;
    gz += gzipSync(bytes, { level: 9 }).length;
  }
  const sorted = [...keys].sort((a, b) => a - b);
  const median = sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
  console.log(`figures (${runName}):`);
  console.log(`  page load to the first frame of the slot menu: ${firstFrame.toFixed(0)} ms`);
  console.log(`  transferred files: ${(raw / 1e6).toFixed(2)} MB, gzip -9 ${(gz / 1e6).toFixed(2)} MB`);
  if (!Number.isNaN(idleShare))
    console.log(`  idle page at the slot menu: ${(idleShare * 100).toFixed(2)}% of a core (TaskDuration)`);
  // The first click opens slot 0's form; the first key is the first digit of VALUE.
  console.log(`  click that opens the form to its frame: ${clickToFrame[0].toFixed(1)} ms`);
  console.log(`  first key in the form (a digit over the field's) to its frame: ${keys[0].toFixed(1)} ms`);
  console.log(`  first beep, its key to the next frame the page can show: ${beepKeyToFrame[0].toFixed(1)} ms`);
  console.log(`  key to frame: median ${median.toFixed(1)} ms, max ${sorted.length ? sorted[sorted.length - 1].toFixed(1) : NaN} ms over ${sorted.length} keys (in order: ${keys.map((k) => k.toFixed(1)).join(' ')})`);
}
