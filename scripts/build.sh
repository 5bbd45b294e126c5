#!/usr/bin/env bash
# Configures and builds into build/ (used by play.sh and test.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_WERROR="${QF_WERROR:-OFF}" >/dev/null
ninja -C build
