#!/usr/bin/env bash
# Builds the release program (optimised, link-time optimised) into build-release/ and packs it
# as a .deb with CPack; prints the package's path. Install it with
#   sudo apt install ./build-release/quiverfall_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQF_BENCH=OFF >/dev/null
ninja -C build-release quiverfall
(cd build-release && cpack -G DEB >/dev/null)
ls -1 "$PWD"/build-release/quiverfall_*.deb
