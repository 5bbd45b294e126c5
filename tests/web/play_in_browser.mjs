// Plays the browser build in headless Chromium at a phone's size with real touch events, over
// the DevTools protocol (no dependencies: node's WebSocket and zlib). It checks that the game
// loads, that a tap on PLAY and a tap on the track start a run, that a drag steers until the
// run ends (the same run-end line as the desktop, read from the console), that the record is
// still there after a reload, and writes a screenshot of the run mid-track. With
// QF_DESKTOP_RUN_END set to the desktop's headless autoplay line (seed 1), it also autoplays the
// same map in the browser and checks that the run ends the same way.
//
//   node --experimental-websocket tests/web/play_in_browser.mjs BUILD_DIR SCREENSHOT.png
import { spawn } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { inflateSync } from "node:zlib";
import { serve } from "../../scripts/serve_web.mjs";

const [buildDir = "build-web", shotPath = "build-web/run.png"] = process.argv.slice(2);
const PHONE = { width: 412, height: 915, deviceScaleFactor: 2 };
const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const t0 = Date.now();
const say = (line) => console.log(`web test ${((Date.now() - t0) / 1000).toFixed(1)} s: ${line}`);
function fail(message) {
  console.error(`web test: FAILED: ${message}`);
  throw new Error(message);
}

// ---- Chromium and the protocol ------------------------------------------------------------

function startChromium(profile) {
  const flags = [
    "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--disable-gpu-sandbox", "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-quic", "--disable-extensions", "--disable-default-apps",
    "--autoplay-policy=user-gesture-required", "--remote-debugging-port=0",
    `--user-data-dir=${profile}`, "about:blank",
  ];
  // Chromium refuses to start as root with its sandbox on; only then is it turned off.
  if (process.getuid?.() === 0) flags.unshift("--no-sandbox");
  const browser = spawn(process.env.CHROMIUM || "chromium", flags, { stdio: ["ignore", "ignore", "pipe"] });
  return new Promise((ok, no) => {
    let text = "";
    browser.stderr.on("data", (chunk) => {
      text += chunk;
      const m = /DevTools listening on (ws:\/\/\S+)/.exec(text);
      if (m) ok({ browser, url: m[1] });
    });
    browser.on("exit", (code) => no(new Error(`chromium exited (${code}): ${text.slice(-800)}`)));
  });
}

class Cdp {
  constructor(url) {
    this.ws = new WebSocket(url);
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
    this.ws.onmessage = (e) => {
      const msg = JSON.parse(e.data);
      if (msg.id && this.waiting.has(msg.id)) {
        const { ok, no } = this.waiting.get(msg.id);
        this.waiting.delete(msg.id);
        msg.error ? no(new Error(JSON.stringify(msg.error))) : ok(msg.result);
      } else if (msg.method) {
        for (const l of this.listeners) l(msg);
      }
    };
  }
  open() { return new Promise((ok, no) => { this.ws.onopen = ok; this.ws.onerror = no; }); }
  send(method, params = {}, sessionId) {
    const id = this.next++;
    this.ws.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((ok, no) => this.waiting.set(id, { ok, no }));
  }
}

// ---- a PNG's colours (for "is there a picture at all") ------------------------------------

function distinctColours(png) {
  let at = 8, width = 0, height = 0, colourType = 0;
  const data = [];
  while (at < png.length) {
    const size = png.readUInt32BE(at), type = png.toString("ascii", at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + size);
    if (type === "IHDR") { width = body.readUInt32BE(0); height = body.readUInt32BE(4); colourType = body[9]; }
    if (type === "IDAT") data.push(body);
    at += 12 + size;
  }
  const bpp = colourType === 6 ? 4 : 3;
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * bpp;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; ++x) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= bpp ? rows[y * stride + x - bpp] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? rows[(y - 1) * stride + x - bpp] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      rows[y * stride + x] = (v + pred) & 255;
    }
  }
  const seen = new Set();
  for (let i = 0; i < rows.length; i += bpp * 7) seen.add((rows[i] >> 3) << 10 | (rows[i + 1] >> 3) << 5 | rows[i + 2] >> 3);
  return seen.size;
}

// ---- the test -----------------------------------------------------------------------------

