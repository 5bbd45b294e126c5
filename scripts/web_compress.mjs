// Writes a gzip and a brotli copy beside each file of the browser build worth compressing
// (FILE.gz, FILE.br), so that a server sends the small copy to a browser that accepts it
// (scripts/serve_web.mjs does; see the README for other hosts). Usage:
//   node scripts/web_compress.mjs DIR
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import { extname, join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

const WORTH = new Set([".html", ".js", ".wasm", ".data", ".json", ".webmanifest", ".wav"]);
const MIN_BYTES = 1024;

// The site is the folder's own files and its content/ (the rest of a build folder is the build's).
function walk(dir, out = [], top = true) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const full = join(dir, entry.name);
    if (entry.isDirectory()) {
      if (!top || entry.name === "content") walk(full, out, false);
    } else if (entry.isFile() && WORTH.has(extname(entry.name)) && statSync(full).size >= MIN_BYTES &&
               entry.name !== "compile_commands.json") {
      out.push(full);
    }
  }
  return out;
}

const dir = process.argv[2];
if (!dir) {
  console.error("usage: node scripts/web_compress.mjs DIR");
  process.exit(2);
}
for (const file of walk(dir)) {
  const body = readFileSync(file);
  const gz = file + ".gz", br = file + ".br";
  // Unchanged files keep their copies: a rebuild compresses only what it changed.
  const fresh = (copy) => {
    try { return statSync(copy).mtimeMs >= statSync(file).mtimeMs; } catch { return false; }
  };
  if (!fresh(gz)) writeFileSync(gz, gzipSync(body, { level: 9 }));
  if (!fresh(br))
    writeFileSync(br, brotliCompressSync(body, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: body.length },
    }));
}
