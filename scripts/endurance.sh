#!/usr/bin/env bash
# Endurance check: autoplays RUNS runs in one process and compares what the process holds after
# run 30 (by then the maps have gone through every theme, and so every piece of music) with what
# it holds after the last. Meshes, textures and open files must not grow at
# all; resident memory and heap may settle but not grow by a steady amount per run. From 200
# runs on, the comparison starts at run 100 (200 from 1000 runs on), once every map has been
# met, and the heap may grow by less than 1 kB a run. The game's own files in the data folder
# must stay small too.
#   bash scripts/endurance.sh            # the short form CI runs: 60 runs headless
#   bash scripts/endurance.sh 1000       # the full headless form (about ten minutes)
#   bash scripts/endurance.sh 50 window  # in a window (under xvfb-run when there is no display)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-60}
mode=${2:-headless}
# A level used to leave ~200 kB of heap behind; what stays is far below the limit. The first
# sight of each map keeps what is cached for it, so a short session is judged more loosely.
if ((runs >= 200)); then
  first=$((runs >= 1000 ? 200 : 100))
  per_run_limit_kb=${QF_ENDURANCE_KB_PER_RUN:-1}
else
  first=30
  per_run_limit_kb=${QF_ENDURANCE_KB_PER_RUN:-64}
fi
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
  per_run_bytes=$(((b - a) * 1024 / (runs - first)))
  echo "endurance: $name $a after run $first, $b after run $runs ($per_run_bytes bytes per run)"
  limit_kb=$per_run_limit_kb
  # Resident pages come and go in whole pages of the allocator's arenas: judged as before.
  [[ $name == resident_kb ]] && limit_kb=${QF_ENDURANCE_RESIDENT_KB_PER_RUN:-64}
  if ((per_run_bytes >= limit_kb * 1024)); then
    echo "endurance: $name grows by $per_run_bytes bytes a run (limit $limit_kb kB)" >&2
    status=1
  fi
done
# The game's own files in the data folder (the store, its backup, the analytics log and its old
# file) stay small however many runs are played; files other parts keep there are theirs.
own_kb=$(du -sck "$data/data"/prefs.sqlite* "$data/data"/analytics.jsonl* 2>/dev/null | tail -1 | cut -f1)
echo "endurance: the store and the logs take $own_kb kB after $runs runs"
if ((own_kb >= 256 + 2048)); then
  echo "endurance: the data folder's own files take $own_kb kB" >&2
  status=1
fi
store_kb=$(du -sck "$data/data"/prefs.sqlite* | tail -1 | cut -f1)
if ((store_kb >= 256)); then
  echo "endurance: the store takes $store_kb kB after $runs runs (limit 256)" >&2
  status=1
fi
exit $status
