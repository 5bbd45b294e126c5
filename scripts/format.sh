#!/usr/bin/env bash
# Formats every C++ file of the project with the house style (.clang-format); with --check it
# only reports the files that differ and fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' | while read -r f; do
  [ -f "$f" ] && echo "$f"; done)
if [ "${1:-}" = "--check" ]; then
  clang-format --dry-run --Werror "${files[@]}"
  echo "format: ${#files[@]} files follow the house style"
else
  clang-format -i "${files[@]}"
fi
