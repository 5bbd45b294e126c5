#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and end-to-end tests (drawn
# frames under Xvfb), then the unit tests again under AddressSanitizer and UBSan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export SDL_AUDIODRIVER=dummy
bash scripts/format.sh --check
jobs=$(nproc)

start=$(date +%s)
QF_WERROR=ON bash scripts/build.sh
echo "test: build took $(( $(date +%s) - start )) s"

start=$(date +%s)
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build --output-on-failure -j "$jobs"
echo "test: tests took $(( $(date +%s) - start )) s"

# The maps are what the level table says, and every map keeps the difficulty rules in the game.
start=$(date +%s)
python3 tools/levelgen.py --check
build/quiverfall --validate-levels
echo "test: level check and validator took $(( $(date +%s) - start )) s"

start=$(date +%s)
bash scripts/package_check.sh build
echo "test: package check took $(( $(date +%s) - start )) s"
# The short form of the endurance check (the full one: scripts/endurance.sh 300, and 50 window).
start=$(date +%s)
bash scripts/endurance.sh 30
echo "test: endurance check took $(( $(date +%s) - start )) s"

start=$(date +%s)
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQF_SANITIZE=ON -DQF_BENCH=OFF -DQF_WERROR=ON >/dev/null
ninja -C build-asan platform_tests game_tests quiverfall
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1 \
  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --test-dir build-asan --output-on-failure -j "$jobs"
echo "test: sanitizer build and tests took $(( $(date +%s) - start )) s"

# The readers of outside input under libFuzzer (clang 14), a bounded number of inputs each.
start=$(date +%s)
bash scripts/fuzz.sh
echo "test: fuzz build and runs took $(( $(date +%s) - start )) s"

start=$(date +%s)
bash scripts/web_test.sh
echo "test: browser build and test took $(( $(date +%s) - start )) s"
