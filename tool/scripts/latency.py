#!/usr/bin/env python3
"""How fast a running search answers: "isready" -> "readyok", "stop" ->
"bestmove" and "ponderhit" -> "bestmove", in milliseconds from the write of
the command to the arrival of the reply, over the bench positions and a few
deep searches of the initial position.

    tool/scripts/latency.py [engine] [--deep-seconds S] [--deep-runs N] [--fen FEN ...]

engine defaults to build/korvel. A root without a legal move (answered with
"bestmove 0000", or "a1a1" by older builds) gives no sample. --fen
(repeatable) measures positions of one's own, in a group of their own. A
command without a reply within --timeout seconds is counted as
"unanswered", and the engine is killed and started afresh. Not a test: the
figures depend on the machine and its load.
"""

import argparse
import os
import re
import select
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"


def bench_positions():
    with open(os.path.join(SOURCE, "search", "bench_positions.h")) as header:
        text = header.read()
    body = text[text.index("BENCH_POSITIONS") :]
    return re.findall(r'^\s*"([^"]+)",', body, re.MULTILINE)


class Engine:
    def __init__(self, path):
        self.process = subprocess.Popen(
            [path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, bufsize=0
        )
        self.pending = b""

    def send(self, line):
        os.write(self.process.stdin.fileno(), (line + "\n").encode())

    def read_until(self, prefix, timeout=60.0):
        """Lines up to and including the first that starts with prefix."""
        deadline = time.monotonic() + timeout
        lines = []
        while True:
            while b"\n" in self.pending:
                line, self.pending = self.pending.split(b"\n", 1)
                text = line.decode(errors="replace")
                lines.append(text)
                if text.startswith(prefix):
                    return lines
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("no %r within %.0f s" % (prefix, timeout))
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 65536)
                if not chunk:
                    raise EOFError("engine output ended")
                self.pending += chunk

    def drain(self):
        """Lines that have arrived so far, without waiting."""
        lines = []
        while select.select([self.process.stdout], [], [], 0)[0]:
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                break
            self.pending += chunk
        while b"\n" in self.pending:
            line, self.pending = self.pending.split(b"\n", 1)
            lines.append(line.decode(errors="replace"))
        return lines

    def timed(self, command, reply, timeout=60.0):
        """Milliseconds to the reply, and the reply line."""
        start = time.monotonic()
        self.send(command)
        line = self.read_until(reply, timeout)[-1]
        return (time.monotonic() - start) * 1000.0, line

    def kill(self):
        self.process.kill()
        self.process.wait()

    def close(self):
        try:
            self.send("quit")
        except OSError:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


NO_MOVE = ("bestmove 0000", "bestmove a1a1")


def measure_positions(engine_path, fens, by_command, timeout):
    """isready, stop and ponderhit during searches of each position."""
    engine = Engine(engine_path)
    for fen in fens:
        try:
            engine.send("position fen " + fen)
            engine.send("go infinite")
            time.sleep(0.15)
            ready_ms, _ = engine.timed("isready", "readyok", timeout)
            time.sleep(0.05)
            stop_ms, best = engine.timed("stop", "bestmove", timeout)
            if best.startswith(NO_MOVE):
                continue
            by_command["isready"].append(ready_ms)
            by_command["stop"].append(stop_ms)
            # The time limit is long past when "ponderhit" switches it on.
            engine.send("go ponder movetime 10")
            time.sleep(0.15)
            ponder_ms, _ = engine.timed("ponderhit", "bestmove", timeout)
            by_command["ponderhit"].append(ponder_ms)
        except TimeoutError:
            # No answer at all: counted apart, and the engine replaced.
            by_command["unanswered"].append(timeout * 1000.0)
            engine.kill()
            engine = Engine(engine_path)
    engine.close()


def measure_deep(engine_path, deep_seconds, deep_runs, by_command):
    engine = Engine(engine_path)
    for run_number in range(deep_runs):
        seconds = deep_seconds * (run_number + 1) / deep_runs
        engine.send("position fen " + START_FEN)
        engine.send("go infinite")
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            time.sleep(0.2)
            by_command["isready"].append(engine.timed("isready", "readyok")[0])
        # Not straight after a reply: the engine may still be reading then.
        time.sleep(0.13)
        by_command["stop"].append(engine.timed("stop", "bestmove")[0])
        engine.send("go ponder movetime 10")
        time.sleep(seconds)
        by_command["ponderhit"].append(engine.timed("ponderhit", "bestmove")[0])
    engine.close()


def run(engine_path, deep_seconds, deep_runs, extra_fens, timeout):
    def group():
        return {"isready": [], "stop": [], "ponderhit": [], "unanswered": []}

    samples = {"bench": group()}
    measure_positions(engine_path, bench_positions(), samples["bench"], timeout)
    if extra_fens:
        samples["fen"] = group()
        measure_positions(engine_path, extra_fens, samples["fen"], timeout)
    samples["deep"] = group()
    measure_deep(engine_path, deep_seconds, deep_runs, samples["deep"])
    return samples


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine", nargs="?", default=os.path.join(SOURCE, "build", "korvel"))
    parser.add_argument("--deep-seconds", type=float, default=5.0)
    parser.add_argument("--deep-runs", type=int, default=5)
    parser.add_argument("--fen", action="append", default=[])
    parser.add_argument("--timeout", type=float, default=10.0)
    args = parser.parse_args()
    samples = run(args.engine, args.deep_seconds, args.deep_runs, args.fen, args.timeout)
    print("%-6s %-10s %8s %10s %10s" % ("set", "command", "samples", "median ms", "worst ms"))
    for group, by_command in samples.items():
        for command, values in by_command.items():
            if not values:
                continue
            print(
                "%-6s %-10s %8d %10.1f %10.1f"
                % (group, command, len(values), statistics.median(values), max(values))
            )
    return 0


if __name__ == "__main__":
    sys.exit(main())
