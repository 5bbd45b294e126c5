#!/usr/bin/env bash
# Builds the browser target and plays it in headless Chromium at a phone's size with touch
# events (tests/web/play_in_browser.mjs). The screenshot of the run goes to build-web/run.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web.sh --build-only
node --experimental-websocket tests/web/play_in_browser.mjs build-web build-web/run.png
