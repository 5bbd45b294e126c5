// The page's side of the browser backends, inside the game's module (emcc --pre-js):
//  - the promotion pictures' cache folder /cache, kept in IndexedDB (Emscripten's IDBFS), read
//    in before main and written back after each change;
//  - the late content: files listed in /late_files.json, fetched after the first frame (or
//    first when the game waits for one) and written into the file system whole;
//  - the HTTP requests of the game (fetch), with the limits the game gives.
// Every step here may meet a browser that refuses storage or the network: it then logs one
// line and the game goes on without it.
"use strict";

Module.preRun = Module.preRun || [];
Module.preRun.push(function () {
  // ?promo=URL sets the cross-promotion server as the environment variable does on the desktop
  // (the game checks it the same way).
  const promo = new URLSearchParams(location.search).get("promo");
  if (promo) ENV.QUIVERFALL_CROSS_PROMOTION_BASE_URL = promo;

  FS.mkdir("/cache");
  let waiting = true;
  const go = function () {
    if (!waiting) return;
    waiting = false;
    removeRunDependency("qf-cache");
  };
  addRunDependency("qf-cache");
  try {
    FS.mount(IDBFS, {}, "/cache");
    FS.syncfs(true, function (error) {
      if (error) console.warn("storage: the picture cache cannot be read (" + error + "); it starts empty");
      go();
    });
    // A browser that never answers (a blocked database upgrade) must not hold the game back.
    setTimeout(go, 4000);
  } catch (e) {
    console.warn("storage: no IndexedDB for the picture cache (" + e + "); it lasts only this visit");
    go();
  }
});

// Writes /cache back to IndexedDB, at most one write at a time.
Module.qfCacheFlush = (function () {
  let busy = false, again = false;
  function flush() {
    if (busy) { again = true; return; }
    busy = true;
    try {
      FS.syncfs(false, function (error) {
        if (error) console.warn("storage: the picture cache cannot be kept (" + error + ")");
        busy = false;
        if (again) { again = false; flush(); }
      });
    } catch (e) {
      busy = false;
      console.warn("storage: the picture cache cannot be kept (" + e + ")");
    }
  }
  return flush;
})();

Module.qfLate = (function () {
  const CONCURRENT = 3;
  let list = null;            // [{path, bytes}] in the order of play
  const done = new Set();     // paths in the file system
  const running = new Set();
  const urgent = [];          // paths the game asked for first
  const waits = new Set();    // paths the player is waiting for (the page says so)
  const listeners = new Map(); // path -> [function(bytes)]
  let started = false, retryIn = 1000, timer = 0;

  function known() {
    if (list) return list;
    try {
      list = JSON.parse(FS.readFile("/late_files.json", { encoding: "utf8" }));
    } catch (e) {
      list = [];
    }
    return list;
  }
  function here(path) {
    try { return FS.isFile(FS.stat(path).mode); } catch (e) { return false; }
  }
  function showWait() {
    if (Module.showWait) Module.showWait(waits.size > 0);
  }
  function arrived(path, bytes) {
    const dir = path.slice(0, path.lastIndexOf("/"));
    FS.mkdirTree(dir);
    // Written aside and renamed: the game never sees half a file.
    FS.writeFile(path + ".part", bytes);
    FS.rename(path + ".part", path);
    done.add(path);
    if (waits.delete(path)) showWait();
    for (const fn of listeners.get(path) || []) fn(bytes);
    listeners.delete(path);
  }
  function next() {
    for (const path of urgent) if (!done.has(path) && !running.has(path)) return path;
    for (const f of known()) if (!done.has(f.path) && !running.has(f.path)) return f.path;
    return null;
  }
  function pump() {
    if (!started) return;
    while (running.size < CONCURRENT) {
      const path = next();
      if (!path) return;
      running.add(path);
      fetch(path.slice(1)).then(function (response) {
        if (!response.ok) throw new Error("HTTP " + response.status);
        return response.arrayBuffer();
      }).then(function (buffer) {
        running.delete(path);
        arrived(path, new Uint8Array(buffer));
        retryIn = 1000;
        pump();
      }, function (error) {
        running.delete(path);
        // Offline or a failed answer: try again a little later, and as soon as the network is back.
        console.warn("content: " + path + " did not come (" + error + "); trying again");
        clearTimeout(timer);
        timer = setTimeout(pump, retryIn);
        retryIn = Math.min(retryIn * 2, 30000);
      });
    }
  }
  addEventListener("online", function () { retryIn = 1000; pump(); });

  return {
    // After the first frame: the first screen has the network to itself until then.
    start: function () {
      if (started) return;
      started = true;
      for (const f of known()) if (here(f.path)) done.add(f.path);
      pump();
    },
    isLate: function (path) { return known().some(function (f) { return f.path === path; }); },
    want: function (path, playerWaits) {
      if (done.has(path) || here(path)) return;
      if (urgent.indexOf(path) < 0) urgent.unshift(path);
      if (playerWaits && !waits.has(path)) { waits.add(path); showWait(); }
      started = true;
      pump();
    },
    // Calls fn(bytes) once the file is here (at once when it already is).
    whenHere: function (path, fn) {
      if (here(path)) { fn(FS.readFile(path)); return; }
      if (!listeners.has(path)) listeners.set(path, []);
      listeners.get(path).push(fn);
    },
  };
})();

