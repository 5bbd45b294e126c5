#!/usr/bin/env bash
# The browser build: installs what it needs, builds into build-web/ and serves it on
# http://127.0.0.1:8080 (Ctrl-C stops). `--build-only` builds and stops there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --web
# Debian's Emscripten finds its JavaScript parser (acorn) only through NODE_PATH.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
if [ ! -f build-web/build.ninja ]; then
  emcmake cmake -S . -B build-web -G Ninja -DQF_WEB=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
ninja -C build-web
# What a browser downloads before the first frame, and what comes after it.
first=0
for f in index.html quiverfall.js quiverfall.wasm quiverfall.data; do
  echo "web: $f $(stat -c %s "build-web/$f") bytes, $(stat -c %s "build-web/$f.gz") gzip," \
    "$(stat -c %s "build-web/$f.br") brotli"
  first=$((first + $(stat -c %s "build-web/$f.gz")))
done
echo "web: first load $first bytes gzip"
late_raw=$(find build-web/content -type f ! -name '*.gz' ! -name '*.br' -printf '%s\n' | awk '{ s += $1 } END { print s }')
late_gz=$(find build-web/content -type f ! -name '*.gz' ! -name '*.br' -exec sh -c \
  'for f; do if [ -f "$f.gz" ]; then stat -c %s "$f.gz"; else stat -c %s "$f"; fi; done' _ {} + |
  awk '{ s += $1 } END { print s }')
echo "web: after the first frame, content/ $late_raw bytes, $late_gz gzip"
[ "${1:-}" = "--build-only" ] && exit 0
exec node scripts/serve_web.mjs build-web 8080
