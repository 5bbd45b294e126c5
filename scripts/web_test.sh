#!/usr/bin/env bash
# Builds the browser target and plays it in headless Chromium at a phone's size with touch
# events (tests/web/play_in_browser.mjs, then tests/web/screens_in_browser.mjs). The
# screenshot of the run goes to build-web/run.png.
# When the desktop program is built, its headless autoplay of the first map is the reference
# the browser's autoplay must match. The promotion feed comes from the desktop tree's
# promo_server (built here when missing).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web.sh --build-only
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
ninja -C build promo_server
if [ -x build/quiverfall ]; then
  data=$(mktemp -d)
  QF_DESKTOP_RUN_END=$(build/quiverfall --headless --autoplay --runs 1 --seed 1 --data-dir "$data" |
    grep '"event":"run_end"' | head -n 1)
  rm -rf "$data"
  export QF_DESKTOP_RUN_END
fi
node tests/web/play_in_browser.mjs build-web build-web/run.png \
  "$PWD/build/promo_server"
# The screens at a phone's size: a tap at SET's centre opens the settings, and a closed shop
# leaves nothing that takes the tap meant to start a run.
node tests/web/screens_in_browser.mjs build-web
