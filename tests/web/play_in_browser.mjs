// Plays the browser build in headless Chromium at a phone's size with real touch events, over
// the DevTools protocol (over Chromium's pipes; no dependencies but node's zlib). It checks that the game
// loads, that a tap on PLAY and a tap on the track start a run, that a drag steers until the
// run ends (the same run-end line as the desktop, read from the console), that the record is
// still there after a reload, and writes a screenshot of the run mid-track. It counts the bytes
// the first load takes from the network (at most 1 MB, compressed as served), starts the game
// again with the network off (from the service worker's copy), plays a page that may not keep
// anything (and sees the notice that says so), shows the promotion feed of tools/promo-server
// with its animated games and catches the page's request to open the MORE address, and times the
// first frame with the CPU slowed 4x on a 9 Mbit/s, 40 ms network. With QF_DESKTOP_RUN_END set to
// the desktop's headless autoplay line (seed 1), it also autoplays the same map in the browser
// and checks that the run ends the same way.
//
//   node tests/web/play_in_browser.mjs BUILD_DIR SCREENSHOT.png [PROMO_SERVER]
import { spawn } from "node:child_process";
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { serve } from "../../scripts/serve_web.mjs";
import { Cdp, decodePng, startChromium } from "./browser.mjs";

const [buildDir = "build-web", shotPath = "build-web/run.png", promoServer = ""] = process.argv.slice(2);
const FIRST_LOAD_LIMIT = 1000 * 1000;  // bytes on the wire before the first frame
const PHONE = { width: 412, height: 915, deviceScaleFactor: 2 };
// The main screen's MORE button, as fractions of the phone's width and height.
const MORE_AT = [0.092, 0.112];
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const t0 = Date.now();
const say = (line) => console.log(`web test ${((Date.now() - t0) / 1000).toFixed(1)} s: ${line}`);
function fail(message) {
  console.error(`web test: FAILED: ${message}`);
  throw new Error(message);
}

function distinctColours(png) {
  const { bpp, rows } = decodePng(png);
  const seen = new Set();
  for (let i = 0; i < rows.length; i += bpp * 7) seen.add((rows[i] >> 3) << 10 | (rows[i + 1] >> 3) << 5 | rows[i + 2] >> 3);
  return seen.size;
}

/// Pixels within `tolerance` of the colour 0xRRGGBB, in the box [x0, x1) x [y0, y1) of fractions.
function countColour(png, colour, tolerance, box = [0, 0, 1, 1]) {
  const { width, height, bpp, rows } = decodePng(png);
  const want = [colour >> 16, (colour >> 8) & 255, colour & 255];
  let n = 0;
  for (let y = Math.floor(box[1] * height); y < Math.floor(box[3] * height); ++y)
    for (let x = Math.floor(box[0] * width); x < Math.floor(box[2] * width); ++x) {
      const i = (y * width + x) * bpp;
      if (Math.abs(rows[i] - want[0]) <= tolerance && Math.abs(rows[i + 1] - want[1]) <= tolerance &&
          Math.abs(rows[i + 2] - want[2]) <= tolerance) ++n;
    }
  return n;
}

// ---- the test -----------------------------------------------------------------------------