// The game's HTTP requests. Each one is a fetch whose answer is read piece by piece so that a
// body over the limit is stopped there, not downloaded whole; the game polls for the outcome.
Module.qfHttp = (function () {
  let nextId = 1;
  const requests = new Map();
  function finish(r, fields) {
    Object.assign(r, fields, { done: true });
    clearTimeout(r.timer);
  }
  return {
    start: function (url, totalSeconds, maxBytes) {
      const id = nextId++;
      const r = { done: false, status: 0, error: "", body: null };
      requests.set(id, r);
      const abort = new AbortController();
      r.timer = setTimeout(function () {
        finish(r, { error: "timed out after " + totalSeconds + " s" });
        abort.abort();
      }, totalSeconds * 1000);
      fetch(url, { signal: abort.signal, redirect: "follow", credentials: "omit", cache: "no-cache",
                   referrerPolicy: "no-referrer" }).then(async function (response) {
        if (r.done) return;
        // The browser follows redirects itself; where they ended must still be a web address.
        if (!/^https?:/i.test(response.url)) return finish(r, { error: "redirected away from http(s)" });
        const declared = Number(response.headers.get("Content-Length") || "0");
        if (declared > maxBytes) {
          abort.abort();
          return finish(r, { status: response.status, error: "answer larger than " + maxBytes + " bytes" });
        }
        const reader = response.body.getReader();
        const parts = [];
        let size = 0;
        for (;;) {
          const { done, value } = await reader.read();
          if (r.done) return;
          if (done) break;
          size += value.length;
          if (size > maxBytes) {
            abort.abort();
            return finish(r, { status: response.status, error: "answer larger than " + maxBytes + " bytes" });
          }
          parts.push(value);
        }
        const body = new Uint8Array(size);
        let at = 0;
        for (const p of parts) { body.set(p, at); at += p.length; }
        if (response.status < 200 || response.status >= 300)
          return finish(r, { status: response.status, error: "HTTP " + response.status });
        finish(r, { status: response.status, body: body });
      }).catch(function (error) {
        // fetch says little on purpose (a refused connection and a missing CORS header look alike).
        if (!r.done) finish(r, { error: "request failed (" + (error && error.message || error) + ")" });
      });
      return id;
    },
    get: function (id) { return requests.get(id); },
    drop: function (id) {
      const r = requests.get(id);
      if (r) clearTimeout(r.timer);
      requests.delete(id);
    },
  };
})();
