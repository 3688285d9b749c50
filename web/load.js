// The loading of the program, the first of the page's scripts: the WebAssembly module
// (zkedit.wasm) compiled while it arrives, where the server names it application/wasm
// (compiled whole once it has arrived where it does not), and the font ROM
// (zkedit-font.bin), both asked for by the head's preload links as soon as the page
// arrives; neither waits for the other, nor for the page's other scripts. Opened from a local
// folder, where a page may load scripts but fetch nothing, or from a server that does
// not give the files, the same bytes come from their script forms (zkedit-wasm.js,
// zkedit-font.js). page.js instantiates the program through zkLoad.instantiate (the
// module object's instantiateWasm), and puts zkLoad.takeFont() into its file system.
'use strict';

var zkLoad = (function () {
  const fromDisk = location.protocol === 'file:';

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
      const script = document.createElement('script');
      script.src = src;
      script.onload = function () {
        const text = window[name];
        window[name] = null;   // the decoded bytes are all that is kept
        if (typeof text === 'string') done(decodeBase64(text));
        else failed(new Error(src + ' holds no ' + name));
      };
      script.onerror = function () { failed(new Error(src + ' cannot be loaded')); };
      document.head.append(script);
    });
  }

  // The server's answer for `file`, null where there is none to be had. Asked as the
  // head's preload links asked (no CORS mode, which a page opened from disk would report
  // as an error for each), so that the answer they already have is taken.
  function fetched(file) {
    if (fromDisk) return Promise.resolve(null);
    return fetch(file, { mode: 'no-cors', credentials: 'include' })
      .then(function (response) { return response.ok ? response : null; }, function () { return null; });
  }

  const compiled = fetched('zkedit.wasm').then(function (response) {
    if (!response) return fromScript('zkedit-wasm.js', 'ZK_WASM').then(WebAssembly.compile);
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
    instantiate: function (info) {
      return Promise.all([compiled, font]).then(function (got) {
        fontBytes = got[1];
        return WebAssembly.instantiate(got[0], info).then(function (instance) {
          return { instance: instance, module: got[0] };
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