// Each part that needs a fresh site (no record, no offline copy) gets a server of its own: a new
// port is a new origin to the browser.
const servers = [];
const newSite = async () => {
  const server = await serve(buildDir, 0);
  servers.push(server);
  return `http://127.0.0.1:${server.address().port}/`;
};
const base = await newSite();
const profile = mkdtempSync(join(tmpdir(), "quiverfall-chromium-"));
let browser, promo;
try {
  const started = await startChromium(profile);
  browser = started.browser;
  const cdp = new Cdp(started.browser);
  await cdp.open();
  const { targetId } = await cdp.send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await cdp.send("Target.attachToTarget", { targetId, flatten: true });
  const page = (method, params) => cdp.send(method, params, sessionId);

  const lines = [];
  // The network log: what each request cost on the wire, and whether it began before the
  // game's first frame.
  const requests = new Map();
  let firstFrameSeen = false;
  cdp.listeners.push((msg) => {
    if (msg.sessionId !== sessionId) return;
    if (msg.method === "Runtime.consoleAPICalled") {
      const line = msg.params.args.map((a) => a.value ?? a.description ?? "").join(" ");
      lines.push(line);
      if (line.startsWith("quiverfall: first frame at")) firstFrameSeen = true;
    }
    if (msg.method === "Runtime.exceptionThrown")
      lines.push("exception: " + JSON.stringify(msg.params.exceptionDetails).slice(0, 400));
    if (msg.method === "Network.requestWillBeSent" && !requests.has(msg.params.requestId))
      requests.set(msg.params.requestId, { url: msg.params.request.url, early: !firstFrameSeen, bytes: 0, done: false });
    if (msg.method === "Network.loadingFinished" && requests.has(msg.params.requestId))
      Object.assign(requests.get(msg.params.requestId), { bytes: msg.params.encodedDataLength, done: true });
    if (msg.method === "Network.loadingFailed" && requests.has(msg.params.requestId))
      requests.get(msg.params.requestId).done = true;
  });
  const waitFor = async (what, test, seconds) => {
    // What each call names is how long it takes on a quiet machine; the wait itself is a hang
    // guard of minutes, as a loaded machine may take many times as long.
    seconds = Math.max(seconds, 180);
    const until = Date.now() + seconds * 1000;
    while (Date.now() < until) {
      const hit = lines.find(test);
      if (hit) return hit;
      if (lines.some((l) => /^exception:|cannot start|stopped:/.test(l))) break;
      await sleep(100);
    }
    fail(`no ${what} within ${seconds} s; the console said:\n  ${lines.slice(-30).join("\n  ")}`);
  };
  const evaluate = async (expression) =>
    (await page("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true })).result.value;
  const screenshot = async () => Buffer.from((await page("Page.captureScreenshot", { format: "png" })).data, "base64");
  const startsAt = (line) => Number(/first frame at (\d+) ms/.exec(line)[1]);

  await page("Runtime.enable");
  await page("Page.enable");
  await page("Network.enable");
  await page("Emulation.setDeviceMetricsOverride", { ...PHONE, mobile: true });
  await page("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  // The links the game asks for are caught here, never opened.
  await page("Page.addScriptToEvaluateOnNewDocument", { source:
    "window.__opened = []; window.open = function (url, target, features) { window.__opened.push([String(url), String(target), String(features)]); return null; };" });

  const touch = (type, x, y) => page("Input.dispatchTouchEvent", {
    type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
  });
  const tap = async (fx, fy) => {
    const x = fx * PHONE.width, y = fy * PHONE.height;
    await touch("touchStart", x, y);
    await sleep(120);
    await touch("touchEnd", x, y);
  };
  // From the start screen: PLAY, a touch on the track, then steer side to side until the run
  // ends. The canvas is taller than the game's 9:16 reference, so PLAY sits at 2/3 of the height.
  const playOneRun = async (onStep) => {
    await tap(0.5, 0.667);
    await sleep(2500);
    const x0 = PHONE.width / 2, y0 = PHONE.height * 0.6;
    await touch("touchStart", x0, y0);
    const steerUntil = Date.now() + 240 * 1000;
    for (let step = 0; Date.now() < steerUntil; ++step) {
      // Ease to the left lane (the "+" gate of the first map's first pair) and hold it there,
      // with a small sway so that the finger keeps moving.
      const x = x0 - Math.min(step / 20, 1) * PHONE.width * 0.12 + Math.sin(step / 5) * 4;
      await touch("touchMove", x, y0);
      await sleep(60);
      if (onStep) await onStep(step);
      if (step % 100 === 0) say(`steering, step ${step}`);
      if (lines.some((l) => l.includes('"event":"run_end"'))) break;
    }
    await touch("touchEnd", x0, y0);
    return waitFor("run-end line", (l) => l.includes('"event":"run_end"'), 1);
  };

  // 1. The game loads and reads the (empty) record; the first load stays within its bytes.
  await page("Network.setCacheDisabled", { cacheDisabled: true });
  await page("Page.navigate", { url: base + "index.html" });
  const first = await waitFor("record line", (l) => l.startsWith("quiverfall: record:"), 90);
  say(`loaded: ${first}`);
  await waitFor("WebGL2 renderer", (l) => l.startsWith("render: GL"), 10).then((l) => say(l));
  say(await waitFor("first frame", (l) => l.startsWith("quiverfall: first frame at"), 30));
  const early = [...requests.values()].filter((r) => r.early);
  for (let i = 0; i < 100 && early.some((r) => !r.done); ++i) await sleep(100);
  const firstBytes = early.reduce((sum, r) => sum + r.bytes, 0);
  say(`first load: ${firstBytes} bytes in ${early.length} requests (${early.map((r) => r.url.replace(base, "") + " " + r.bytes).join(", ")})`);
  if (firstBytes > FIRST_LOAD_LIMIT) fail(`the first load took ${firstBytes} bytes, more than ${FIRST_LOAD_LIMIT}`);
  // The same files as a host that only gzips would send them.
  const gzipBytes = early.reduce((sum, r) => {
    const file = join(buildDir, new URL(r.url).pathname.replace(/\/$/, "/index.html"));
    for (const copy of [file + ".gz", file]) if (existsSync(copy)) return sum + statSync(copy).size;
    return sum + r.bytes;
  }, 0);
  say(`first load with gzip only: ${gzipBytes} bytes`);
  if (gzipBytes > FIRST_LOAD_LIMIT) fail(`the first load in gzip is ${gzipBytes} bytes, more than ${FIRST_LOAD_LIMIT}`);
  if (early.some((r) => /\/content\//.test(r.url))) fail("a late file was fetched before the first frame");
  await page("Network.setCacheDisabled", { cacheDisabled: false });
  await sleep(1500);

  // 2. A tap on PLAY, a touch on the track, and the finger steers until the run ends.
  let shot = null;
  const end = await playOneRun(async (step) => {
    if (step !== 12) return;
    shot = await screenshot();
    writeFileSync(shotPath, shot);
    say(`screenshot mid-track: ${distinctColours(shot)} distinct colours`);
  });
  say(`run ended: ${end}`);
  if (!shot) fail("the run ended before a screenshot was taken");
  if (distinctColours(shot) < 40) fail("the screenshot is nearly one colour: nothing was drawn");

  // 3. The record is kept: reload, and the game reads back what the run left.
  const saved = await evaluate("JSON.stringify(Object.fromEntries(Object.entries(localStorage)))");
  say(`localStorage after the run: ${saved.slice(0, 300)}`);
  await sleep(1500);  // the result screen settles (a claim is not needed for the record to count)
  lines.length = 0;
  await page("Page.reload", { ignoreCache: true });
  const after = await waitFor("record line after the reload", (l) => l.startsWith("quiverfall: record:"), 90);
  say(`after the reload: ${after}`);
  const record = (line) => {
    const m = /levels won (\d+), coins (\d+)/.exec(line);
    return { won: Number(m[1]), coins: Number(m[2]) };
  };
  const before = record(first), kept = record(after);
  const stored = JSON.parse(Object.values(JSON.parse(saved)).find((v) => v.includes("default_model_level")));
  if (kept.won !== stored.default_model_level || kept.coins !== stored.coin)
    fail(`after the reload the game reads ${after}, but the page had saved ${JSON.stringify(stored).slice(0, 200)}`);
  const result = JSON.parse(end.slice(end.indexOf("{")));
  if (result.result === "won" && kept.won !== before.won + 1) fail("a won run did not count after the reload");
  say(`record kept across the reload: levels won ${kept.won}, coins ${kept.coins}`);

  // 4. Offline: once the service worker keeps the site, a reload with the network off (the
  // server gone too) still starts the game, and the maps that came late are there.
  await waitFor("first frame after the reload", (l) => l.startsWith("quiverfall: first frame at"), 30);
  const kept_offline = await evaluate(`(async () => {
    const until = Date.now() + 120000;
    await navigator.serviceWorker.ready;
    const list = await (await fetch("late_files.json")).json();
    for (;;) {
      const cache = await caches.open("quiverfall");
      const have = (await Promise.all(list.map((f) => cache.match(f.path.slice(1))))).filter(Boolean).length;
      if (have === list.length || Date.now() > until) return { have, total: list.length };
      await new Promise((ok) => setTimeout(ok, 250));
    }
  })()`);
  say(`kept for offline play: ${kept_offline.have} of ${kept_offline.total} late files`);
  if (kept_offline.have !== kept_offline.total) fail("the service worker did not keep every late file for offline play");
  servers[0].closeAllConnections();
  await new Promise((done) => servers[0].close(done));
  await page("Network.emulateNetworkConditions", { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  lines.length = 0;
  await page("Page.reload", {});
  say(`offline: ${await waitFor("first frame offline", (l) => l.startsWith("quiverfall: first frame at"), 90)}`);
  await waitFor("record line offline", (l) => l.startsWith("quiverfall: record:"), 10);
  await page("Network.emulateNetworkConditions", { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });

  // 5. A page that may keep nothing (storage switched off): the game plays, and says so.
  const noStorage = await page("Page.addScriptToEvaluateOnNewDocument", { source:
    "for (const name of ['localStorage', 'indexedDB']) Object.defineProperty(window, name, { get() { throw new DOMException('storage is switched off', 'SecurityError'); } });" });
  lines.length = 0;
  await page("Page.navigate", { url: (await newSite()) + "index.html" });
  await waitFor("record line without storage", (l) => l.startsWith("quiverfall: record:"), 90);
  await waitFor("first frame without storage", (l) => l.startsWith("quiverfall: first frame at"), 30);
  await sleep(1500);
  const noticeShot = await screenshot();
  writeFileSync(shotPath.replace(/\.png$/, "-no-storage.png"), noticeShot);
  // The notice is a dark red band with white text in the upper part of the start screen.
  const noticePixels = countColour(noticeShot, 0x8e1a1a, 24, [0, 0, 1, 0.5]);
  say(`no storage: ${lines.find((l) => l.includes("progress is kept only until the game closes"))}; notice pixels ${noticePixels}`);
  if (!lines.some((l) => l.includes("progress is kept only until the game closes"))) fail("without storage the game did not say that progress is not kept");
  if (noticePixels < 2000) fail("without storage the start screen shows no notice");
  say(`no storage: ${await playOneRun()}`);
  await page("Page.removeScriptToEvaluateOnNewDocument", { identifier: noStorage.identifier });

  // 6. The promotion feed: its animated games show, and MORE asks the page to open its address.
  if (promoServer) {
    promo = spawn(promoServer, ["--port", "0"], { stdio: ["ignore", "pipe", "inherit"] });
    const promoBase = await new Promise((ok, no) => {
      let text = "";
      promo.stdout.on("data", (chunk) => {
        text += chunk;
        const m = /serving (http:\/\/\S+)/.exec(text);
        if (m) ok(m[1]);
      });
      promo.on("exit", (code) => no(new Error(`promo_server exited (${code})`)));
    });
    const answer = JSON.parse(readFileSync(join(dirname(promoServer), "..", "tools", "promo-server", "answer.json"), "utf8"));
    lines.length = 0;
    await page("Page.navigate", { url: (await newSite()) + "index.html?verbose&promo=" + encodeURIComponent(promoBase) });
    await waitFor("first frame with the feed", (l) => l.startsWith("quiverfall: first frame at"), 90);
    await sleep(1000);
    await tap(0.5, 0.667);  // PLAY: the main screen carries the promoted games
    for (let i = 0; i < 2; ++i)
      await waitFor(`promoted image ${i + 1}`, (l) => lines.filter((x) => x.includes("Gif下载完成")).length > i, 30);
    await sleep(1500);
    // Each picture cycles through four colours, a quarter second each. The tiles stand at the
    // left edge between the tip and the upgrade buttons, clear of MORE, RATE and the HUD.
    const palettes = [[0xe74c3c, 0x27ae60, 0x2980b9, 0xf1c40f], [0x8e44ad, 0x16a085, 0xd35400, 0x2c3e50]];
    const seen = [new Set(), new Set()];
    let promoShot = null;
    for (let i = 0; i < 16 && !(seen[0].size > 1 && seen[1].size > 1); ++i) {
      promoShot = await screenshot();
      palettes.forEach((colours, g) => colours.forEach((c, k) => {
        if (countColour(promoShot, c, 6, [0, 0.42, 0.3, 0.72]) > 300) seen[g].add(k);
      }));
      await sleep(110);
    }
    writeFileSync(shotPath.replace(/\.png$/, "-promo.png"), promoShot);
    say(`promoted games: colours seen ${[...seen[0]]} and ${[...seen[1]]}`);
    if (!(seen[0].size > 1 && seen[1].size > 1)) fail("the promoted games are not shown animated");
    // A tap may meet the screen mid-slide; a second and a third one are what a player would do.
    let opened = [], taps = 0;
    while (!opened.length && taps < 3) {
      await tap(MORE_AT[0], MORE_AT[1]);
      ++taps;
      for (let i = 0; i < 30 && !opened.length; ++i) {
        await sleep(100);
        opened = await evaluate("window.__opened");
      }
    }
    say(`MORE (${taps} tap${taps > 1 ? "s" : ""}) asked to open ${JSON.stringify(opened)}`);
    if (!opened.length || opened[0][0] !== answer.Moreurl) fail(`MORE did not ask to open ${answer.Moreurl}`);
    if (!/noopener/.test(opened[0][2]) || opened[0][1] !== "_blank") fail("MORE's link does not open in a new tab with noopener");
    // The pictures are kept in the browser: the next visit reads them from there.
    lines.length = 0;
    await page("Page.reload", {});
    await waitFor("first frame with the feed again", (l) => l.startsWith("quiverfall: first frame at"), 90);
    await sleep(1000);
    await tap(0.5, 0.667);
    for (const name of ["shield_rush.gif", "lantern_hop.gif"])
      say(await waitFor(`${name} from the cache`, (l) => l.includes("promo: 本地" + name), 30));
  } else {
    say("no promo_server given: the feed is not tried");
  }

  // 7. A map that has not come yet: the page says it is loading, the tap waits, and the map is
  // played once it comes (its download is held back here, then let through).
  await page("Network.setBlockedURLs", { urls: ["*/Map_1.json*"] });
  lines.length = 0;
  await page("Page.navigate", { url: (await newSite()) + "index.html?level=1" });
  await waitFor("first frame at map 1", (l) => l.startsWith("quiverfall: first frame at"), 90);
  await sleep(1000);
  await tap(0.5, 0.667);
  await waitFor("map 1 waited for", (l) => l.includes("level 1 is still downloading"), 30);
  await sleep(500);
  const waitText = await evaluate("document.getElementById('status').classList.contains('hidden') ? '' : document.getElementById('text').textContent");
  say(`map 1 not there yet: the page shows "${waitText}"`);
  if (!/Loading the map/.test(waitText)) fail("a map still on its way shows no wait");
  await page("Network.setBlockedURLs", { urls: [] });
  for (let i = 0; i < 600; ++i) {
    if (await evaluate("document.getElementById('status').classList.contains('hidden')")) break;
    await sleep(100);
  }
  if (!(await evaluate("document.getElementById('status').classList.contains('hidden')"))) fail("the wait for map 1 never ended");
  await sleep(1000);
  const x1 = PHONE.width / 2, y1 = PHONE.height * 0.6;
  await touch("touchStart", x1, y1);
  await sleep(3000);
  await touch("touchEnd", x1, y1);
  if (lines.some((l) => /cannot load level|no level could be loaded|in place of level/.test(l))) fail("a late map was reported missing");
  say("map 1 came and the run on it started");

  // 8. A slow phone: the CPU four times slower, a 9 Mbit/s network with 40 ms of latency, nothing
  // cached. The first frame still comes; its time is what a player waits.
  await page("Emulation.setDeviceMetricsOverride", { ...PHONE, deviceScaleFactor: 3, mobile: true });
  await page("Emulation.setCPUThrottlingRate", { rate: 4 });
  await page("Network.setCacheDisabled", { cacheDisabled: true });
  await page("Network.emulateNetworkConditions", { offline: false, latency: 40,
    downloadThroughput: 9e6 / 8, uploadThroughput: 9e6 / 8 });
  lines.length = 0;
  await page("Page.navigate", { url: (await newSite()) + "index.html" });
  const slow = await waitFor("first frame on a slow phone", (l) => l.startsWith("quiverfall: first frame at"), 300);
  say(`slow phone (CPU 4x slower, 9 Mbit/s, 40 ms): first frame ${startsAt(slow)} ms after the page began`);
  // A phone at ratio 3 is drawn at 2 at most, and the start screen, where nothing moves, at 30
  // frames a second at most.
  await sleep(2000);
  const canvasWidth = await evaluate("document.getElementById('canvas').width");
  say(`canvas at device ratio 3: ${canvasWidth} pixels across for ${PHONE.width} CSS pixels`);
  if (canvasWidth > PHONE.width * 2) fail("the canvas is drawn at more than 2 pixels per CSS pixel");
  const drawn0 = await evaluate("Module.qfFramesDrawn"), t0rest = Date.now();
  await sleep(3000);
  const restRate = ((await evaluate("Module.qfFramesDrawn")) - drawn0) / ((Date.now() - t0rest) / 1000);
  say(`start screen at rest: ${restRate.toFixed(1)} frames a second`);
  if (!(restRate > 0) || restRate > 32) fail("the start screen at rest is not drawn at 30 frames a second or fewer");
  await page("Emulation.setCPUThrottlingRate", { rate: 1 });
  await page("Network.emulateNetworkConditions", { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await page("Network.setCacheDisabled", { cacheDisabled: false });
  await page("Emulation.setDeviceMetricsOverride", { ...PHONE, mobile: true });
  say(lines.filter((l) => l.startsWith("window: drawing at")).join("; ") || "the render ratio stayed");

  // 9. Autoplay with the desktop's seed on a fresh record ends as the desktop's headless run did.
  const desktop = process.env.QF_DESKTOP_RUN_END;
  if (desktop) {
    // The autoplayer finds buttons right only on a 9:16 screen (the desktop's too: with
    // --screen 824x1830 it never leaves the start screen), so this part plays at 9:16.
    await page("Emulation.setDeviceMetricsOverride", { width: 405, height: 720, deviceScaleFactor: 2, mobile: true });
    lines.length = 0;
    await page("Page.navigate", { url: (await newSite()) + "index.html?autoplay&runs=1&seed=1" });
    const auto = await waitFor("autoplayed run-end line", (l) => l.includes('"event":"run_end"'), 240);
    const pick = (line) => {
      const r = JSON.parse(line.slice(line.indexOf("{")));
      return JSON.stringify({ map: r.map, result: r.result, multiplier: r.multiplier, pot: r.pot, reward: r.reward });
    };
    say(`autoplay: browser ${pick(auto)}, desktop ${pick(desktop)}`);
    if (pick(auto) !== pick(desktop)) fail("the autoplayed run ends differently in the browser and on the desktop");
  }

  // 6. Each recorded session of tests/replays/ replays (?replay=URL) to the run ends, frames and
  // final record it must produce, at 9:16 like the recordings.
  // A site of their own: the first one's service worker went offline with the page above, and
  // a recording it has not kept could not be fetched through it.
  const replaySite = await newSite();
  const replays = join(dirname(fileURLToPath(import.meta.url)), "..", "replays");
  mkdirSync(join(buildDir, "replays"), { recursive: true });
  await page("Emulation.setDeviceMetricsOverride", { width: 405, height: 720, deviceScaleFactor: 2, mobile: true });
  for (const name of readdirSync(replays).filter((f) => f.endsWith(".txt"))) {
    copyFileSync(join(replays, name), join(buildDir, "replays", name));
    const want = readFileSync(join(replays, name.replace(/\.txt$/, ".expected")), "utf8")
      .split("\n").filter((l) => l && !l.startsWith("#"));
    await page("Runtime.evaluate", { expression: "localStorage.clear()" });
    lines.length = 0;
    await page("Page.navigate", { url: `${replaySite}index.html?replay=replays/${name}` });
    await waitFor(`${name}'s final record`, (l) => l.includes('"event":"final_record"'), 600);
    const frames = lines.filter((l) => l.startsWith("replay: run ended at frame ")).map((l) => l.slice(27));
    const got = [];
    for (const l of lines) {
      if (l.includes('"event":"run_end"')) got.push(`frame ${frames[got.length]} ${l.slice(l.indexOf("{"))}`);
      if (l.includes('"event":"final_record"')) got.push(l.slice(l.indexOf("{")));
    }
    const at = want.findIndex((w, i) => w !== got[i]);
    if (at >= 0 || got.length !== want.length)
      fail(`${name}: the replay differs first at: expected ${want[at] ?? "(nothing)"}, replayed ${got[at] ?? got[want.length]}`);
    say(`replayed ${name}: ${want.length - 1} run end(s) and the final record as recorded`);
  }

  // 7. An error on the page is kept as a crash report in the site's storage, with the game's
  // last lines; the next start tells of it once.
  await page("Runtime.evaluate", { expression: "localStorage.clear()" });
  lines.length = 0;
  await page("Page.navigate", { url: base + "index.html" });
  await waitFor("record line", (l) => l.startsWith("quiverfall: record:"), 90);
  await page("Runtime.evaluate", { expression: "setTimeout(() => { throw new Error('a test fault'); })" });
  await sleep(500);
  const crash = await page("Runtime.evaluate", { expression: "localStorage.getItem('quiverfall.crash')", returnByValue: true });
  const report = JSON.parse(crash.result.value || "null");
  if (!report || !/a test fault/.test(report.what) || !report.log.some((l) => l.startsWith("quiverfall: record:")) ||
      report.context.recording !== "quiverfall.session")
    fail(`no crash report kept: ${crash.result.value}`);
  lines.length = 0;
  await page("Page.navigate", { url: base + "index.html" });
  await waitFor("crash notice", (l) => l.includes("the last session ended unexpectedly"), 90);
  lines.length = 0;
  await page("Page.navigate", { url: base + "index.html" });
  await waitFor("record line", (l) => l.startsWith("quiverfall: record:"), 90);
  if (lines.some((l) => l.includes("ended unexpectedly"))) fail("the crash was told of twice");
  say(`crash report kept (${report.what}, ${report.log.length} lines) and told of once`);
  say("passed");
  await cdp.send("Browser.close").catch(() => {});
} finally {
  // Chromium writes its profile as it exits: wait for it before removing the profile.
  if (browser && browser.exitCode === null && browser.signalCode === null) {
    const exited = new Promise((done) => browser.once("exit", done));
    browser.kill();
    await Promise.race([exited, new Promise((done) => setTimeout(done, 5000))]);
  }
  if (promo && promo.exitCode === null) promo.kill();
  for (const server of servers) {
    server.closeAllConnections();
    server.close();
  }
  try {
    rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch (e) {
    console.error(`web test: could not remove ${profile}: ${e.message}`);
  }
}
