#!/usr/bin/env bash
# Endurance check: autoplays RUNS runs in one process and compares what the process holds after
# run 10 with what it holds after the last. Meshes, textures and open files must not grow at
# all; resident memory and heap may settle but not grow by a steady amount per run.
#   bash scripts/endurance.sh            # the short form CI runs: 30 runs headless
#   bash scripts/endurance.sh 300        # the full headless form
#   bash scripts/endurance.sh 50 window  # in a window (under xvfb-run when there is no display)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}
mode=${2:-headless}
# A level used to leave ~200 kB of heap behind; what stays is far below the limit.
per_run_limit_kb=${QF_ENDURANCE_KB_PER_RUN:-64}
binary=build/quiverfall
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

args=(--autoplay --runs "$runs" --endurance --data-dir "$data/data")
if [[ $mode == window ]]; then
  if [[ -z ${DISPLAY:-} ]]; then
    runner=(xvfb-run -a -s "-screen 0 1280x1024x24")
  else
    runner=()
  fi
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "${runner[@]}" "$binary" "${args[@]}" \
    >"$data/out.txt" 2>"$data/err.txt"
else
  SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$binary" --headless "${args[@]}" \
    >"$data/out.txt" 2>"$data/err.txt"
fi
grep '^endurance: ' "$data/err.txt" | sed 's/^endurance: //' | tee "$data/samples.txt"

field() {  # field RUN NAME
  grep "\"run\":$1," "$data/samples.txt" | sed -E "s/.*\"$2\":([0-9]+).*/\1/"
}
first=10
if ((runs <= first)); then
  echo "endurance: needs more than $first runs" >&2
  exit 2
fi
status=0
for name in meshes textures open_files; do
  a=$(field $first $name) b=$(field "$runs" $name)
  if [[ -z $a || -z $b ]]; then
    echo "endurance: no $name figure after run $first or $runs" >&2
    exit 1
  fi
  if ((b > a)); then
    echo "endurance: $name grew from $a after run $first to $b after run $runs" >&2
    status=1
  fi
done
for name in resident_kb heap_kb; do
  a=$(field $first $name) b=$(field "$runs" $name)
  per_run=$(((b - a) / (runs - first)))
  echo "endurance: $name $a after run $first, $b after run $runs ($per_run kB per run)"
  if ((per_run > per_run_limit_kb)); then
    echo "endurance: $name grows by $per_run kB a run (limit $per_run_limit_kb)" >&2
    status=1
  fi
done
exit $status
