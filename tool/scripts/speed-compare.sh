#!/usr/bin/env bash
# Speed yardstick: Korvel's bench nodes per second and perft times beside
# stockfish's on the same positions, single thread, in one run.
#
#   tool/scripts/speed-compare.sh [build-dir]        (default: build)
#   cmake --build build --target speed       (the same through CMake)
#
# Environment: STOCKFISH (default /usr/games/stockfish), MOVETIME (stockfish's
# fixed time per bench position in ms, default 500), BENCH_DEPTH (default: the
# bench's own depth).
set -euo pipefail

build=${1:-build}
tool=$build/korvel-tool
stockfish=${STOCKFISH:-/usr/games/stockfish}
movetime=${MOVETIME:-500}
kiwipete="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
startpos_d6=119060324
kiwipete_d5=193690690

if [[ ! -x $tool ]]; then
  echo "speed-compare: $tool not found; build it first (cmake --build $build)" >&2
  exit 2
fi

now_ns() { date +%s%N; }
ms_between() { echo $(( ($2 - $1) / 1000000 )); }

# --- Korvel -----------------------------------------------------------------
bench_out=$("$tool" bench ${BENCH_DEPTH:-})
k_nodes=$(sed -n 's/^Nodes searched  : //p' <<<"$bench_out")
k_nps=$(sed -n 's/^Nodes\/second    : //p' <<<"$bench_out")
# The bench prints each position's FEN at the end of its line.
mapfile -t fens < <(sed -n 's/^Position *[0-9]*: nodes *[0-9]* bestmove *[^ ]* *//p' <<<"$bench_out")

korvel_perft_ms() {  # position depth expected
  local t0 t1 out
  t0=$(now_ns)
  out=$("$tool" perft "$1" "$2")
  t1=$(now_ns)
  if ! grep -qx "Nodes searched: $3" <<<"$out"; then
    echo "speed-compare: korvel-tool perft $1 $2 did not give $3" >&2
    exit 1
  fi
  ms_between "$t0" "$t1"
}
k_perft_start=$(korvel_perft_ms startpos 6 $startpos_d6)
k_perft_kiwi=$(korvel_perft_ms "$kiwipete" 5 $kiwipete_d5)

# --- stockfish ----------------------------------------------------------------
have_stockfish=1
if [[ ! -x $stockfish ]]; then
  have_stockfish=0
fi

if (( have_stockfish )); then
  coproc SF { "$stockfish"; }
  sf_in=${SF[1]}
  sf_out=${SF[0]}
  send() { printf '%s\n' "$1" >&"$sf_in"; }
  wait_for() {  # prints the line that starts with $1
    local line
    while IFS= read -r line <&"$sf_out"; do
      if [[ $line == "$1"* ]]; then
        printf '%s\n' "$line"
        return 0
      fi
      last_line=$line
    done
    echo "speed-compare: stockfish ended early" >&2
    exit 1
  }
  send uci; wait_for uciok >/dev/null
  send "setoption name Threads value 1"
  send "setoption name Hash value 16"
  send isready; wait_for readyok >/dev/null

  sf_perft_ms() {  # position-command depth expected
    local t0 t1 line
    send "$1"; send isready; wait_for readyok >/dev/null
    t0=$(now_ns)
    send "go perft $2"
    line=$(wait_for "Nodes searched")
    t1=$(now_ns)
    if [[ $line != "Nodes searched: $3" ]]; then
      echo "speed-compare: stockfish perft gave '$line', expected $3" >&2
      exit 1
    fi
    ms_between "$t0" "$t1"
  }
  s_perft_start=$(sf_perft_ms "position startpos" 6 $startpos_d6)
  s_perft_kiwi=$(sf_perft_ms "position fen $kiwipete" 5 $kiwipete_d5)

  # Fixed-time searches of the bench positions; nodes and time come from the
  # last info line of each search that reports them.
  s_nodes=0
  s_ms=0
  for fen in "${fens[@]}"; do
    send ucinewgame
    send "position fen $fen"
    send isready; wait_for readyok >/dev/null
    send "go movetime $movetime"
    last_info=""
    while IFS= read -r line <&"$sf_out"; do
      [[ $line == bestmove* ]] && break
      [[ $line == info*" nodes "*" time "* || $line == info*" time "*" nodes "* ]] && last_info=$line
    done
    if [[ -n $last_info ]]; then
      n=$(sed -n 's/.* nodes \([0-9]*\).*/\1/p' <<<"$last_info")
      t=$(sed -n 's/.* time \([0-9]*\).*/\1/p' <<<"$last_info")
      s_nodes=$(( s_nodes + n ))
      s_ms=$(( s_ms + t ))
    fi
  done
  send quit
  wait "$SF_PID" 2>/dev/null || true
  s_nps=$(( s_ms > 0 ? s_nodes * 1000 / s_ms : 0 ))
fi

# --- Report -------------------------------------------------------------------
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

echo "Korvel bench: ${#fens[@]} positions, $k_nodes nodes"
if (( have_stockfish )); then
  printf '%-34s %14s %14s %8s  %s\n' "" "Korvel" "stockfish" "ratio" "target"
  printf '%-34s %14s %14s %8s  %s\n' "search, nodes/second" "$k_nps" "$s_nps" "$(ratio "$k_nps" "$s_nps")" ">= 3 (Korvel / stockfish)"
  printf '%-34s %14s %14s %8s  %s\n' "perft startpos depth 6, ms" "$k_perft_start" "$s_perft_start" "$(ratio "$k_perft_start" "$s_perft_start")" "<= 3 (Korvel / stockfish)"
  printf '%-34s %14s %14s %8s  %s\n' "perft Kiwipete depth 5, ms" "$k_perft_kiwi" "$s_perft_kiwi" "$(ratio "$k_perft_kiwi" "$s_perft_kiwi")" "<= 3 (Korvel / stockfish)"
  echo "(stockfish: $($stockfish quit 2>/dev/null | head -1 | cut -d' ' -f1-2), 1 thread, go movetime $movetime per position, $s_nodes nodes in $s_ms ms)"
else
  printf '%-34s %14s\n' "" "Korvel"
  printf '%-34s %14s\n' "search, nodes/second" "$k_nps"
  printf '%-34s %14s\n' "perft startpos depth 6, ms" "$k_perft_start"
  printf '%-34s %14s\n' "perft Kiwipete depth 5, ms" "$k_perft_kiwi"
  echo "stockfish not found at $stockfish (set STOCKFISH, or apt-get install stockfish): its columns are skipped."
fi
