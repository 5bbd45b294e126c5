// The screens between runs in the browser build, in headless Chromium at a phone's size with
// real touch events: a tap at the centre of SET opens the settings panel (nothing hidden lies over
// it), and after the shop was opened, swiped to its second page and closed, a tap where a tile
// of its first page now lies starts a run and equips nothing (the closed shop leaves nothing
// that takes taps). The places are where the game's layout puts them on this page: 412x915 CSS
// pixels at a device pixel ratio of 2, the 1080-unit canvas across the width.
//
//   node tests/web/screens_in_browser.mjs BUILD_DIR
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { serve } from "../../scripts/serve_web.mjs";
import { Cdp, decodePng, startChromium } from "./browser.mjs";

const [buildDir = "build-web"] = process.argv.slice(2);
const PHONE = { width: 412, height: 915, deviceScaleFactor: 2 };
// Canvas units -> fractions of the page: the canvas is 1080 units wide, as tall as the page is.
const SCALE = (PHONE.width * PHONE.deviceScaleFactor) / 1080;
const AREA_Y = (PHONE.height * PHONE.deviceScaleFactor) / SCALE;
const fromTopRight = (dx, dy) => [(1080 - dx) / 1080, dy / AREA_Y];
const fromCentre = (x, y) => [(540 + x) / 1080, (AREA_Y / 2 - y) / AREA_Y];
const PLAY = fromCentre(0, -400);
const PLAY_FILL = fromCentre(-220, -400);  // the button's green, left of its word
const SET = fromTopRight(110, 280);
const SETTINGS_CLOSE = fromCentre(0, -330);  // red while the panel is in
const SHOP = fromTopRight(110, 460);
const SHOP_CLOSE = fromCentre(420, 840);
// The tiles' row: the shop's panel starts 10 units above the centre, the view 502 below that.
const TILES_Y = fromCentre(0, 10 - 502)[1];
// Tile 2 (page 1, right column, top row) once the parked shop shows page 2: at x 540 + 1134
// (parked at 1.05 widths) - 960 (one page) + 315 (its column).
const FIRST_PAGE_TILE = fromCentre(1134 - 960 + 315, 10 - 502 + 152.5);

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));
const t0 = Date.now();
const say = (line) => console.log(`screens test ${((Date.now() - t0) / 1000).toFixed(1)} s: ${line}`);
function fail(message) {
  console.error(`screens test: FAILED: ${message}`);
  throw new Error(message);
}

function pixel(png, fx, fy) {
  const { width, height, bpp, rows } = decodePng(png);
  const x = Math.min(width - 1, Math.round(fx * width)), y = Math.min(height - 1, Math.round(fy * height));
  const i = (y * width + x) * bpp;
  return [rows[i], rows[i + 1], rows[i + 2]];
}

// ---- the test -----------------------------------------------------------------------------

const server = await serve(buildDir, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const profile = mkdtempSync(join(tmpdir(), "quiverfall-chromium-"));
let browser;
try {
  const started = await startChromium(profile);
  browser = started.browser;
  const cdp = new Cdp(started.browser);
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
  await page("Runtime.enable");
  await page("Page.enable");
  await page("Emulation.setDeviceMetricsOverride", { ...PHONE, mobile: true });
  await page("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  const touch = (type, [fx, fy]) => page("Input.dispatchTouchEvent", {
    type, touchPoints: type === "touchEnd" ? [] : [{ x: fx * PHONE.width, y: fy * PHONE.height, id: 1, radiusX: 4, radiusY: 4, force: 1 }],
  });
  const tap = async (at) => {
    await touch("touchStart", at);
    await sleep(120);
    await touch("touchEnd", at);
  };
  const shot = async () => Buffer.from((await page("Page.captureScreenshot", { format: "png" })).data, "base64");
  const red = ([r, g, b]) => r > 150 && g < 110 && b < 110;
  const green = ([r, g, b]) => g > 140 && r < 120 && b < 150;
  const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 24);
  // Until the pixel at `at` passes `test` and then holds still (a panel done sliding): a loaded
  // machine draws a few frames a second, and a tap on a panel still on its way is not the tap
  // the test means. A hang guard of minutes, like waitFor's.
  const waitForPixel = async (what, at, test) => {
    const until = Date.now() + 180 * 1000;
    let last = null, png = null;
    while (Date.now() < until) {
      png = await shot();
      const colour = pixel(png, ...at);
      if (test(colour) && last && near(colour, last)) return colour;
      last = test(colour) ? colour : null;
      await sleep(300);
    }
    // What the page showed then, to see why.
    const picture = join(buildDir, "screens-failure.png");
    if (png) writeFileSync(picture, png);
    fail(`no ${what} within 180 s (the page as it was: ${picture})`);
  };

  await page("Page.navigate", { url: base + "index.html?verbose" });
  say(await waitFor("record line", (l) => l.startsWith("quiverfall: record:"), 90));
  // Each tap waits for the screen it is meant for to stand still: on a loaded machine the page
  // draws a frame or two a second, and a fixed pause ran out before the screen was there.
  await waitForPixel("PLAY button", PLAY_FILL, green);
  await tap(PLAY);
  await waitForPixel("start screen (PLAY gone)", PLAY_FILL, (c) => !green(c));

  // SET at its centre: the settings panel slides in, its close button where it belongs.
  if (red(pixel(await shot(), ...SETTINGS_CLOSE))) fail("red at the settings' close button before SET was tapped");
  await tap(SET);
  await waitForPixel("settings panel after a tap at SET's centre", SETTINGS_CLOSE, red);
  say("SET's centre opens the settings");
  await tap(SETTINGS_CLOSE);
  await waitForPixel("settings panel gone", SETTINGS_CLOSE, (c) => !red(c));

  // The shop, swiped to its second page and closed; then a tap where a first-page tile lies.
  const withoutShop = pixel(await shot(), ...SHOP_CLOSE);
  await tap(SHOP);
  await waitForPixel("shop in", SHOP_CLOSE, (c) => !near(c, withoutShop));
  await touch("touchStart", [0.8, TILES_Y]);
  for (const fx of [0.65, 0.5, 0.35, 0.2]) {
    await sleep(50);
    await touch("touchMove", [fx, TILES_Y]);
  }
  await sleep(50);
  await touch("touchEnd", [0.2, TILES_Y]);
  await waitFor("page turn", (l) => l.includes("shop: page 1"), 5);
  await waitForPixel("second page at rest", [0.5, TILES_Y], () => true);
  await tap(SHOP_CLOSE);
  // The game says when the panel is out: what shows where it was may move (the scene behind),
  // and may even be the close button's own colour.
  await waitFor("shop closed line (the close tap closed no shop)", (l) => l.includes("shop: closed"), 5);
  await tap(FIRST_PAGE_TILE);
  const end = await waitFor("run-end line (the tap started no run)", (l) => l.includes('"event":"run_end"'), 90);
  if (lines.some((l) => l.includes("equipped"))) fail("the tap equipped a skin of the closed shop");
  say(`the start area started a run: ${end}`);
  say("passed");
  await cdp.send("Browser.close").catch(() => {});
} finally {
  if (browser && browser.exitCode === null && browser.signalCode === null) {
    const exited = new Promise((done) => browser.once("exit", done));
    browser.kill();
    await Promise.race([exited, new Promise((done) => setTimeout(done, 5000))]);
  }
  server.close();
  try {
    rmSync(profile, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  } catch (e) {
    console.error(`screens test: could not remove ${profile}: ${e.message}`);
  }
}
