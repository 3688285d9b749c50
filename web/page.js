// The page around the program: its in-memory folder, filled with the user's files by
// picker or drop; the canvas scaled by whole device pixels; typed text, input method text
// included; after every save, the files the program wrote offered for download under
// their own names and, where the browser allows, written back to the picked folder or
// files; the status line says what the program did to the files; the glossary of the
// screens (ZK_GLOSSARY) in a panel beside the picture, folded away at will. Nothing is
// sent anywhere. The page's script (zkedit.js, or zkedit-asyncify.js where the browser
// has no JavaScript Promise Integration: web/load.js picks) is the glossary, this and
// the program's runtime in that order (web/assemble.cmake); strict mode is therefore
// this function's, not the whole script's.

var Module;   // the program's module object, read by the runtime

(function () {
  'use strict';
  const FOLDER = '/saves';             // the program's folder of slot files (hosts/web)
  const IMAGES = '/image';             // the folder of an opened disk image
  const SCREEN_W = 640, SCREEN_H = 400;
  const MAX_FILE_BYTES = 1 << 20;      // slot files are 2326 bytes, the font file 4096
  const MAX_IMAGE_BYTES = 512 << 20;   // hard disk images of the time: tens of megabytes
  // The files the program reads or writes in its folder: slots, their backups, its font.
  const USABLE_NAME = /^(save[0-9]\.(zkn|old)|ank\.fnt)$/i;

  const canvas = document.getElementById('screen');
  const keys = document.getElementById('keys');
  const status = document.getElementById('status');
  const offers = document.getElementById('offers');
  const startAgain = document.getElementById('start-again');
  const choices = document.getElementById('choices');
  const context = canvas.getContext('2d', { alpha: false });

  // Figures the browser test reads: page load to the first frame, key to frame, click
  // (a button's press or release) to frame, and a beeping key to the next frame the page
  // can show.
  const metrics = window.zkMetrics = { firstFrame: null, frames: 0, keyToFrame: [], clickToFrame: [],
                                       beepKeyToFrame: [] };
  let keyTime = null, clickTime = null;   // an input whose frame is still to come
  let lastKey = null;                     // the last key, when it is the last input

  // What was opened: a label for the status line, and where the files may be written
  // back (a folder handle, or handles of single files by name); for an image, its name as
  // the user knows it and its path in the module's file system; the place the editor
  // was last started on; and what each file held when it was opened here or last written
  // back (held: name to bytes).
  let opened = { label: null, dir: FOLDER, folder: null, files: new Map(), image: null, place: FOLDER,
                 held: new Map() };
  let offerUrls = [];
  let running = false;
  // Saved files neither downloaded nor written back: leaving the page would lose them.
  let notTaken = new Set();

  function say(text) { status.textContent = text; }

  // ---- The canvas --------------------------------------------------------------------

  // The largest whole factor of device pixels that fits; never below 1.
  function fit() {
    const stage = canvas.parentElement.getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    const factor = Math.max(1, Math.floor(Math.min(stage.width * ratio / SCREEN_W,
                                                   stage.height * ratio / SCREEN_H)));
    canvas.style.width = (SCREEN_W * factor / ratio) + 'px';
    canvas.style.height = (SCREEN_H * factor / ratio) + 'px';
  }
  window.addEventListener('resize', fit);

  // ---- The glossary ------------------------------------------------------------------

  const glossary = document.getElementById('glossary');
  function element(tag, text, className) {
    const e = document.createElement(tag);
    if (text) e.textContent = text;
    if (className) e.className = className;
    return e;
  }
  // Filled in just after the first frame (or once the editor cannot start): laying out
  // its Japanese terms takes the browser tens of milliseconds the first time, which the
  // picture need not wait for.
  let glossaryShown = false;
  function showGlossary() {
    const data = window.ZK_GLOSSARY;
    if (!data || glossaryShown) return;
    glossaryShown = true;
    const text = document.getElementById('glossary-text');
    text.append(element('h3', 'Keys'));
    const keysList = element('dl');
    for (const k of data.keys) keysList.append(element('dt', k.keys), element('dd', k.does));
    text.append(keysList);
    let screen = null, list = null;
    for (const e of data.entries) {
      if (e.screen !== screen) {
        screen = e.screen;
        text.append(element('h3', screen));
        list = element('dl');
        text.append(list);
      }
      const term = element('dt', e.japanese);
      term.lang = 'ja';
      // The meaning in bold, then what it is: a sentence each, as the manual page has them.
      const meaning = element('dd');
      meaning.append(element('strong', e.english));
      if (e.about) meaning.append((e.english.endsWith('.') ? ' ' : '. ') + e.about);
      list.append(term, meaning);
      if (e.keys) list.append(element('dd', 'Keys: ' + e.keys, 'keys'));
    }
  }
  // Folded or open as the user left it the last time (where the browser keeps it).
  try {
    if (window.localStorage.getItem('zkedit-glossary') === 'closed') glossary.open = false;
  } catch (e) { /* no storage for this page */ }
  glossary.addEventListener('toggle', function () {
    try { window.localStorage.setItem('zkedit-glossary', glossary.open ? 'open' : 'closed'); } catch (e) { }
    fit();
  });
  fit();

  canvas.addEventListener('mousedown', function (e) {
    keys.focus();
    clickTime = e.timeStamp;
    lastKey = null;
  }, true);
  window.addEventListener('mouseup', function (e) { clickTime = e.timeStamp; }, true);
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });

  // ---- Typed text ----------------------------------------------------------------------

  function type(text) {
    if (!text || !running) return;
    const size = Module.lengthBytesUTF8(text) + 1;
    const at = Module._malloc(size);
    Module.stringToUTF8(text, at, size);
    Module._zk_web_text(at);
    Module._free(at);
  }
  keys.addEventListener('keydown', function (e) { keyTime = lastKey = e.timeStamp; }, true);
  keys.addEventListener('input', function (e) {
    if (e.isComposing) return;   // the input method's text arrives whole at its end
    if (e.inputType === 'insertText') type(e.data);
    else if (e.inputType === 'insertFromPaste' || e.inputType === 'insertFromDrop') type(keys.value);
    keys.value = '';
  });
  keys.addEventListener('compositionend', function (e) {
    type(e.data);
    keys.value = '';
  });

  // ---- Opening files -------------------------------------------------------------------

  // Opening other files takes the last save's offers away: asked first while some of
  // its files are neither downloaded nor written back.
  function mayDropOffers() {
    if (notTaken.size === 0) return true;
    if (!window.confirm('The saved ' + Array.from(notTaken).join(', ') +
                        ' are not downloaded or written back yet. Open other files anyway?')) return false;
    notTaken.clear();
    return true;
  }

  function emptyFolders() {
    for (const dir of [FOLDER, IMAGES])
      for (const name of Module.FS.readdir(dir))
        if (name !== '.' && name !== '..') Module.FS.unlink(dir + '/' + name);
  }

  // One file that is no slot file: a disk image, whose slot files the editor works on
  // inside it. Saved, the image itself is offered.
  async function openImage(entry) {
    if (!mayDropOffers()) return;
    if (entry.file.size > MAX_IMAGE_BYTES) {
      say('Not opened: ' + entry.name + ' is larger than a disk image can be here.');
      return;
    }
    const bytes = new Uint8Array(await entry.file.arrayBuffer());
    // The name only as the file's own: nothing of it can point elsewhere.
    const name = entry.name.replace(/[\/\x00]/g, '_').replace(/^\.+/, '_');
    emptyFolders();
    Module.FS.writeFile(IMAGES + '/' + name, bytes);
    opened = { label: 'image ' + entry.name, dir: IMAGES, folder: null,
               files: entry.handle ? new Map([[name, entry.handle]]) : new Map(),
               image: { name: entry.name, path: IMAGES + '/' + name }, place: null,
               held: new Map([[name, bytes]]) };
    clearOffers();
    say('Opening image ' + entry.name + '…');
    restart(opened.image.path);
  }

  // The program's messages name the user's file, not its copy in the module.
  function userText(text) {
    return opened.image ? text.split(opened.image.path).join(opened.image.name) : text;
  }

  // An image with slot files in several folders: the user picks the one to open.
  function offerFolders(folders) {
    choices.textContent = '';
    choices.append(opened.image.name + ' has slot files in several folders: ');
    for (const folder of folders) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = folder;
      button.addEventListener('click', function () {
        choices.textContent = '';
        say('Opening ' + folder + ' of image ' + opened.image.name + '…');
        restart(opened.image.path + '::' + folder);
      });
      choices.append(button);
    }
  }

  // Puts the usable ones of `entries` ({name, file, handle}) into the program's folder,
  // in place of what was there, and starts the editor again on them; one file that is
  // no slot file is taken as a disk image.
  async function open(label, entries, folder) {
    if (entries.length === 1 && !folder && !USABLE_NAME.test(entries[0].name)) return openImage(entries[0]);
    if (!mayDropOffers()) return;
    const taken = [], skipped = [];
    const contents = [];
    for (const entry of entries) {
      if (!USABLE_NAME.test(entry.name) || entry.file.size > MAX_FILE_BYTES) {
        skipped.push(entry.name);
        continue;
      }
      contents.push({ name: entry.name, bytes: new Uint8Array(await entry.file.arrayBuffer()),
                      handle: entry.handle });
    }
    // Two names that differ only in case: DOS would see one file; keep the first.
    const seen = new Set();
    const files = new Map();
    for (const c of contents) {
      const key = c.name.toUpperCase();
      if (seen.has(key)) { skipped.push(c.name); continue; }
      seen.add(key);
      taken.push(c);
      if (c.handle) files.set(c.name, c.handle);
    }
    if (taken.length === 0) {
      say('Nothing opened from ' + label + ': no slot files (SAVE0.ZKN … SAVE9.ZKN)' +
          (skipped.length ? '; not used: ' + skipped.join(', ') : '') + '.');
      return;
    }
    emptyFolders();
    for (const c of taken) Module.FS.writeFile(FOLDER + '/' + c.name, c.bytes);
    opened = { label: label, dir: FOLDER, folder: folder || null, files: files, image: null, place: FOLDER,
               held: new Map(taken.map(function (c) { return [c.name, c.bytes]; })) };
    clearOffers();
    const back = folder ? ' Saves can be written back to it.' :
                 files.size ? ' Saves can be written back to the opened files.' : '';
    say('Opened ' + label + ': ' + taken.map(function (c) { return c.name; }).join(', ') +
        (skipped.length ? ' (not used: ' + skipped.join(', ') + ')' : '') + '.' + back);
    restart(FOLDER);
  }

  // The editor again, on `place`: the folder of slot files or an image.
  function restart(place) {
    startAgain.hidden = true;
    choices.textContent = '';
    opened.place = place;
    running = true;
    const size = Module.lengthBytesUTF8(place) + 1;
    const at = Module._malloc(size);
    Module.stringToUTF8(place, at, size);
    Module._zk_web_restart(at);
    Module._free(at);
    keys.focus();
  }
  startAgain.addEventListener('click', function () { restart(opened.place); });

  // The screens' own words in English (as zkedit --english draws them), from the next
  // start of the editor: switched, it starts again on the same files, asked first while a
  // slot may be in edit. The page remembers the choice where the browser keeps it.
  const english = document.getElementById('english');
  try { english.checked = window.localStorage.getItem('zkedit-english') === 'on'; } catch (e) { }
  english.addEventListener('change', function () {
    if (running && Module._zk_web_edit_open() &&
        !window.confirm('The screens change when the editor starts again, and the slot open now is not saved. ' +
                        'Start again?')) {
      english.checked = !english.checked;
      return;
    }
    try { window.localStorage.setItem('zkedit-english', english.checked ? 'on' : 'off'); } catch (e) { }
    if (running) restart(opened.place);
    else keys.focus();
  });

  async function entriesOfFolder(handle) {
    const entries = [];
    for await (const child of handle.values())
      if (child.kind === 'file') entries.push({ name: child.name, file: await child.getFile(), handle: child });
    return entries;
  }

  function entriesOfFiles(list) {
    return Array.from(list, function (file) { return { name: file.name, file: file, handle: null }; });
  }

  // A picker the user closed without choosing is no error.
  function unlessAborted(e) {
    if (e && e.name === 'AbortError') return;
    say('Cannot open: ' + (e && e.message ? e.message : e));
  }

  // A folder by its handle (picked, dropped, or given by a script through zkPage): its
  // saves can be written back into it.
  async function openFolder(handle) {
    return open('folder ' + handle.name, await entriesOfFolder(handle), handle);
  }
  window.zkPage = { openFolder: openFolder };

  document.getElementById('open-folder').addEventListener('click', function () {
    if (!window.showDirectoryPicker) return document.getElementById('folder-input').click();
    window.showDirectoryPicker({ mode: 'readwrite' }).then(openFolder).catch(unlessAborted);
  });
  document.getElementById('open-files').addEventListener('click', function () {
    if (!window.showOpenFilePicker) return document.getElementById('files-input').click();
    window.showOpenFilePicker({ multiple: true }).then(async function (handles) {
      const entries = [];
      for (const h of handles) entries.push({ name: h.name, file: await h.getFile(), handle: h });
      await open(handles.length === 1 ? handles[0].name : handles.length + ' files', entries, null);
    }).catch(unlessAborted);
  });
  // Without the pickers (or in tests): plain file inputs, whose files cannot be written back.
  document.getElementById('folder-input').addEventListener('change', function (e) {
    const list = e.target.files;
    // A folder input lists every file below the folder: only those directly in it count.
    const direct = Array.from(list).filter(function (f) {
      return f.webkitRelativePath.split('/').length <= 2;
    });
    const top = list.length ? list[0].webkitRelativePath.split('/')[0] : '';
    open('folder ' + top, entriesOfFiles(direct), null).catch(unlessAborted);
    e.target.value = '';
  });
  document.getElementById('files-input').addEventListener('change', function (e) {
    const list = e.target.files;
    open(list.length === 1 ? list[0].name : list.length + ' files', entriesOfFiles(list), null)
      .catch(unlessAborted);
    e.target.value = '';
  });

  // Dropped files or one dropped folder; with handles where the browser gives them.
  document.addEventListener('dragover', function (e) {
    e.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', function () { document.body.classList.remove('dragging'); });
  document.addEventListener('drop', function (e) {
    e.preventDefault();
    document.body.classList.remove('dragging');
    const items = Array.from(e.dataTransfer.items).filter(function (i) { return i.kind === 'file'; });
    const files = Array.from(e.dataTransfer.files);
    const handles = items.map(function (i) { return i.getAsFileSystemHandle ? i.getAsFileSystemHandle() : null; });
    const entries = items.map(function (i) { return i.webkitGetAsEntry ? i.webkitGetAsEntry() : null; });
    (async function () {
      const got = await Promise.all(handles);
      if (got.length === 1 && got[0] && got[0].kind === 'directory') return openFolder(got[0]);
      if (entries.length === 1 && entries[0] && entries[0].isDirectory) {
        const list = await new Promise(function (resolve, reject) {
          entries[0].createReader().readEntries(resolve, reject);
        });
        const direct = [];
        for (const child of list)
          if (child.isFile) direct.push(await new Promise(function (r, j) { child.file(r, j); }));
        return open('folder ' + entries[0].name, entriesOfFiles(direct), null);
      }
      const picked = files.map(function (file, i) {
        const h = got[i] && got[i].kind === 'file' ? got[i] : null;
        return { name: file.name, file: file, handle: h };
      });
      return open(files.length === 1 ? files[0].name : files.length + ' files', picked, null);
    })().catch(unlessAborted);
  });

  // ---- After a save --------------------------------------------------------------------

  function clearOffers() {
    for (const url of offerUrls) URL.revokeObjectURL(url);
    offerUrls = [];
    offers.textContent = '';
  }
  window.addEventListener('beforeunload', function (e) {
    if (notTaken.size === 0) return;
    e.preventDefault();
    e.returnValue = '';   // the browser asks whether to leave
  });

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
    return true;
  }

  // The handle of a file there as it is now; null when there is none.
  async function existingHandle(name) {
    if (!opened.folder) return opened.files.get(name) || null;
    try {
      return await opened.folder.getFileHandle(name);
    } catch (e) {
      return null;
    }
  }

  // Writes the files back in the order the program wrote them (the backup first). While
  // a file there is no longer what was opened here (another program saved it, an
  // emulator wrote into its disk image), nothing is written back: that program's save
  // would be lost without a word, and there is no history here to keep it.
  async function writeBack(saved) {
    const changed = [];
    for (const file of saved) {
      const was = opened.held.get(file.name);
      const handle = was ? await existingHandle(file.name) : null;
      if (handle && !sameBytes(new Uint8Array(await (await handle.getFile()).arrayBuffer()), was))
        changed.push(file.name);
    }
    if (changed.length)
      throw new Error(changed.join(', ') + (changed.length > 1 ? ' were' : ' was') +
                      ' changed by another program since ' + (changed.length > 1 ? 'they were' : 'it was') +
                      ' opened here, and writing back would lose that save; nothing is written back');
    for (const file of saved) {
      const handle = opened.folder ? await opened.folder.getFileHandle(file.name, { create: true })
                                   : opened.files.get(file.name);
      if (!handle) continue;
      if (handle.requestPermission &&
          await handle.requestPermission({ mode: 'readwrite' }) !== 'granted')
        throw new Error('the browser did not allow writing ' + file.name);
      const out = await handle.createWritable();
      await out.write(file.bytes);
      await out.close();   // the file is replaced only now, whole
      opened.held.set(file.name, file.bytes);
    }
  }

  function written(names) {
    const saved = names.split('\n').filter(Boolean).map(function (name) {
      return { name: name, bytes: Module.FS.readFile(opened.dir + '/' + name) };
    });
    clearOffers();
    notTaken = new Set(saved.map(function (f) { return f.name; }));
    offers.append('Download: ');
    for (const file of saved) {
      const url = URL.createObjectURL(new Blob([file.bytes], { type: 'application/octet-stream' }));
      offerUrls.push(url);
      const a = document.createElement('a');
      a.href = url;
      a.download = file.name;
      a.textContent = file.name;
      a.addEventListener('click', function () { notTaken.delete(file.name); });
      offers.append(a);
    }
    const where = opened.folder ? 'folder ' + opened.folder.name : 'the opened files';
    const backable = saved.filter(function (f) { return opened.folder || opened.files.has(f.name); });
    if (backable.length) {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Write back to ' + where;
      button.addEventListener('click', function () {
        button.disabled = true;
        writeBack(backable).then(function () {
          for (const f of backable) notTaken.delete(f.name);
          say('Wrote ' + backable.map(function (f) { return f.name; }).join(', ') + ' back to ' + where + '.');
        }, function (e) {
          button.disabled = false;
          say('Cannot write back to ' + where + ': ' + (e && e.message ? e.message : e) +
              '. The downloads hold the saved files.');
        });
      });
      offers.append(button);
    }
  }

  // What the program just did to the files (the web host's report): the slot opened, a
  // save with its backup, what failed of one.
  function activity(line) {
    const where = opened.image ? ' in ' + opened.image.name : '';
    say(line.charAt(0).toUpperCase() + line.slice(1) + where + '.' +
        (notTaken.size ? ' Download the saved files with the Download links' +
                         (offers.querySelector('button') ? ', or write them back.' : '.') : ''));
  }

  // ---- The module ----------------------------------------------------------------------

  let shots = 0;

  // ---- The beep ------------------------------------------------------------------------

  // Making an audio context starts the browser's audio service: tens of milliseconds of
  // the main thread, too long inside the handling of a key. It is made ahead of the first
  // beep, just after the page's first frame, before the user acts (made at the
  // first gesture instead, it could fall on the key typed right after a click); so a
  // beep is a cheap call. A browser that wants a gesture before sound keeps it suspended
  // until the first beep resumes it, in answer to a key; between beeps it is suspended,
  // so that the idle page runs no audio.
  let audio = null, audioFailed = false, tones = 0;
  function makeAudio() {
    if (audio || audioFailed) return;
    try {
      audio = new AudioContext();
      audio.suspend();
    } catch (e) {
      audioFailed = true;   // no sound on this browser
    }
  }
  // Just after the first frame is on the screen (the task after the next paint).
  function afterFrame(then) {
    requestAnimationFrame(function () { setTimeout(then, 0); });
  }

  function beep() {
    makeAudio();   // here only when the beep came before the page was idle
    if (audio) {
      try {
        audio.resume();   // also after a suspend still under way
        const tone = audio.createOscillator(), gain = audio.createGain();
        tone.type = 'square';
        tone.frequency.value = 2000;   // the PC-98 buzzer's pitch
        gain.gain.value = 0.1;
        tone.connect(gain).connect(audio.destination);
        tone.onended = function () { if (--tones === 0) audio.suspend(); };
        tone.start();
        tone.stop(audio.currentTime + 0.1);
        ++tones;
      } catch (e) { /* no sound on this browser */ }
    }
    // A key that beeps may draw nothing: its figure is the next frame the page can show,
    // and a later frame is not the key's.
    const key = lastKey;
    if (key === null) return;
    requestAnimationFrame(function () {
      metrics.beepKeyToFrame.push(performance.now() - key);
      if (keyTime === key) keyTime = null;
    });
  }

  Module = {
    canvas: canvas,
    // The module and the font ROM, loaded since the page's head (load.js).
    instantiateWasm: function (info, receive) {
      zkLoad.instantiate(info).then(function (ready) { receive(ready.instance, ready.module); }, function (e) {
        say('The editor cannot start: ' + (e && e.message ? e.message : e) + '.');
        showGlossary();
      });
      return {};
    },
    preRun: [function () {
      Module.FS.mkdir('/fonts');
      Module.FS.writeFile('/fonts/zkedit-font.bin', zkLoad.takeFont());
      Module.FS.mkdir(FOLDER);
      Module.FS.mkdir(IMAGES);
      running = true;
    }],
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    // Called by the web host (hosts/web/web_host.cpp, main.cpp).
    zk: {
      draw: function (image, x, y) {
        context.putImageData(image, x, y);
        metrics.frames += 1;
        const now = performance.now();
        if (metrics.firstFrame === null) {
          metrics.firstFrame = now;
          say('Open a folder of slot files, slot files or a disk image (HDI, FDI, NHD, THD, D88, …), or drop them here.');
          keys.focus();
          afterFrame(makeAudio);
          afterFrame(showGlossary);
        }
        if (keyTime !== null) {
          metrics.keyToFrame.push(now - keyTime);
          keyTime = null;
        }
        if (clickTime !== null) {
          metrics.clickToFrame.push(now - clickTime);
          clickTime = null;
        }
      },
      beep: beep,
      screenshot: function () {
        canvas.toBlob(function (blob) {
          const a = document.createElement('a');
          a.href = URL.createObjectURL(blob);
          a.download = 'zkedit-shot-' + (++shots) + '.png';
          a.click();
          setTimeout(function () { URL.revokeObjectURL(a.href); }, 10000);
        });
      },
      // F11 and Alt+Return: the picture and its page full screen, and back.
      fullscreen: function () {
        if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
        else document.documentElement.requestFullscreen().catch(function () {});
      },
      screenPoint: function (clientX, clientY) {
        const r = canvas.getBoundingClientRect();
        const x = Math.floor((clientX - r.left) * SCREEN_W / r.width);
        const y = Math.floor((clientY - r.top) * SCREEN_H / r.height);
        return [Math.min(SCREEN_W - 1, Math.max(0, x)), Math.min(SCREEN_H - 1, Math.max(0, y))];
      },
      written: written,
      activity: activity,
      english: function () { return english.checked; },
      ended: function (code) {
        running = false;
        startAgain.hidden = false;
        say('The editor has ended (status ' + code + '). Open files, or start it again on the same ones.');
      },
      cannotOpen: function (why, folders) {
        running = false;
        if (opened.image && folders.length > 1) {
          say('Choose the folder of ' + opened.image.name + ' to open.');
          offerFolders(folders);
          return;
        }
        say('Cannot open ' + opened.label + ': ' + userText(why));
      },
      openedImage: function (folder, note) {
        say('Opened image ' + opened.image.name + ', folder ' + folder + '.' +
            (opened.files.size ? ' Saves can be written back to it.' : '') + (note ? ' Note: ' + note + '.' : ''));
      },
      failed: function (why) {
        running = false;
        showGlossary();
        say('The editor cannot start: ' + userText(why));
      },
    },
  };
})();
