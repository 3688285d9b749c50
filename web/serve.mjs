// node web/serve.mjs [DIR]: serves the built page (default build-web/page) on 127.0.0.1 at a
// free port and prints its address. Only regular files directly in DIR are served,
// read-only: no folders, no dot files, no FIFOs, sockets or devices (a FIFO is never
// opened: opening one waits for a writer, and four such waits would take all of Node's
// file threads, so that the server answered nothing more), and no symbolic link that
// leads out of DIR; a path that does not decode is 400, and the server goes on. The
// server listens on the loopback address alone. Also imported by the browser test.
import { createServer } from 'node:http';
import { constants } from 'node:fs';
import { open, realpath, stat } from 'node:fs/promises';
import { basename, dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
                '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png' };

// The file of DIR that `name` is, its contents; null when it is none: a link is followed
// only to a file directly in DIR, and that file is read without following another. Only
// a regular file is opened, and without waiting (O_NONBLOCK, should it have been replaced
// by a FIFO since it was looked at); what was opened must be the file looked at.
async function fileOf(dir, name) {
  const real = await realpath(join(dir, name));
  if (dirname(real) !== await realpath(dir)) return null;
  const seen = await stat(real);
  if (!seen.isFile()) return null;
  const file = await open(real, constants.O_RDONLY | constants.O_NOFOLLOW | constants.O_NONBLOCK);
  try {
    const opened = await file.stat();
    if (!opened.isFile() || opened.ino !== seen.ino || opened.dev !== seen.dev) return null;
    return await file.readFile();
  } finally {
    await file.close();
  }
}

// Resolves to { server, url } once it listens.
export function serve(dir) {
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      response.writeHead(400).end();   // a malformed escape: any page can send one
      return;
    }
    const name = path === '/' ? 'index.html' : path.slice(1);
    // No folders, no dot files: a name is a file of DIR or nothing.
    if (request.method !== 'GET' || name !== basename(name) || name.startsWith('.') || name.includes('\0')) {
      response.writeHead(404).end();
      return;
    }
    try {
      const body = await fileOf(dir, name);
      if (body === null) throw new Error('not a file of the folder');
      const type = TYPES[name.slice(name.lastIndexOf('.'))] || 'application/octet-stream';
      response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-cache' }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(0, '127.0.0.1', () => {
      done({ server, url: `http://127.0.0.1:${server.address().port}/` });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const here = dirname(fileURLToPath(import.meta.url));
  const dir = resolve(process.argv[2] || join(here, '..', 'build-web', 'page'));
  const { url } = await serve(dir);
  console.log(`Serving ${dir} at ${url} (Ctrl+C ends it)`);
}
