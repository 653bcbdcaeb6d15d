#!/usr/bin/env bash
# Self-play training data for the network: korvel-tool datagen in parallel,
# one process and one file per seed. A run is fixed by its seeds and the games
# each plays, so the same plan remakes the same bytes; a process can be
# stopped at any time and its file then holds the games it finished.
#
#   tool/nnue/make-data.sh <folder> <plan> [datagen options...]
#
# <plan> is either SEEDS x GAMES ("1001-1014x5000": seeds 1001 to 1014, 5000
# games each) or a comma-separated list SEED:GAMES ("1001:4100,1002:4087"),
# as a network's record gives it. The options go to every process, e.g.
#   --nodes 6000 --option "Modern Network=false"   (the hand-written evaluation)
#   --nodes 6000 --network eval/nets/default.knn   (a network)
set -euo pipefail
[ $# -ge 2 ] || { sed -n '2,14p' "$0" >&2; exit 2; }
out=$1
plan=$2
shift 2
tool=${KORVEL_TOOL:-"$(dirname "$0")/../../build/korvel-tool"}  # or a copy, so that rebuilding does not disturb a run
[ -x "$tool" ] || { echo "build korvel-tool first (see README)" >&2; exit 1; }
jobs=()
if [[ $plan =~ ^([0-9]+)-([0-9]+)x([0-9]+)$ ]]; then
    for seed in $(seq "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"); do jobs+=("$seed:${BASH_REMATCH[3]}"); done
else
    IFS=, read -r -a jobs <<<"$plan"
fi
mkdir -p "$out"
pids=()
for job in "${jobs[@]}"; do
    seed=${job%%:*}
    games=${job##*:}
    rm -f "$out/part-$seed.bin"
    "$tool" datagen "$games" --seed "$seed" --output "$out/part-$seed.bin" "$@" 2>"$out/part-$seed.log" &
    pids+=($!)
done
echo "started ${#pids[@]} processes (progress in $out/part-*.log)"
wait "${pids[@]}"
"$tool" datastats "$out"/part-*.bin | head -n 1
