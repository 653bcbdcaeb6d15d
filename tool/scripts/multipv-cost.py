#!/usr/bin/env python3
# What several lines cost: the bench positions searched to a fixed depth
# through the engine, each from cleared tables, with MultiPV 1 and with k.
#   tool/scripts/multipv-cost.py build/korvel 7 4 [search/bench_positions.h]
# MultiPV 1 gives the bench's own node count.
import re, subprocess, sys
engine, depth, k = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
src = open(sys.argv[4] if len(sys.argv) > 4 else "search/bench_positions.h").read()
fens = re.findall(r'^\s*"([^"]+)",', src, re.M)
def run(lines):
    p = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
    p.stdout.readline()
    p.stdin.write(f"setoption name MultiPV value {lines}\n")
    nodes = ms = 0
    for fen in fens:
        p.stdin.write(f"setoption name Clear Hash\nposition fen {fen}\ngo depth {depth}\n"); p.stdin.flush()
        last = None
        while True:
            l = p.stdout.readline()
            if l.startswith("info nodes"): last = l.split()
            if l.startswith("bestmove"): break
        nodes += int(last[2]); ms += int(last[4])
    p.stdin.write("quit\n"); p.stdin.flush(); p.wait()
    return nodes, ms
n1, t1 = run(1); nk, tk = run(k)
print(f"{len(fens)} positions, depth {depth}: MultiPV 1 {n1} nodes {t1} ms; MultiPV {k} {nk} nodes {tk} ms; "
      f"ratio nodes {nk/n1:.2f}, time {tk/max(t1,1):.2f}")
