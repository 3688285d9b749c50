// The loading of the program, run inside the page as the parser reaches it (the build
// puts it there, web/assemble.cmake), before anything else of the page. It picks the
// program the browser can run: zkedit.wasm, whose one wait (the import page_sleep,
// hosts/web) suspends it through JavaScript Promise Integration, where the browser has
// WebAssembly.Suspending; else zkedit-asyncify.wasm, built with ASYNCIFY, about twice the
// code. It asks at once for that module, compiled while it arrives where the server
// names it application/wasm (compiled whole once it has arrived where it does not), for
// the font ROM (zkedit-font.bin) and for the page's script that goes with the module
// (zkedit.js or zkedit-asyncify.js: the glossary, page.js and the program's runtime), run
// once the page is parsed; none of them waits for another. Opened from a local folder,
// where a page may load scripts but fetch nothing, or from a server that does not give
// the files, the same bytes come from their script forms (zkedit-wasm.js,
// zkedit-asyncify-wasm.js, zkedit-font.js). page.js instantiates the program through
// zkLoad.instantiate (the module object's instantiateWasm), and puts zkLoad.takeFont()
// into its file system.
'use strict';

// The page's remembered choices, which page.js reads before the first frame: their
// storage is opened now, while the program is on its way, rather than in the script's run.
try { window.localStorage.getItem('zkedit-english'); } catch (e) { /* no storage for this page */ }

var zkLoad = (function () {
  const fromDisk = location.protocol === 'file:';
  const suspends = typeof WebAssembly === 'object' && typeof WebAssembly.Suspending === 'function' &&
                   typeof WebAssembly.promising === 'function';
  const program = suspends ? 'zkedit' : 'zkedit-asyncify';

  // The page's script: asked for now, run once the elements it takes are there.
  const script = program + '.js';
  if (!fromDisk) {
    const early = document.createElement('link');
    early.rel = 'preload';
    early.as = 'script';
    early.href = script;
    document.head.append(early);
  }
  document.addEventListener('DOMContentLoaded', function () {
    const element = document.createElement('script');
    element.src = script;
    element.onerror = function () {
      document.getElementById('status').textContent = 'The editor cannot start: ' + script + ' cannot be loaded.';
    };
    document.body.append(element);
  });

  function decodeBase64(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  // The bytes of a script form: the script `src` of the page's folder sets the global
  // `name` to them in base64.
  function fromScript(src, name) {
    return new Promise(function (done, failed) {
      const element = document.createElement('script');
      element.src = src;
      element.onload = function () {
        const text = window[name];
        window[name] = null;   // the decoded bytes are all that is kept
        if (typeof text === 'string') done(decodeBase64(text));
        else failed(new Error(src + ' holds no ' + name));
      };
      element.onerror = function () { failed(new Error(src + ' cannot be loaded')); };
      document.head.append(element);
    });
  }

  // The server's answer for `file`, null where there is none to be had (never asked
  // from disk, where the browser would report each request as an error).
  function fetched(file) {
    if (fromDisk) return Promise.resolve(null);
    return fetch(file)
      .then(function (response) { return response.ok ? response : null; }, function () { return null; });
  }

  const compiled = fetched(program + '.wasm').then(function (response) {
    if (!response) return fromScript(program + '-wasm.js', 'ZK_WASM').then(WebAssembly.compile);
    // Only a module named application/wasm may be compiled as it streams in.
    const type = response.headers.get('Content-Type') || '';
    if (WebAssembly.compileStreaming && /^application\/wasm\s*(;|$)/i.test(type))
      return WebAssembly.compileStreaming(response);
    return response.arrayBuffer().then(WebAssembly.compile);
  });
  const font = fetched('zkedit-font.bin').then(function (response) {
    if (!response) return fromScript('zkedit-font.js', 'ZK_FONT_IMAGE');
    return response.arrayBuffer().then(function (buffer) { return new Uint8Array(buffer); });
  });
  let fontBytes = null;

  return {
    // The program instantiated with its imports (`info`) once the module is compiled
    // and the font ROM is here: { instance, module }; fails with what could not be loaded.
    // With JavaScript Promise Integration, page_sleep suspends the program and main, the
    // export that runs it, returns a promise at its first wait: the instance handed on
    // has that main.
    instantiate: function (info) {
      if (suspends) info.env.page_sleep = new WebAssembly.Suspending(info.env.page_sleep);
      return Promise.all([compiled, font]).then(function (got) {
        fontBytes = got[1];
        return WebAssembly.instantiate(got[0], info).then(function (instance) {
          if (!suspends) return { instance: instance, module: got[0] };
          const exports = Object.assign({}, instance.exports, { main: WebAssembly.promising(instance.exports.main) });
          return { instance: { exports: exports }, module: got[0] };
        });
      });
    },
    // The font ROM image, once; null before the module is instantiated.
    takeFont: function () {
      const bytes = fontBytes;
      fontBytes = null;
      return bytes;
    },
  };
})();
