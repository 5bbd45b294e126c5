#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit and end-to-end tests (drawn
# frames under Xvfb), the level checks, the package and endurance checks, the tests again under
# AddressSanitizer and UBSan, the fuzz targets and the browser build in headless Chromium.
# Ends with a table of each stage's time, then ctest's summary lines; exits non-zero when any
# stage failed (the stages after a failed one do not run).
#
# Each tree is built once and only with what its stages use: the optimised tree (everything), one
# clang tree for the sanitizer pass and the fuzz targets, and the browser's. The browser build
# runs in the background at a lower priority while the tests run, which leave cores idle as they
# wait on the programs they start; its output is shown when it is joined.
set -uo pipefail
cd "$(dirname "$0")/.."
export SDL_AUDIODRIVER=dummy
jobs=$(nproc)
logs=build-logs
rm -rf "$logs"
mkdir -p "$logs"
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")

stage_names=() stage_seconds=() stage_cpu=() stage_results=()
failed=""
declare -A background_pids=()

record() {  # record NAME SECONDS CPU_SECONDS RESULT
  stage_names+=("$1") stage_seconds+=("$2") stage_cpu+=("$3") stage_results+=("$4")
  [[ $4 == ok* ]] || failed=${failed:-$1}
}

# Sets children_cpu_seconds: the CPU the shell's finished children have used so far (bash's
# `times`, second line; run in this shell, not in $(...), whose children are its own). A stage's
# share says what it costs on a quiet machine, whatever the load was.
children_cpu() {
  times >"$logs/.times"
  local -a t
  read -r -a t < <(tail -n 1 "$logs/.times")
  local sum=0 x
  for x in "${t[@]}"; do
    [[ $x =~ ^([0-9]+)m([0-9]+)\.([0-9]+)s$ ]] || continue
    sum=$((sum + 10#${BASH_REMATCH[1]} * 60 + 10#${BASH_REMATCH[2]}))
  done
  children_cpu_seconds=$sum
}

# stage NAME COMMAND...: runs COMMAND in the foreground and times it.
stage() {
  local name=$1
  shift
  [[ -n $failed ]] && { record "$name" 0 0 "not run"; return 0; }
  echo "==== $name"
  local start=$SECONDS cpu result=ok
  children_cpu
  cpu=$children_cpu_seconds
  "$@" || result=FAILED
  children_cpu
  record "$name" $((SECONDS - start)) $((children_cpu_seconds - cpu)) "$result"
}

# stage_background NAME COMMAND...: starts COMMAND niced, its output to $logs/NAME.log.
stage_background() {
  local name=$1
  shift
  [[ -n $failed ]] && { record "$name" 0 0 "not run"; return 0; }
  echo "==== $name (in the background, log in $logs/$name.log)"
  set -m  # its own process group, so that a failed run can stop all of it
  (
    start=$SECONDS
    nice -n 10 "$@" >"$logs/$name.log" 2>&1
    rc=$?
    children_cpu
    echo "$rc $((SECONDS - start)) $children_cpu_seconds" >"$logs/$name.status"
  ) &
  background_pids[$name]=$!
  set +m
}

# stage_join NAME: waits for a background stage, shows its log (all of it when it failed).
stage_join() {
  local name=$1
  [[ -n ${background_pids[$name]:-} ]] || return 0
  if [[ -n $failed ]]; then
    stop_background
    record "$name" 0 0 "not run"
    return 0
  fi
  wait "${background_pids[$name]}"
  unset "background_pids[$name]"
  local rc seconds cpu
  read -r rc seconds cpu <"$logs/$name.status"
  echo "==== $name (joined)"
  if ((rc == 0)); then
    grep -v '^\[[0-9]*/[0-9]*\] ' "$logs/$name.log" | tail -n 15
    record "$name" "$seconds" "$cpu" "ok (in the background)"
  else
    cat "$logs/$name.log"
    record "$name" "$seconds" "$cpu" FAILED
  fi
}

stop_background() {
  for name in "${!background_pids[@]}"; do
    kill -- "-${background_pids[$name]}" 2>/dev/null
    wait "${background_pids[$name]}" 2>/dev/null
    unset "background_pids[$name]"
  done
}
trap stop_background EXIT

# ctest, its output kept so that the summary lines can close the run.
run_ctest() {  # run_ctest TREE [ENV=VALUE...]
  local tree=$1
  shift
  env "$@" "${xvfb[@]}" ctest --test-dir "$tree" --output-on-failure -j "$jobs" --timeout 1500 |
    tee "$logs/ctest-$tree.txt"
}

# One clang tree for the sanitizer pass and the fuzz targets: the libraries are built once, with
# the sanitizers and the coverage counters libFuzzer reads, and both link them. The libraries at
# -O1 (asserts kept), so that the tests and the fuzzers run at a useful speed.
sanitizer_build() {
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DQF_SANITIZE=ON -DQF_FUZZ=ON -DQF_BENCH=OFF \
    -DQF_LINE_DEBUG_INFO=ON -DQF_TESTS_UNOPTIMISED=ON -DQF_WERROR=ON >/dev/null &&
    ninja -C build-asan platform_tests game_tests quiverfall fuzz_targets
}

level_check() {
  # The maps are what the level table says, and every map keeps the difficulty rules in the game.
  python3 tools/levelgen.py --check && build/quiverfall --validate-levels
}

# A stage is one line: stage NAME COMMAND..., or stage_background NAME COMMAND... joined later
# with stage_join NAME.
stage setup bash -c 'bash scripts/setup.sh && bash scripts/setup.sh --web && bash scripts/setup.sh --fuzz'
stage format bash scripts/format.sh --check
stage build env QF_WERROR=ON QF_LINE_DEBUG_INFO=ON QF_TESTS_UNOPTIMISED=ON bash scripts/build.sh
stage_background "browser build" bash scripts/web.sh --build-only
stage tests run_ctest build
stage "level check" level_check
stage "package check" bash scripts/package_check.sh build
# The short form of the endurance check (the full one: scripts/endurance.sh 1000, and 50 window).
stage endurance bash scripts/endurance.sh 60
stage "sanitizer build" sanitizer_build
# Every hang guard three times as long: the Debug sanitizer build plays several times slower.
# The kill tests stop the program at fewer moments there: each moment is a whole session under
# the sanitizers, and the optimised pass has already stopped it at all of them. The software GL
# draws on the calling thread (LP_NUM_THREADS=0): its worker threads, ending as a drawing test
# exits, once crashed the leak checker's stop-the-world tracer after the test had passed.
stage "sanitizer tests" run_ctest build-asan QF_TEST_TIME_SCALE=3 QF_KILL_ROUNDS=4 QF_KILL_COMMITS=5 \
  LP_NUM_THREADS=0 \
  ASAN_OPTIONS=detect_leaks=1 \
  LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0" UBSAN_OPTIONS=print_stacktrace=1
# The readers of outside input under libFuzzer, a bounded number of inputs each.
stage "fuzz runs" env QF_FUZZ_TREE=build-asan bash scripts/fuzz.sh
stage_join "browser build"
stage "browser test" bash scripts/web_test.sh
stop_background

echo
echo "==== stage times ($jobs cores, load average $(cut -d' ' -f1-3 /proc/loadavg))"
printf '  %-18s %7s %9s  %s\n' stage wall "CPU used" result
for i in "${!stage_names[@]}"; do
  printf '  %-18s %5d s %7d s  %s\n' "${stage_names[$i]}" "${stage_seconds[$i]}" "${stage_cpu[$i]}" \
    "${stage_results[$i]}"
done
children_cpu
printf '  %-18s %5d s %7d s  (the background stages included)\n' "whole run" "$SECONDS" \
  "$children_cpu_seconds"
[[ -n $failed ]] && echo "test: FAILED at stage: $failed"
# CI reads ctest's closing lines, so they come last.
for tree in build-asan build; do
  [[ -f $logs/ctest-$tree.txt ]] && grep -E '^[0-9]+% tests passed' "$logs/ctest-$tree.txt"
done
[[ -z $failed ]]
