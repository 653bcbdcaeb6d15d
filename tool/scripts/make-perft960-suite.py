#!/usr/bin/env python3
"""Writes movegen/perft960_suite.epd: Chess960 positions with their perft
counts from stockfish (UCI_Chess960 on), the oracle the suite is checked
against. Start positions by their standard number, positions reached by
random moves from them (with castling rights left), and hand-made ones.

usage: tool/scripts/make-perft960-suite.py [stockfish] > movegen/perft960_suite.epd
"""
import random
import subprocess
import sys

KNIGHTS = ["NN---", "N-N--", "N--N-", "N---N", "-NN--", "-N-N-", "-N--N", "--NN-", "--N-N", "---NN"]


def start_rank(n):
    """The back rank of Chess960 start position n (0..959; 518 is chess)."""
    rank = [None] * 8
    n, light = divmod(n, 4)
    rank[2 * light + 1] = "B"
    n, dark = divmod(n, 4)
    rank[2 * dark] = "B"
    n, queen = divmod(n, 6)
    empty = [f for f in range(8) if rank[f] is None]
    rank[empty[queen]] = "Q"
    empty = [f for f in range(8) if rank[f] is None]
    for f, c in zip(empty, KNIGHTS[n]):
        if c == "N":
            rank[f] = "N"
    empty = [f for f in range(8) if rank[f] is None]
    for f, c in zip(empty, "RKR"):
        rank[f] = c
    return "".join(rank)


def start_fen(n, shredder):
    r = start_rank(n)
    rooks = [f for f in range(8) if r[f] == "R"]
    if shredder:
        rights = "".join(chr(ord("A") + f) for f in reversed(rooks)) + "".join(chr(ord("a") + f) for f in reversed(rooks))
    else:
        rights = "KQkq"
    return f"{r.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{r} w {rights} - 0 1"


class Stockfish:
    def __init__(self, path):
        self.p = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.send("setoption name UCI_Chess960 value true")

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()

    def until(self, prefix):
        lines = []
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError("stockfish ended")
            lines.append(line.strip())
            if line.startswith(prefix):
                return lines

    def perft(self, fen, depth):
        self.send(f"position fen {fen}")
        self.send(f"go perft {depth}")
        lines = self.until("Nodes searched")
        moves = [l.split(":")[0] for l in lines if ":" in l and not l.startswith("Nodes")]
        return int(lines[-1].split()[-1]), moves

    def fen_after(self, fen, moves):
        self.send(f"position fen {fen} moves {' '.join(moves)}")
        self.send("d")
        return [l for l in self.until("Checkers") if l.startswith("Fen: ")][0][5:]


def counts(sf, fen, depth):
    return " ".join(f";D{d} {sf.perft(fen, d)[0]}" for d in range(1, depth + 1))


def main():
    sf = Stockfish(sys.argv[1] if len(sys.argv) > 1 else "/usr/games/stockfish")
    rng = random.Random(960)
    print("# Chess960 perft counts from stockfish with UCI_Chess960 on (tool/scripts/make-perft960-suite.py)")
    numbers = [0, 518, 959] + rng.sample(range(960), 37)
    for i, n in enumerate(numbers):
        fen = start_fen(n, shredder=i % 2 == 1)
        print(f"{fen} {counts(sf, fen, 5)} ; start position {n}")
    # Random games from start positions, kept while both sides can still castle somewhere.
    kept = 0
    while kept < 30:
        start = start_fen(rng.randrange(960), shredder=False)
        moves = []
        for _ in range(rng.randrange(8, 24)):
            _, legal = sf.perft(sf.fen_after(start, moves), 1)
            if not legal:
                break
            moves.append(rng.choice(legal))
        fen = sf.fen_after(start, moves)
        rights = fen.split()[2]
        if rights == "-" or not any(c.isupper() for c in rights) or not any(c.islower() for c in rights):
            continue
        if sf.perft(fen, 1)[0] == 0:
            continue
        print(f"{fen} {counts(sf, fen, 4)}")
        kept += 1
    # Castlings that only Chess960 has: the king or the rook standing still or on
    # the other's target, a rook on b whose leaving opens the king's target to an
    # enemy rook on a, and rights for inner rooks.
    for fen in [
        "7k/8/8/8/8/8/8/rR1K4 w B - 0 1",
        "7k/8/8/8/8/8/8/qR1K4 w B - 0 1",
        "1r2k3/8/8/8/8/8/8/R1K4R w HA - 0 1",
        "rk4r1/8/8/8/8/8/8/RK4R1 w GAga - 0 1",
        "4k3/8/8/8/8/8/8/2R2KR1 w GC - 0 1",
        "4k3/8/8/8/8/8/8/1RK4R w HB - 0 1",
        "r5kr/8/8/8/8/8/8/R4RK1 w Aha - 0 1",
        "4rk2/8/8/8/8/8/8/4RKR1 w G - 0 1",
        "2r1kr2/8/8/8/8/8/8/RR2K1RR w GBfc - 0 1",
        "1rkr4/8/8/8/5b2/8/8/1RKR4 w DBdb - 0 1",
        "rkr5/ppp5/8/8/8/8/PPP5/RKR5 b CAca - 0 1",
        "5rkr/8/8/8/8/8/8/5RKR w HFhf - 0 1",
        "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1",
    ]:
        print(f"{fen} {counts(sf, fen, 4)}")
    sf.send("quit")


if __name__ == "__main__":
    main()
