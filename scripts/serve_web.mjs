// A static file server for the browser build on 127.0.0.1 (no dependencies). Usage:
//   node scripts/serve_web.mjs [DIR] [PORT]      (default build-web, 8080; PORT 0 picks one)
// Prints "serving http://127.0.0.1:PORT/" once it listens. It does what any host of the game
// should: sends FILE.br or FILE.gz (written by the build) with their Content-Encoding to a
// browser that accepts them, .wasm as application/wasm, and an ETag so that an unchanged file
// is answered with 304 (the service worker asks again for every file it keeps).
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript", ".mjs": "text/javascript",
  ".wasm": "application/wasm", ".data": "application/octet-stream", ".png": "image/png",
  ".json": "application/json", ".webmanifest": "application/manifest+json", ".wav": "audio/wav",
};

/// The copy to send: brotli first, then gzip, each only when the browser takes it and it exists.
async function pickCopy(file, accepted) {
  for (const [token, suffix] of [["br", ".br"], ["gzip", ".gz"]]) {
    if (!accepted.split(",").some((a) => a.trim().split(";")[0] === token)) continue;
    try {
      if ((await stat(file + suffix)).isFile()) return { path: file + suffix, encoding: token };
    } catch {}
  }
  return { path: file, encoding: null };
}

export function serve(dir, port = 0, host = "127.0.0.1") {
  const root = resolve(dir);
  const server = createServer(async (req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith("/")) path += "index.html";
    const file = normalize(join(root, path));
    // Nothing outside the folder, whatever the path says.
    if (file !== root && !file.startsWith(root + sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      const info = await stat(file);
      if (!info.isFile()) throw new Error("not a file");
      const copy = await pickCopy(file, String(req.headers["accept-encoding"] || ""));
      const etag = `"${info.size.toString(36)}-${Math.floor(info.mtimeMs).toString(36)}${copy.encoding ? "-" + copy.encoding : ""}"`;
      const headers = { "Content-Type": TYPES[extname(file)] || "application/octet-stream",
                        "Cache-Control": "no-cache", "ETag": etag, "Vary": "Accept-Encoding" };
      if (req.headers["if-none-match"] === etag) {
        res.writeHead(304, headers).end();
        return;
      }
      const body = await readFile(copy.path);
      if (copy.encoding) headers["Content-Encoding"] = copy.encoding;
      headers["Content-Length"] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === "HEAD" ? undefined : body);
    } catch {
      res.writeHead(404).end("not found");
    }
  });
  return new Promise((ok) => server.listen(port, host, () => ok(server)));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const server = await serve(process.argv[2] || "build-web", Number(process.argv[3] ?? 8080));
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
}
