#!/usr/bin/env python3
"""Builds tool/data/openings.epd, the match tool's balanced opening positions.

Each candidate is a line of 6 to 8 plies from the start position. Every ply is
drawn at random from the moves that a short stockfish search (MultiPV) rates
within a few centipawns of its best, so the lines stay sensible. A line's end
position is kept when a deeper search scores it within the balance window for
the side to move, the side to move is not in check, the material is level within a pawn (no
line ends in the middle of an exchange), and no kept position
(counters ignored) repeats it. Stockfish runs as a black box over its UCI pipe.

usage: tool/scripts/make-openings.py [--count 400] [--seed 1] [--jobs 4] [--out tool/data/openings.epd]
"""
import argparse
import random
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

STOCKFISH = "/usr/games/stockfish"
CHOICE_DEPTH = 8      # the search that rates the candidate moves of each ply
CHOICE_WIDTH = 5      # how many moves it rates
CHOICE_WINDOW = 40    # centipawns below the best that a move may be
CHECK_DEPTH = 14      # the search that judges the end position
BALANCE_WINDOW = 50   # centipawns either way
MATERIAL_WINDOW = 1   # pawns either way, counted 1/3/3/5/9: no line ends mid-exchange
PIECE_VALUES = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9}


class Engine:
    def __init__(self):
        self.p = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, bufsize=1)
        self.send("uci")
        self.wait("uciok")
        self.send("setoption name Threads value 1")
        self.send("setoption name Hash value 16")
        self.send("isready")
        self.wait("readyok")

    def send(self, line):
        self.p.stdin.write(line + "\n")

    def wait(self, prefix):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("stockfish closed its output")
            line = line.strip()
            lines.append(line)
            if line.startswith(prefix):
                return lines

    def rated_moves(self, moves, depth, width):
        """(score, move) for the top moves, from the side to move's view; mates count as large."""
        self.send("setoption name MultiPV value %d" % width)
        self.send("position startpos moves " + " ".join(moves))
        self.send("go depth %d" % depth)
        best = {}
        for line in self.wait("bestmove"):
            words = line.split()
            if words[:1] != ["info"] or "multipv" not in words or "pv" not in words or "score" not in words:
                continue
            rank = int(words[words.index("multipv") + 1])
            kind, value = words[words.index("score") + 1], int(words[words.index("score") + 2])
            score = value if kind == "cp" else (100000 if value > 0 else -100000)
            best[rank] = (score, words[words.index("pv") + 1])
        return [best[k] for k in sorted(best)]

    def fen_and_check(self, moves):
        self.send("position startpos moves " + " ".join(moves))
        self.send("d")
        fen, checkers = None, ""
        for line in self.wait("Checkers:"):
            if line.startswith("Fen: "):
                fen = line[5:].strip()
            if line.startswith("Checkers:"):
                checkers = line[9:].strip()
        return fen, checkers != ""

    def quit(self):
        self.send("quit")
        self.p.wait()


def material_difference(fen):
    placement = fen.split()[0]
    white = sum(PIECE_VALUES.get(c.lower(), 0) for c in placement if c.isupper())
    black = sum(PIECE_VALUES.get(c, 0) for c in placement if c.islower())
    return white - black


def candidate(engine, rng):
    plies = rng.choice([6, 7, 8])
    moves = []
    for _ in range(plies):
        rated = engine.rated_moves(moves, CHOICE_DEPTH, CHOICE_WIDTH)
        if not rated:
            return None
        top = rated[0][0]
        choices = [move for score, move in rated if score >= top - CHOICE_WINDOW]
        moves.append(rng.choice(choices))
    fen, in_check = engine.fen_and_check(moves)
    if fen is None or in_check or abs(material_difference(fen)) > MATERIAL_WINDOW:
        return None
    rated = engine.rated_moves(moves, CHECK_DEPTH, 1)
    if not rated or abs(rated[0][0]) > BALANCE_WINDOW:
        return None
    return fen, moves, rated[0][0]


def worker(seed, tries):
    rng = random.Random(seed)
    engine = Engine()
    found = []
    for _ in range(tries):
        engine.send("ucinewgame")
        result = candidate(engine, rng)
        if result:
            found.append(result)
    engine.quit()
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=400)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--out", default="tool/data/openings.epd")
    args = parser.parse_args()

    # Each job draws from its own seeded generator; more candidates than needed
    # are tried because some end outside the window or repeat another line.
    tries = (args.count * 2) // args.jobs + 1
    with ThreadPoolExecutor(args.jobs) as pool:
        batches = list(pool.map(lambda j: worker(args.seed * 1000 + j, tries), range(args.jobs)))

    kept, seen = [], set()
    for batch in batches:
        for fen, moves, score in batch:
            placement = " ".join(fen.split()[:4])
            if placement in seen:
                continue
            seen.add(placement)
            kept.append((fen, moves, score))
    if len(kept) < args.count:
        print("only %d positions found, wanted %d" % (len(kept), args.count), file=sys.stderr)
    kept = kept[:args.count]
    with open(args.out, "w") as out:
        out.write("# Balanced opening positions for korvel-tool match, made by tool/scripts/make-openings.py\n")
        out.write("# (seed %d): random sensible lines of 6-8 plies, each scored by stockfish at depth %d\n"
                  % (args.seed, CHECK_DEPTH))
        out.write("# within %d centipawns, material level within %d pawn. One FEN per line; the comment\n"
                  % (BALANCE_WINDOW, MATERIAL_WINDOW))
        out.write("# gives the line and that score.\n")
        for fen, moves, score in kept:
            out.write("%s ; %s ; %+d\n" % (fen, " ".join(moves), score))
    print("%d positions written to %s" % (len(kept), args.out))


if __name__ == "__main__":
    main()
