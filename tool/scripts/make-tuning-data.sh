#!/usr/bin/env bash
# Makes the modern evaluation's tuning data: self-play games of the engine at
# a fixed depth from randomised openings, in parallel, every quiet position
# labelled with its game's result ("<FEN> | <result>", White's view). The set
# is too large for the repository; make it, then tune:
#
#   tool/scripts/make-tuning-data.sh 2000 6 6 /tmp/tuning 1   # games per process, processes, depth, folder, first seed
#   cat /tmp/tuning/part-*.txt > /tmp/tuning/all.txt
#   build/korvel-tool tune /tmp/tuning/all.txt --threads 6 --output eval/modern_weights.cpp
#
# Each process has its own seed, so the games differ and a rerun gives the
# same data. A process can be stopped at any time: its file then holds the
# games it finished.
set -euo pipefail
games=${1:-2000}
processes=${2:-6}
depth=${3:-6}
out=${4:-tuning-data}
first_seed=${5:-1}
tool=${KORVEL_TOOL:-"$(dirname "$0")/../../build/korvel-tool"}  # or a copy, so that rebuilding does not disturb a run
[ -x "$tool" ] || { echo "build korvel-tool first (see README)" >&2; exit 1; }
mkdir -p "$out"
pids=()
for i in $(seq "$first_seed" $((first_seed + processes - 1))); do
    "$tool" selfplay "$games" --depth "$depth" --seed "$i" >"$out/part-$i.txt" 2>"$out/part-$i.log" &
    pids+=($!)
done
echo "started ${#pids[@]} processes: ${pids[*]} (progress in $out/part-*.log)"
wait "${pids[@]}"
cat "$out"/part-*.txt | wc -l
