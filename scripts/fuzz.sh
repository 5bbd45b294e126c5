#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 (build-fuzz) and runs each for RUNS inputs (default
# 100000) from its seed corpus in tests/fuzz/corpus/<target>, under AddressSanitizer and UBSan,
# as many targets at a time as there are cores. `--build-only` builds and stops there.
# QF_FUZZ_TREE names another clang tree configured with -DQF_FUZZ=ON to take the targets from
# (CI's sanitizer tree builds them with its tests).
# Fails when a target crashes; the input that crashed it is added to that target's seeds, so
# once committed it is tried on every run after.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --fuzz
build_only=false
if [[ ${1:-} == --build-only ]]; then
  build_only=true
  shift
fi
runs=${1:-100000}
# A guard only: a target that slows down badly still ends, and its log says how far it got.
max_seconds=${QF_FUZZ_MAX_SECONDS:-60}
targets=(record template map model script settings promo gif)

tree=${QF_FUZZ_TREE:-build-fuzz}

# One configure, only the targets and the libraries they link, line tables for the traces.
start=$(date +%s)
if [[ ! -f $tree/build.ninja ]]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQF_FUZZ=ON -DQF_BENCH=OFF -DQF_LINE_DEBUG_INFO=ON >/dev/null
fi
ninja -C "$tree" fuzz_targets
echo "fuzz: build took $(( $(date +%s) - start )) s"
$build_only && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1

fuzz_one() {  # fuzz_one TARGET: its log and exit code go to $work/TARGET/
  local t=$1 seeds=tests/fuzz/corpus/$1
  # New inputs the fuzzer keeps go to a scratch folder, so the committed seeds stay small.
  mkdir -p "$work/$t/corpus" "$work/$t/crash"
  local t0=$SECONDS rc=0
  "$tree/fuzz_$t" -runs="$runs" -max_total_time="$max_seconds" -artifact_prefix="$work/$t/crash/" \
    "$work/$t/corpus" "$seeds" >"$work/$t/log" 2>&1 || rc=$?
  echo "$rc $((SECONDS - t0))" >"$work/$t/status"
}

running=0
for t in "${targets[@]}"; do
  if ((running >= $(nproc))); then
    wait -n || true
    running=$((running - 1))
  fi
  fuzz_one "$t" &
  running=$((running + 1))
done
wait

failed=()
for t in "${targets[@]}"; do
  seeds=tests/fuzz/corpus/$t
  read -r rc seconds <"$work/$t/status"
  if ((rc == 0)); then
    echo "fuzz: $t: $(grep -m1 '^Done' "$work/$t/log") ($seconds s, \
$(ls "$seeds" | wc -l) seeds, $(ls "$work/$t/corpus" | wc -l) new inputs kept)"
  else
    tail -n 40 "$work/$t/log"
    for crash in "$work/$t/crash/"*; do
      [ -e "$crash" ] || continue
      cp "$crash" "$seeds/$(basename "$crash")"
      echo "fuzz: $t: crash input saved as $seeds/$(basename "$crash")"
    done
    failed+=("$t")
  fi
done
if ((${#failed[@]})); then
  echo "fuzz: FAILED: ${failed[*]}"
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets passed $runs inputs each"
