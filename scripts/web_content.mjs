// Splits content/ for the browser build: what the start screen and the first map need goes into
// the first download (Emscripten's data package); every other map, the music, the sounds of a
// run's end (podium tones, win, fail, the reward jingle, a squad's fall) and the skin pictures
// are plain files beside the page, fetched after the first frame. Usage:
//   node scripts/web_content.mjs CONTENT_DIR PACKAGE_DIR SITE_DIR
// writes PACKAGE_DIR/content/... (packaged, with PACKAGE_DIR/late_files.json, the list of the
// rest), SITE_DIR/content/... (the late files), SITE_DIR/late_files.json (for the service
// worker) and PACKAGE_DIR/font_text.txt (every character the content may show, for the font's
// subset).
import { cpSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, relative, sep } from "node:path";

// Paths relative to content/, with '/' separators. A map is any file named after its number in
// the map folders (one file per map, whatever its form); map 0 is played first and comes at once.
const LATE = [
  /^Quiverfall\/Prefabs\/map\/[^/]*?(\d+)\.[^/]+$/,
  /^levels\/[^/]*?(\d+)\.[^/]+$/,
  /^audio\/music\.[^/]+$/,
  // Heard only seconds into a run at the earliest; until one comes it plays as silence.
  /^audio\/(?:step\d+|rewardJingle|squadFall|win|fail|upgrade)\.wav$/,
  /^Quiverfall\/Image\/Arrow\/[^/]+$/,
];

export function isLate(path) {
  for (const rule of LATE) {
    const m = rule.exec(path);
    if (m) return m[1] === undefined || Number(m[1]) !== 0;
  }
  return false;
}

function walk(dir, out = []) {
  for (const entry of readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
    const full = join(dir, entry.name);
    if (entry.isDirectory()) walk(full, out);
    else if (entry.isFile()) out.push(full);
  }
  return out;
}

function main([content, packageDir, siteDir]) {
  if (!content || !packageDir || !siteDir) {
    console.error("usage: node scripts/web_content.mjs CONTENT_DIR PACKAGE_DIR SITE_DIR");
    process.exit(2);
  }
  rmSync(join(packageDir, "content"), { recursive: true, force: true });
  rmSync(join(siteDir, "content"), { recursive: true, force: true });
  const late = [];
  const shown = new Set();
  let first = 0, firstBytes = 0, lateBytes = 0;
  for (const file of walk(content)) {
    const path = relative(content, file).split(sep).join("/");
    const size = statSync(file).size;
    const to = isLate(path) ? join(siteDir, "content", path) : join(packageDir, "content", path);
    mkdirSync(dirname(to), { recursive: true });
    cpSync(file, to);
    if (isLate(path)) {
      late.push({ path: "/content/" + path, bytes: size });
      lateBytes += size;
    } else {
      ++first;
      firstBytes += size;
    }
    if (path.endsWith(".json"))
      for (const ch of readFileSync(file, "utf8")) if (ch.codePointAt(0) > 0x7e) shown.add(ch);
  }
  // Maps in order of play, then the rest: the loader fetches them in this order.
  const number = (p) => Number((/(\d+)\.[^/]+$/.exec(p) || [0, 1e9])[1]);
  late.sort((a, b) => number(a.path) - number(b.path) || a.path.localeCompare(b.path));
  const list = JSON.stringify(late);
  writeFileSync(join(packageDir, "late_files.json"), list);
  mkdirSync(siteDir, { recursive: true });
  writeFileSync(join(siteDir, "late_files.json"), list);
  let text = "";
  for (let c = 0x20; c <= 0x7e; ++c) text += String.fromCharCode(c);
  for (let c = 0xa0; c <= 0xff; ++c) text += String.fromCharCode(c);
  text += "–—‘’“”•…€×÷" + [...shown].join("");
  writeFileSync(join(packageDir, "font_text.txt"), text);
  console.log(`web content: ${first} files (${firstBytes} bytes) in the first download, ` +
              `${late.length} (${lateBytes} bytes) fetched later`);
}

if (process.argv[1] && process.argv[1].endsWith("web_content.mjs")) main(process.argv.slice(2));
