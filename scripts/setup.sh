#!/usr/bin/env bash
# Installs the Debian packages the build needs (only the missing ones). With --web, also what
# the browser build and its test need (Emscripten, stb, Chromium, Node.js); with --fuzz, the
# clang and libFuzzer that scripts/fuzz.sh builds with.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev libsdl2-image-dev
  nlohmann-json3-dev libglm-dev
  libsqlite3-dev libgtest-dev libbenchmark-dev
  libcurl4-openssl-dev libgif-dev libstb-dev
  libfontconfig1-dev fonts-dejavu-core
  xvfb xauth libgl1-mesa-dri libegl1 libgl-dev clang-format python3 dpkg-dev file lintian
)
web_packages=(
  emscripten node-acorn libstb-dev nlohmann-json3-dev libglm-dev fonts-dejavu-core
  chromium nodejs cmake ninja-build python3-fonttools
)
fuzz_packages=(clang-14 libclang-rt-14-dev)
if [ "${1:-}" = "--web" ]; then packages=("${web_packages[@]}"); fi
if [ "${1:-}" = "--fuzz" ]; then packages=("${fuzz_packages[@]}"); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  echo "setup: installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
