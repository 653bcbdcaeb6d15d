#!/usr/bin/env python3
"""A suite of forced mates from real games, for `korvel-tool suite`.

Takes the last positions of each decisive game of the PGN files (through
`korvel-tool tunedata`, which leaves out positions in check) with the winner
to move, searches each for a while in both playing modes, and keeps those
where either mode proves a mate in 2 to 8 moves, as EPD lines
`FEN dm N; id "mate.K";` with N the shortest mate found. Positions that a
short search of both modes already mates in are left out, so that what is
kept takes some finding.

  tool/scripts/make-mate-suite.py build games.pgn... > tool/data/mates.epd
    [--last N]        positions per game from its end (default 10)
    [--prove-ms MS]   search time of the proof, per mode (default 2000)
    [--easy-ms MS]    a mate found this fast by both modes is too easy (default 30)
    [--jobs N]        engines at once (default: cores - 1)

tool/data/mates.epd came from the 200-game matches of Modern against Glaurung 2.2
and Ethereal 12 and of Modern at four threads against one (600 games), with
--last 6 --prove-ms 1000: 1,312 mates of the 3,066 positions looked at.
"""
import argparse
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor



def games(tool, pgn_files):
    """Yields each game's positions in order, as (fen, result for White)."""
    out = subprocess.run([tool, "tunedata", "-skip", "0", *pgn_files], capture_output=True, text=True, check=True)
    game, last_move_number = [], 0
    for line in out.stdout.splitlines():
        fen, result = (part.strip() for part in line.split("|"))
        move_number = int(fen.split()[5])
        # A new game starts where the move numbers go back.
        if game and (move_number < last_move_number or result != game[-1][1]):
            yield game
            game = []
        game.append((fen, result))
        last_move_number = move_number
    if game:
        yield game


def candidates(tool, pgn_files, last):
    seen = set()
    for game in games(tool, pgn_files):
        result = game[0][1]
        if result == "0.5":
            continue
        winner = "w" if result == "1.0" else "b"
        for fen, _ in game[-2 * last:]:
            key = " ".join(fen.split()[:4])
            if fen.split()[1] == winner and key not in seen:
                seen.add(key)
                yield fen


def mate_in(engine, fen, mode, movetime):
    """The shortest mate in moves the engine reports for the side to move, or 0."""
    script = (f"setoption name Playing Mode value {mode}\nposition fen {fen}\n"
              f"go movetime {movetime}\n")
    proc = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    proc.stdin.write(script)
    proc.stdin.flush()
    best = 0
    for line in proc.stdout:
        words = line.split()
        if line.startswith("info") and "mate" in words and "pv" in words and "lowerbound" not in words \
                and "upperbound" not in words:
            n = int(words[words.index("mate") + 1])
            best = n if n > 0 else 0
        if line.startswith("bestmove"):
            break
    proc.stdin.write("quit\n")
    proc.stdin.close()
    proc.wait()
    return best


def judge(engine, fen, prove_ms, easy_ms):
    proofs = [mate_in(engine, fen, mode, prove_ms) for mode in ("Classic", "Modern")]
    found = [n for n in proofs if 2 <= n <= 8]
    if not found:
        return None
    if all(mate_in(engine, fen, mode, easy_ms) > 0 for mode in ("Classic", "Modern")):
        return None
    return min(found)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("pgn", nargs="+")
    parser.add_argument("--last", type=int, default=10)
    parser.add_argument("--prove-ms", type=int, default=2000)
    parser.add_argument("--easy-ms", type=int, default=30)
    parser.add_argument("--jobs", type=int, default=max(1, (os.cpu_count() or 2) - 1))
    args = parser.parse_args()
    tool = os.path.join(args.build, "korvel-tool")
    engine = os.path.join(args.build, "korvel")
    fens = list(candidates(tool, args.pgn, args.last))
    print(f"{len(fens)} candidate positions", file=sys.stderr)
    with ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(lambda fen: judge(engine, fen, args.prove_ms, args.easy_ms), fens))
    kept = 0
    for fen, n in zip(fens, results):
        if n is not None:
            kept += 1
            print(f"{' '.join(fen.split()[:4])} dm {n}; id \"mate.{kept}\";")
    print(f"{kept} mates kept", file=sys.stderr)


if __name__ == "__main__":
    main()
