#!/usr/bin/env python3
"""Games in datagen files, for a network's record: each game's positions have
rising plies, so a new game starts wherever the ply falls. Prints the plan
(SEED:GAMES,...) that tool/nnue/make-data.sh takes to remake the files.

    tool/nnue/count-games.py data/part-*.bin
"""
import re
import struct
import sys

plan = []
for path in sys.argv[1:]:
    data = open(path, "rb").read()
    games, last = 0, None
    for offset in range(0, len(data) - 31, 32):
        (ply,) = struct.unpack_from("<H", data, offset + 28)
        if last is None or ply <= last:
            games += 1
        last = ply
    seed = re.search(r"part-(\d+)\.bin$", path).group(1)
    plan.append(f"{seed}:{games}")
print(",".join(plan))
