// Draws the home-screen icons of the browser build (web/icon-192.png, web/icon-512.png): two
// arrows flying up-right on the page's night blue. Run once when the look changes.
import { writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";

function crc32(buf) {
  let c, crc = 0xffffffff;
  for (const b of buf) {
    c = (crc ^ b) & 0xff;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    crc = (crc >>> 8) ^ c;
  }
  return (crc ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, "ascii");
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}
// Distance from p to the segment a-b, in units of the icon's size.
function segment(px, py, ax, ay, bx, by) {
  const dx = bx - ax, dy = by - ay;
  const t = Math.max(0, Math.min(1, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)));
  return Math.hypot(px - (ax + t * dx), py - (ay + t * dy));
}
function arrow(u, v, ox, oy) {
  // Shaft from bottom-left to top-right, a head at the tip, two fletchings at the tail.
  const tipX = 0.62 + ox, tipY = 0.3 + oy, tailX = 0.25 + ox, tailY = 0.67 + oy;
  let d = segment(u, v, tailX, tailY, tipX, tipY) - 0.025;
  d = Math.min(d, segment(u, v, tipX + 0.04, tipY - 0.04, tipX - 0.1, tipY - 0.02) - 0.03);
  d = Math.min(d, segment(u, v, tipX + 0.04, tipY - 0.04, tipX + 0.02, tipY + 0.1) - 0.03);
  d = Math.min(d, segment(u, v, tailX, tailY, tailX - 0.08, tailY - 0.02) - 0.02);
  d = Math.min(d, segment(u, v, tailX, tailY, tailX + 0.02, tailY + 0.08) - 0.02);
  return d;
}
function icon(size) {
  const raw = Buffer.alloc(size * (size * 3 + 1));
  for (let y = 0; y < size; ++y) {
    raw[y * (size * 3 + 1)] = 0;
    for (let x = 0; x < size; ++x) {
      const u = (x + 0.5) / size, v = (y + 0.5) / size;
      let c = [29, 42, 74];
      const aa = 1.5 / size;
      const a1 = Math.max(0, Math.min(1, 0.5 - arrow(u, v, 0.08, 0.06) / aa));
      const a2 = Math.max(0, Math.min(1, 0.5 - arrow(u, v, -0.06, -0.08) / aa));
      c = c.map((k, i) => k + ([79, 195, 247][i] - k) * a2);
      c = c.map((k, i) => k + ([255, 210, 60][i] - k) * a1);
      const at = y * (size * 3 + 1) + 1 + x * 3;
      raw[at] = c[0]; raw[at + 1] = c[1]; raw[at + 2] = c[2];
    }
  }
  const head = Buffer.alloc(13);
  head.writeUInt32BE(size, 0);
  head.writeUInt32BE(size, 4);
  head[8] = 8; head[9] = 2;
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", head),
                        chunk("IDAT", deflateSync(raw, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}
for (const size of [192, 512]) writeFileSync(new URL(`../web/icon-${size}.png`, import.meta.url), icon(size));
