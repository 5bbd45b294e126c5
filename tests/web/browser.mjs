// What the browser tests share: headless Chromium with its DevTools protocol, and the pixels of
// the PNG screenshots it takes.
import { spawn } from "node:child_process";
import { inflateSync } from "node:zlib";

export function startChromium(profile) {
  const flags = [
    "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--disable-gpu-sandbox", "--no-first-run", "--no-default-browser-check",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--disable-quic", "--disable-extensions", "--disable-default-apps",
    // The protocol over two pipes (Chromium reads fd 3, writes fd 4): no WebSocket client is
    // needed, so Debian's Node.js 18 runs these tests as well as a newer one.
    "--autoplay-policy=user-gesture-required", "--remote-debugging-pipe",
    `--user-data-dir=${profile}`, "about:blank",
  ];
  // Chromium refuses to start as root with its sandbox on; only then is it turned off.
  if (process.getuid?.() === 0) flags.unshift("--no-sandbox");
  const browser = spawn(process.env.CHROMIUM || "chromium", flags,
    { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
  return new Promise((ok, no) => {
    let text = "";
    browser.stderr.on("data", (chunk) => { text = (text + chunk).slice(-4000); });
    browser.on("spawn", () => ok({ browser }));
    browser.on("error", (e) => no(new Error(`chromium did not start: ${e.message}`)));
    browser.on("exit", (code) => no(new Error(`chromium exited (${code}): ${text.slice(-800)}`)));
  });
}

export class Cdp {
  constructor(browser) {
    this.input = browser.stdio[3];
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
    // Messages end with a NUL byte; a chunk may hold several, or a part of one.
    let pending = "";
    const output = browser.stdio[4];
    output.setEncoding("utf8");
    output.on("data", (chunk) => {
      pending += chunk;
      for (let end = pending.indexOf("\0"); end >= 0; end = pending.indexOf("\0")) {
        const text = pending.slice(0, end);
        pending = pending.slice(end + 1);
        this.receive(JSON.parse(text));
      }
    });
  }
  receive(msg) {
    if (msg.id && this.waiting.has(msg.id)) {
      const { ok, no } = this.waiting.get(msg.id);
      this.waiting.delete(msg.id);
      msg.error ? no(new Error(JSON.stringify(msg.error))) : ok(msg.result);
    } else if (msg.method) {
      for (const l of this.listeners) l(msg);
    }
  }
  open() { return Promise.resolve(); }
  send(method, params = {}, sessionId) {
    const id = this.next++;
    this.input.write(JSON.stringify({ id, method, params, sessionId }) + "\0");
    return new Promise((ok, no) => this.waiting.set(id, { ok, no }));
  }
}

// ---- a PNG's pixels ------------------------------------------------------------------------

export function decodePng(png) {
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
  return { width, height, bpp, rows };
}
