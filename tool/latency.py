#!/usr/bin/env python3
"""How fast a running search answers: "isready" -> "readyok", "stop" ->
"bestmove" and "ponderhit" -> "bestmove", in milliseconds from the write of
the command to the arrival of the reply, over the bench positions and a few
deep searches of the initial position.

    tool/latency.py [engine] [--deep-seconds S] [--deep-runs N]

engine defaults to build/korvel. A position whose search is over before the
command is sent (a mated or stalemated root: no "info score" line) gives no
sample. Not a test: the figures depend on the machine and its load.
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
SOURCE = os.path.dirname(HERE)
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

    def timed(self, command, reply):
        start = time.monotonic()
        self.send(command)
        self.read_until(reply)
        return (time.monotonic() - start) * 1000.0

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


def searching(lines):
    return any(line.startswith("info score") for line in lines)


def run(engine_path, deep_seconds, deep_runs):
    samples = {
        "bench": {"isready": [], "stop": [], "ponderhit": []},
        "deep": {"isready": [], "stop": [], "ponderhit": []},
    }
    engine = Engine(engine_path)
    engine.send("isready")
    engine.read_until("readyok")

    for fen in bench_positions():
        engine.send("position fen " + fen)
        engine.send("go infinite")
        time.sleep(0.15)
        live = searching(engine.drain())
        ready_ms = engine.timed("isready", "readyok")
        time.sleep(0.05)
        stop_ms = engine.timed("stop", "bestmove")
        if live:
            samples["bench"]["isready"].append(ready_ms)
            samples["bench"]["stop"].append(stop_ms)

        # The time limit is long past when "ponderhit" switches it on.
        engine.send("go ponder movetime 10")
        time.sleep(0.15)
        live = searching(engine.drain())
        ponder_ms = engine.timed("ponderhit", "bestmove")
        if live:
            samples["bench"]["ponderhit"].append(ponder_ms)

    for run_number in range(deep_runs):
        seconds = deep_seconds * (run_number + 1) / deep_runs
        engine.send("position fen " + START_FEN)
        engine.send("go infinite")
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            time.sleep(0.2)
            samples["deep"]["isready"].append(engine.timed("isready", "readyok"))
        samples["deep"]["stop"].append(engine.timed("stop", "bestmove"))

        engine.send("go ponder movetime 10")
        time.sleep(seconds)
        samples["deep"]["ponderhit"].append(engine.timed("ponderhit", "bestmove"))
    engine.close()
    return samples


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine", nargs="?", default=os.path.join(SOURCE, "build", "korvel"))
    parser.add_argument("--deep-seconds", type=float, default=6.0)
    parser.add_argument("--deep-runs", type=int, default=3)
    args = parser.parse_args()
    samples = run(args.engine, args.deep_seconds, args.deep_runs)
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
