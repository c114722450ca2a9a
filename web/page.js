// The page's script, written into index.html by the build
// (web/settle_page.cmake), and loaded by node for its tests
// (tests/web/page_logic.test.mjs). A classic script, so that it runs in
// every browser, from disk too: `quillanPage` holds the page's pure rules
// (its states, the buttons, the loading bar's arithmetic, the focus, the
// pointer and the drawing buffer's size) and `start`, which ties them to
// the document and hands the program its Module.
var quillanPage = (function () {
  'use strict';

  var kWindow = { width: 1024, height: 768 }; // the program's window, px
  var kStopKey = 81; // Q

  var messages = {
    loading: 'Loading…',
    running: 'Running.',
    fromDisk: 'This page was opened from a file on disk, where browsers do not let it load its' +
        ' program. Serve its folder instead (for example with scripts/serve-web) and' +
        ' open the address that prints.',
    couldNotLoad: 'Some of the page\'s files could not load. Check the connection and' +
        ' reload; if it goes on, the page\'s server is missing files.',
    noWebGL: 'Quillan needs WebGL 2, which this browser does not offer' +
        ' (or has turned off). Try another browser, or turn on hardware' +
        ' acceleration in its settings.',
    contextLost: 'The picture\'s WebGL context was lost (the browser or the graphics driver' +
        ' reset it).',
    ended: 'The run has ended.',
    endedWith: function (code) {
      return 'The run has ended with status ' + code + ' (the console says why).';
    },
    stoppedOn: function (what) { return 'The program stopped on an error: ' + what; }
  };

  // ---- The page's states ----
  // The page as a value: whether the program runs, whether the run is over
  // (a failure or the end has been said, and nothing replaces it), the
  // status line (its text, its kind, the label of its button, whether the
  // loading bar shows), whether the picture shows, and whether the
  // buttons, the help and the picture's box are on.
  function loadingState() {
    return {
      running: false, over: false,
      text: messages.loading, kind: '', action: '', bar: true,
      shown: false, buttons: false, helpHidden: false, viewHidden: false
    };
  }
  function changed(state, fields) {
    var after = {};
    var name;
    for (name in state) after[name] = state[name];
    for (name in fields) after[name] = fields[name];
    return after;
  }
  function said(state, text, kind, action) {
    return changed(state, { text: text, kind: kind, action: action || '', bar: false });
  }
  // The end of the run, or a failure: said once, with a button where
  // starting again can help; the buttons go off.
  function stopped(state, text, kind, action, hideHelp) {
    if (state.over) return state;
    var after = said(changed(state, { over: true, running: false, buttons: false }),
                     text, kind, action);
    if (hideHelp) after.helpHidden = true;
    return after;
  }
  // A failure that leaves no picture: the placeholder again, even where
  // the failure itself is not said (the run is over already).
  function failed(state, text, action, hideHelp) {
    return stopped(changed(state, { shown: false }), text, 'failed', action, hideHelp);
  }
  // The state after an event: { type: 'fromDisk' | 'noWebGL' |
  // 'filesFailed' | 'contextLost' | 'started' | 'exited' (code) |
  // 'aborted' (what) }. An event that changes nothing gives the state back.
  function next(state, event) {
    switch (event.type) {
      case 'fromDisk':
        return failed(state, messages.fromDisk, '', true);
      case 'noWebGL':
        return failed(changed(state, { viewHidden: true }), messages.noWebGL, '', true);
      case 'filesFailed':
        return state.running ? state : failed(state, messages.couldNotLoad, 'Reload', true);
      case 'contextLost':
        return failed(state, messages.contextLost, 'Restart');
      case 'started':
        if (state.over) return state;
        return said(changed(state, { running: true, shown: true, buttons: true }),
                    messages.running, '');
      case 'exited':
        return event.code === 0 ? stopped(state, messages.ended, 'ended', 'Start again')
                                : stopped(state, messages.endedWith(event.code), 'failed',
                                          'Start again');
      case 'aborted':
        return state.running ? stopped(state, messages.stoppedOn(event.what), 'failed',
                                       'Start again')
                             : failed(state, messages.couldNotLoad, 'Reload', true);
    }
    return state;
  }

  // ---- The focus ----
  // Where a run ends or fails while the focus is on the help (the buttons),
  // which go off, the focus moves on to the status's button rather than
  // falling to the page.
  function focusesAction(before, after, focusOnHelp) {
    return focusOnHelp && !before.over && after.over && after.action !== '';
  }
  // The browser's GLFW prevents the default of Tab and Backspace page-wide
  // (a keyboard trap); the program has no use for them, so they never
  // reach it.
  function keptFromProgram(key) { return key === 'Tab' || key === 'Backspace'; }

  // ---- The buttons ----
  // The key a button's press gives the program (its data-key), or null
  // where no program runs.
  function buttonKey(state, dataKey) {
    if (!state.running) return null;
    var key = Number(dataKey);
    return key > 0 && Math.floor(key) === key ? key : null;
  }
  // A lost context ends a running program as Q does.
  function keyOnContextLost(before) { return before.running ? kStopKey : null; }

  // ---- The loading bar ----
  // A file's size to count against: an uncompressed response's own length
  // first, else its size as built, else 0 (not known).
  function fileTotal(encoding, length, built) {
    var fromHeader = Number(length);
    var fromBuild = Number(built);
    if (!encoding && fromHeader > 0) return fromHeader;
    if (fromBuild > 0) return fromBuild;
    return 0;
  }
  // The bar for the files' counts ({ loaded, total } each): { value, max },
  // or null (moving, without a value) while a total is not known, so that
  // it never looks full before it is.
  function barOf(files) {
    var value = 0;
    var max = 0;
    for (var i = 0; i < files.length; ++i) {
      if (!files[i].total) return null;
      max += files[i].total;
      value += Math.min(files[i].loaded, files[i].total);
    }
    return { value: value, max: max };
  }
  // The built sizes from the page's file-sizes element's text; {} where it
  // is not JSON.
  function builtSizes(text) {
    try {
      var sizes = JSON.parse(text);
      return sizes && typeof sizes === 'object' ? sizes : {};
    } catch (e) {
      return {};
    }
  }
  // A body's chunks (Uint8Arrays) as one ArrayBuffer.
  function joined(chunks) {
    var length = 0;
    var i;
    for (i = 0; i < chunks.length; ++i) length += chunks[i].length;
    var bytes = new Uint8Array(length);
    var at = 0;
    for (i = 0; i < chunks.length; ++i) {
      bytes.set(chunks[i], at);
      at += chunks[i].length;
    }
    return bytes.buffer;
  }

  // ---- The pointer and the drawing buffer ----
  // The pointer (client coordinates) in the window's coordinates: the
  // canvas's box (its place on the page) at 0, 0 and 1024 x 768 however
  // large it is shown, unclamped; the centre, a view straight ahead, before
  // the pointer is seen or while the canvas has no size.
  function cursorInWindow(pointer, box) {
    if (!pointer || !box || !box.width || !box.height) {
      return { x: kWindow.width / 2, y: kWindow.height / 2 };
    }
    return { x: (pointer.x - box.left) * kWindow.width / box.width,
             y: (pointer.y - box.top) * kWindow.height / box.height };
  }
  // The drawing buffer for the canvas's shown box: its size times the
  // screen's pixel ratio, at least 1 x 1; null while it has no size.
  function bufferSize(box, pixelRatio) {
    if (!box.width) return null;
    return { width: Math.max(1, Math.round(box.width * pixelRatio)),
             height: Math.max(1, Math.round(box.height * pixelRatio)) };
  }

  // ---- The page ----
  // The status, the buttons, the help and the picture's box as the state
  // says, changing only what differs from the state before.
  function show(dom, before, after) {
    if (after.text !== before.text) dom.statusText.textContent = after.text;
    if (after.kind !== before.kind) dom.status.className = after.kind;
    if (after.bar !== before.bar) dom.progress.hidden = !after.bar;
    if (after.action !== before.action) {
      dom.action.hidden = !after.action;
      dom.action.textContent = after.action;
    }
    if (after.buttons !== before.buttons) {
      for (var i = 0; i < dom.buttons.length; ++i) dom.buttons[i].disabled = !after.buttons;
    }
    if (after.helpHidden !== before.helpHidden) dom.help.hidden = after.helpHidden;
    if (after.shown !== before.shown) dom.view.className = after.shown ? 'shown' : '';
    if (after.viewHidden !== before.viewHidden) {
      dom.canvas.style.display = after.viewHidden ? 'none' : '';
      dom.view.hidden = after.viewHidden;
    }
  }

  function start(window, document) {
    var location = window.location;
    var byId = function (id) { return document.getElementById(id); };
    // The icon, only where it can load: from disk the browser would ask
    // for it in vain.
    if (location.protocol !== 'file:') {
      var icon = document.createElement('link');
      icon.rel = 'icon';
      icon.type = 'image/svg+xml';
      icon.href = 'quillan.svg';
      document.head.appendChild(icon);
    }
    var canvas = byId('canvas');
    var dom = {
      canvas: canvas, view: byId('view'), statusText: byId('status-text'),
      status: byId('status'), progress: byId('progress'), action: byId('action'),
      help: byId('help'), buttons: document.querySelectorAll('#controls button')
    };
    // On a short screen (a phone held sideways) the keys' help is folded
    // away, so that the status and the buttons fit beside the picture.
    if (window.matchMedia && window.matchMedia('(max-height: 600px)').matches) {
      byId('keys').open = false;
    }
    var state = loadingState();
    var Module = null;
    function happen(event) {
      var before = state;
      var focusOnHelp = dom.help.contains(document.activeElement);
      state = next(state, event);
      show(dom, before, state);
      if (focusesAction(before, state, focusOnHelp)) dom.action.focus();
      return before;
    }
    dom.action.addEventListener('click', function () { location.reload(); });

    // The drawing buffer is the canvas's shown size times devicePixelRatio,
    // so lines stay sharp on high-density screens; the program's viewport
    // follows it. The page alone sizes it: the browser's GLFW would set it
    // to the window's size, and to 1 x 1 at the end (which wipes the last
    // picture).
    var proto = window.HTMLCanvasElement.prototype;
    var widthOf = Object.getOwnPropertyDescriptor(proto, 'width');
    var heightOf = Object.getOwnPropertyDescriptor(proto, 'height');
    function pageSized(of) {
      return { configurable: true, get: function () { return of.get.call(this); },
               set: function () {} };
    }
    Object.defineProperty(canvas, 'width', pageSized(widthOf));
    Object.defineProperty(canvas, 'height', pageSized(heightOf));
    function sizeBuffer() {
      if (state.over) return; // the last picture stays as it is
      var size = bufferSize(canvas.getBoundingClientRect(), window.devicePixelRatio);
      if (!size) return;
      if (widthOf.get.call(canvas) !== size.width) widthOf.set.call(canvas, size.width);
      if (heightOf.get.call(canvas) !== size.height) heightOf.set.call(canvas, size.height);
    }
    if (window.ResizeObserver) new window.ResizeObserver(sizeBuffer).observe(canvas);
    window.addEventListener('resize', sizeBuffer);
    sizeBuffer();

    // The pointer over the whole document, in the window's coordinates, as
    // the desktop reports its cursor; read against the canvas's place at
    // the time, so a scroll or a new layout counts too. A drag that starts
    // on the canvas keeps reporting outside it. The canvas's place is asked
    // of the browser once after each change that can move it (a scroll, a
    // resize, a change to the document, fonts loaded), not at every frame:
    // asked right after a frame's drawing, it costs the browser a fifth of
    // the frame's own time.
    var pointer = null;
    var placed = null;
    function follow(event) { pointer = { x: event.clientX, y: event.clientY }; }
    function moved() { placed = null; }
    window.addEventListener('resize', moved);
    document.addEventListener('scroll', moved, true);
    if (window.ResizeObserver) new window.ResizeObserver(moved).observe(canvas);
    new window.MutationObserver(moved).observe(document.documentElement,
      { subtree: true, childList: true, attributes: true, characterData: true });
    if (document.fonts) document.fonts.addEventListener('loadingdone', moved);
    function cursor() {
      if (pointer && !placed) placed = canvas.getBoundingClientRect();
      return cursorInWindow(pointer, placed);
    }
    document.addEventListener('pointermove', follow, true);
    document.addEventListener('pointerdown', follow, true);
    canvas.addEventListener('pointerdown', function (event) {
      if (canvas.setPointerCapture) canvas.setPointerCapture(event.pointerId);
    });
    // touch-action keeps the page from scrolling under a drag, but Chromium
    // still turns a quick drag's release into a fling, and the next tap
    // anywhere on the page, the one that stops it, gives no click: a Stop
    // tapped right after steering would do nothing. A drag whose moves are
    // consumed here starts no fling.
    canvas.addEventListener('touchmove', function (event) { event.preventDefault(); },
                            { passive: false });

    // This listener comes before GLFW's on the same target and phase.
    window.addEventListener('keydown', function (event) {
      if (keptFromProgram(event.key)) event.stopImmediatePropagation();
    }, true);

    for (var i = 0; i < dom.buttons.length; ++i) {
      dom.buttons[i].addEventListener('click', function (event) {
        var key = buttonKey(state, event.currentTarget.dataset.key);
        if (key !== null) Module._pressKeyFromPage(key);
      });
    }

    if (location.protocol === 'file:') happen({ type: 'fromDisk' });
    // A file of the page's that failed to load (a script's error event, or
    // the error the file loader throws), before the program ran. A script's
    // load error does not bubble: only a listener in the capture phase
    // hears it.
    function couldNotLoadFiles() { happen({ type: 'filesFailed' }); }
    window.addEventListener('error', couldNotLoadFiles, true);
    // Newer emscriptens fetch the data file with fetch() and leave a failed
    // fetch as a rejected promise that nothing handles.
    window.addEventListener('unhandledrejection', couldNotLoadFiles);

    // The program draws on a WebGL 2 context made here: opaque, as a
    // desktop window is (the clear color's alpha is 0), multisampled, with
    // depth.
    var gl = state.over ? null : canvas.getContext('webgl2', {
      alpha: false, antialias: true, depth: true, stencil: false,
      preserveDrawingBuffer: false
    });
    if (gl === null && !state.over) happen({ type: 'noWebGL' });
    // Nothing drawn on a lost context shows (a browser may show a broken
    // image in its place): the run ends, the placeholder comes back, and a
    // restart makes a new context and program.
    canvas.addEventListener('webglcontextlost', function () {
      var key = keyOnContextLost(happen({ type: 'contextLost' }));
      if (key !== null) Module._pressKeyFromPage(key);
    });

    // The loading bar counts the bytes of the WebAssembly (the page's
    // largest file by far) and of the data file, both fetched here from the
    // start (the program's script is added once the data is in). What
    // counts is the bytes unpacked, against the files' sizes as built
    // (file-sizes), so that it counts whether the server sends them
    // compressed or not.
    var built = builtSizes(byId('file-sizes').textContent);
    var loading = { wasm: { loaded: 0, total: 0 }, data: { loaded: 0, total: 0 } };
    function showProgress() {
      if (state.over || state.running) return;
      var bar = barOf([loading.wasm, loading.data]);
      if (!bar) {
        dom.progress.removeAttribute('value');
        return;
      }
      dom.progress.max = bar.max;
      dom.progress.value = bar.value;
    }
    function fetchCounted(url, counts) {
      return window.fetch(url, { credentials: 'same-origin' }).then(function (response) {
        if (!response.ok) throw new Error(url + ': ' + response.status);
        counts.total = fileTotal(response.headers.get('Content-Encoding'),
                                 response.headers.get('Content-Length'), built[url]);
        if (!response.body || !response.body.getReader) return response.arrayBuffer();
        // The body's stream gives the bytes unpacked.
        var reader = response.body.getReader();
        var chunks = [];
        function read() {
          return reader.read().then(function (part) {
            if (part.done) return joined(chunks);
            chunks.push(part.value);
            counts.loaded += part.value.length;
            showProgress();
            return read();
          });
        }
        return read();
      });
    }

    var wasmBytes = null;
    var dataBytes = null;
    Module = window.Module = {
      canvas: canvas,
      preinitializedWebGLContext: gl,
      noInitialRun: gl === null,
      cursorInWindow: cursor,
      // The data file from the page's own fetch (below), in hand before the
      // program's script runs, which asks for it here instead of fetching
      // it (and throwing where it is missing).
      getPreloadedPackage: function () { return dataBytes; },
      // The WebAssembly from the page's own fetch (below).
      instantiateWasm: function (imports, receiveInstance) {
        wasmBytes.then(function (bytes) {
          if (!bytes) return;
          window.WebAssembly.instantiate(bytes, imports).then(function (result) {
            receiveInstance(result.instance, result.module);
          }, couldNotLoadFiles);
        });
        return {};
      },
      onRuntimeInitialized: function () { happen({ type: 'started' }); },
      onExit: function (code) { happen({ type: 'exited', code: code }); },
      onAbort: function (what) { happen({ type: 'aborted', what: what }); }
    };

    // The program's files, only where they can run: not from file://, where
    // the browser would refuse them one by one, nor without WebGL 2.
    function addProgramScripts() {
      var scripts = byId('program').content.querySelectorAll('script');
      for (var s = 0; s < scripts.length; ++s) {
        var script = document.createElement('script');
        for (var a = 0; a < scripts[s].attributes.length; ++a) {
          script.setAttribute(scripts[s].attributes[a].name, scripts[s].attributes[a].value);
        }
        script.text = scripts[s].text;
        script.async = false; // in their order
        document.body.appendChild(script);
      }
    }
    if (!state.over) {
      wasmBytes = fetchCounted('index.wasm', loading.wasm).catch(function () {
        couldNotLoadFiles();
        return null;
      });
      fetchCounted('index.data', loading.data).then(function (bytes) {
        if (state.over) return;
        dataBytes = bytes;
        addProgramScripts();
      }, couldNotLoadFiles);
      showProgress();
    }
  }

  return {
    window: kWindow, stopKey: kStopKey, messages: messages,
    loadingState: loadingState, next: next, focusesAction: focusesAction,
    keptFromProgram: keptFromProgram, buttonKey: buttonKey,
    keyOnContextLost: keyOnContextLost, fileTotal: fileTotal, barOf: barOf,
    builtSizes: builtSizes, joined: joined, cursorInWindow: cursorInWindow,
    bufferSize: bufferSize, start: start
  };
})();
if (typeof module === 'object' && module.exports) module.exports = quillanPage;
