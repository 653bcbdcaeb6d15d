#!/usr/bin/env bash
# Profile-guided build (g++ only), opt-in: an instrumented build of the engine
# and korvel-tool runs the bench and a perft, then the same directory is built
# again with that profile.
#
#   tool/scripts/pgo-build.sh [build-dir]        (default: build-pgo)
set -euo pipefail
cd "$(dirname "$0")/../.."
dir=${1:-build-pgo}

rm -rf "$dir/pgo-profile"
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DKORVEL_TESTS=OFF -DKORVEL_PGO=generate >/dev/null
cmake --build "$dir" --clean-first --parallel --target korvel korvel-tool
"$dir/korvel-tool" bench >/dev/null
"$dir/korvel-tool" perft startpos 5 >/dev/null

cmake -S . -B "$dir" -DKORVEL_PGO=use >/dev/null
cmake --build "$dir" --clean-first --parallel --target korvel korvel-tool
"$dir/korvel-tool" bench | tail -3