if (typeof WebSocket === "undefined") fail("this Node.js has no WebSocket: it needs 20.10 or later, with --experimental-websocket");
const server = await serve(buildDir, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const profile = mkdtempSync(join(tmpdir(), "quiverfall-chromium-"));
let browser;
try {
  const started = await startChromium(profile);
  browser = started.browser;
  const cdp = new Cdp(started.url);
  await cdp.open();
  const { targetId } = await cdp.send("Target.createTarget", { url: "about:blank" });
  const { sessionId } = await cdp.send("Target.attachToTarget", { targetId, flatten: true });
  const page = (method, params) => cdp.send(method, params, sessionId);

  const lines = [];
  cdp.listeners.push((msg) => {
    if (msg.sessionId !== sessionId) return;
    if (msg.method === "Runtime.consoleAPICalled")
      lines.push(msg.params.args.map((a) => a.value ?? a.description ?? "").join(" "));
    if (msg.method === "Runtime.exceptionThrown")
      lines.push("exception: " + JSON.stringify(msg.params.exceptionDetails).slice(0, 400));
  });
  const waitFor = async (what, test, seconds) => {
    const until = Date.now() + seconds * 1000;
    while (Date.now() < until) {
      const hit = lines.find(test);
      if (hit) return hit;
      if (lines.some((l) => /^exception:|cannot start|stopped:/.test(l))) break;
      await sleep(100);
    }
    fail(`no ${what} within ${seconds} s; the console said:\n  ${lines.slice(-30).join("\n  ")}`);
  };

  await page("Runtime.enable");
  await page("Page.enable");
  await page("Emulation.setDeviceMetricsOverride", { ...PHONE, mobile: true });
  await page("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });

  const touch = (type, x, y) => page("Input.dispatchTouchEvent", {
    type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
  });
  const tap = async (fx, fy) => {
    const x = fx * PHONE.width, y = fy * PHONE.height;
    await touch("touchStart", x, y);
    await sleep(120);
    await touch("touchEnd", x, y);
  };

  // 1. The game loads and reads the (empty) record.
  await page("Page.navigate", { url: base + "index.html" });
  const first = await waitFor("record line", (l) => l.startsWith("quiverfall: record:"), 90);
  say(`loaded: ${first}`);
  await waitFor("WebGL2 renderer", (l) => l.startsWith("render: GL"), 10).then((l) => say(l));
  await sleep(1500);

  // 2. A tap on PLAY opens the track; a touch on the track starts the run.
  // The canvas is taller than the game's 9:16 reference, so PLAY sits at 2/3 of the height.
  await tap(0.5, 0.667);
  await sleep(2500);
  const x0 = PHONE.width / 2, y0 = PHONE.height * 0.6;
  await touch("touchStart", x0, y0);

  // 3. Steer with the finger held down, side to side, until the run ends.
  let shot = null;
  const steerUntil = Date.now() + 240 * 1000;
  for (let step = 0; Date.now() < steerUntil; ++step) {
    // Ease to the left lane (the "+" gate of the first map's first pair) and hold it there,
    // with a small sway so that the finger keeps moving.
    const x = x0 - Math.min(step / 20, 1) * PHONE.width * 0.12 + Math.sin(step / 5) * 4;
    await touch("touchMove", x, y0);
    await sleep(60);
    if (step === 12) {
      shot = Buffer.from((await page("Page.captureScreenshot", { format: "png" })).data, "base64");
      writeFileSync(shotPath, shot);
      say(`screenshot mid-track: ${distinctColours(shot)} distinct colours`);
    }
    if (step % 100 === 0) say(`steering, step ${step}`);
    if (lines.some((l) => l.includes('"event":"run_end"'))) break;
  }
  await touch("touchEnd", x0, y0);
  const end = await waitFor("run-end line", (l) => l.includes('"event":"run_end"'), 1);
  say(`run ended: ${end}`);
  if (!shot) fail("the run ended before a screenshot was taken");
  if (distinctColours(shot) < 40) fail("the screenshot is nearly one colour: nothing was drawn");

  // 4. The record is kept: reload, and the game reads back what the run left.
  const saved = await page("Runtime.evaluate", {
    expression: "JSON.stringify(Object.fromEntries(Object.entries(localStorage)))", returnByValue: true });
  say(`localStorage after the run: ${saved.result.value.slice(0, 300)}`);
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
  const stored = JSON.parse(Object.values(JSON.parse(saved.result.value)).find((v) => v.includes("default_model_level")));
  if (kept.won !== stored.default_model_level || kept.coins !== stored.coin)
    fail(`after the reload the game reads ${after}, but the page had saved ${JSON.stringify(stored).slice(0, 200)}`);
  const result = JSON.parse(end.slice(end.indexOf("{")));
  if (result.result === "won" && kept.won !== before.won + 1) fail("a won run did not count after the reload");
  say(`record kept across the reload: levels won ${kept.won}, coins ${kept.coins}`);

  // 5. Autoplay with the desktop's seed on a fresh record ends as the desktop's headless run did.
  const desktop = process.env.QF_DESKTOP_RUN_END;
  if (desktop) {
    await page("Runtime.evaluate", { expression: "localStorage.clear()" });
    // The autoplayer finds buttons right only on a 9:16 screen (the desktop's too: with
    // --screen 824x1830 it never leaves the start screen), so this part plays at 9:16.
    await page("Emulation.setDeviceMetricsOverride", { width: 405, height: 720, deviceScaleFactor: 2, mobile: true });
    lines.length = 0;
    await page("Page.navigate", { url: base + "index.html?autoplay&runs=1&seed=1" });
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
  const replays = join(dirname(fileURLToPath(import.meta.url)), "..", "replays");
  mkdirSync(join(buildDir, "replays"), { recursive: true });
  await page("Emulation.setDeviceMetricsOverride", { width: 405, height: 720, deviceScaleFactor: 2, mobile: true });
  for (const name of readdirSync(replays).filter((f) => f.endsWith(".txt"))) {
    copyFileSync(join(replays, name), join(buildDir, "replays", name));
    const want = readFileSync(join(replays, name.replace(/\.txt$/, ".expected")), "utf8")
      .split("\n").filter((l) => l && !l.startsWith("#"));
    await page("Runtime.evaluate", { expression: "localStorage.clear()" });
    lines.length = 0;
    await page("Page.navigate", { url: `${base}index.html?replay=replays/${name}` });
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
  server.close();
  try {
    rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch (e) {
    console.error(`web test: could not remove ${profile}: ${e.message}`);
  }
}
