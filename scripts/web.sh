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
for f in quiverfall.js quiverfall.wasm quiverfall.data; do
  echo "web: $f $(stat -c %s "build-web/$f") bytes, $(gzip -9c "build-web/$f" | wc -c) gzipped"
done
[ "${1:-}" = "--build-only" ] && exit 0
exec node scripts/serve_web.mjs build-web 8080
