#!/usr/bin/env bash
# Configures and builds into build/ (used by play.sh and test.sh). QF_WERROR=ON makes warnings
# errors; QF_LINE_DEBUG_INFO=ON keeps only line tables as debug info and QF_TESTS_UNOPTIMISED=ON
# compiles the tests' own code at -O0 (a faster build, what CI uses). A compiler launcher (CMAKE_CXX_COMPILER_LAUNCHER=ccache) is used only when present.
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ -n ${CMAKE_CXX_COMPILER_LAUNCHER:-} ]] && ! command -v "$CMAKE_CXX_COMPILER_LAUNCHER" >/dev/null; then
  echo "build: $CMAKE_CXX_COMPILER_LAUNCHER is not installed, building without it"
  unset CMAKE_CXX_COMPILER_LAUNCHER
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQF_WERROR="${QF_WERROR:-OFF}" \
  ${QF_LINE_DEBUG_INFO:+-DQF_LINE_DEBUG_INFO="$QF_LINE_DEBUG_INFO"} \
  ${QF_TESTS_UNOPTIMISED:+-DQF_TESTS_UNOPTIMISED="$QF_TESTS_UNOPTIMISED"} >/dev/null
ninja -C build
