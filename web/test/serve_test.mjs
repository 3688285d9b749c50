// The page's server as its own process on 127.0.0.1 (node web/serve.mjs DIR): what it
// serves of a folder holding files, a folder, a dot file, symbolic links in and out, a
// FIFO and a socket, and that a request it refuses leaves it serving. Run by ctest (web_serve):
//   node --test web/test/serve_test.mjs
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = mkdtempSync(join(tmpdir(), 'zk-serve-'));
const page = join(root, 'page');
let server, base, socketServer;

before(async () => {
  mkdirSync(join(page, 'sub'), { recursive: true });
  mkdirSync(join(root, 'elsewhere'));
  writeFileSync(join(page, 'index.html'), 'the page');
  writeFileSync(join(page, 'page.js'), 'the script');
  writeFileSync(join(page, '.hidden'), 'a dot file');
  writeFileSync(join(page, 'sub', 'inner.txt'), 'in a folder');
  writeFileSync(join(root, 'secret.txt'), 'outside the folder');
  writeFileSync(join(root, 'elsewhere', 'x.txt'), 'outside too');
  symlinkSync('../secret.txt', join(page, 'outside.txt'));
  symlinkSync(join(root, 'secret.txt'), join(page, 'absolute.txt'));
  symlinkSync('../elsewhere/x.txt', join(page, 'deep.txt'));
  symlinkSync('sub/inner.txt', join(page, 'into-sub.txt'));
  symlinkSync('page.js', join(page, 'same.js'));
  // Opened for reading, a FIFO waits for a writer; a socket cannot be opened at all.
  execFileSync('mkfifo', [join(page, 'pipe.js')]);
  symlinkSync('pipe.js', join(page, 'to-pipe.js'));
  socketServer = createServer();
  await new Promise((done) => socketServer.listen(join(page, 'socket.js'), done));
  const serveMjs = join(dirname(fileURLToPath(import.meta.url)), '..', 'serve.mjs');
  server = spawn(process.execPath, [serveMjs, page], { stdio: ['ignore', 'pipe', 'inherit'] });
  base = await new Promise((done, failed) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const found = out.match(/at (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (found) done(new URL(found[1]));
    });
    server.once('exit', (code) => failed(new Error(`the server ended (${code}) before it listened`)));
  });
});

after(() => {
  server?.kill();
  socketServer?.close();
  rmSync(root, { recursive: true, force: true });
});

// A request of exactly this path (no normalising by a URL parser on the way); a server
// that has not answered within 5 s fails it.
function get(path, method = 'GET') {
  return new Promise((done, failed) => {
    const r = request({ host: base.hostname, port: base.port, path, method, timeout: 5000 }, (response) => {
      let body = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => done({ status: response.statusCode, body }));
    });
    r.on('error', failed);
    r.on('timeout', () => r.destroy(new Error(`no answer to ${method} ${path} within 5 s`)));
    r.end();
  });
}

test('files directly in the folder are served, and nothing else is', async () => {
  const cases = [
    ['/', 200, 'the page'],
    ['/page.js', 200, 'the script'],
    ['/same.js', 200, 'the script'],          // a link to a file of the folder
    ['/outside.txt', 404, ''],                // a link out of the folder
    ['/absolute.txt', 404, ''],
    ['/deep.txt', 404, ''],
    ['/into-sub.txt', 404, ''],               // a link into a folder of the folder
    ['/sub', 404, ''],
    ['/sub/inner.txt', 404, ''],
    ['/sub%2finner.txt', 404, ''],
    ['/%2e%2e%2fsecret.txt', 404, ''],
    ['/.hidden', 404, ''],
    ['/missing.js', 404, ''],
    ['/page.js%00', 404, ''],
  ];
  for (const [path, status, body] of cases) {
    const got = await get(path);
    assert.deepEqual([got.status, got.body], [status, body], path);
  }
  assert.equal((await get('/page.js', 'POST')).status, 404);
});

test('a path that does not decode is 400, and the server goes on', async () => {
  for (const path of ['/%E0%A4%A', '/%', '/%zz', '/%C0%AF', '/index.html%E0']) {
    assert.equal((await get(path)).status, 400, path);
    assert.deepEqual(await get('/'), { status: 200, body: 'the page' }, `after ${path}`);
  }
  assert.equal(server.exitCode, null);
});

test('a FIFO or a socket is not served, and many requests of one leave the server answering', async () => {
  // More at once than Node has threads for files (4): each would hold one while it waited.
  const asked = [];
  for (let i = 0; i < 8; ++i) asked.push(get('/pipe.js'), get('/to-pipe.js'));
  asked.push(get('/socket.js'));
  for (const got of await Promise.all(asked)) assert.deepEqual(got, { status: 404, body: '' });
  assert.deepEqual(await get('/page.js'), { status: 200, body: 'the script' });
  assert.equal(server.exitCode, null);
});
