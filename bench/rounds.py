#!/usr/bin/env python3
"""Times commands against each other in alternating rounds.

    rounds.py RUNS WARMUPS NAME=COMMAND... -- OUTPUT...

Each round runs every command once, under `sh -c`, in an order rotated by
one each round, with every OUTPUT file deleted before each run, so that no
command pays for replacing what another left and none always runs first.
Times on a busy machine swing by 2x within seconds: ratios taken within one
round, between runs seconds apart, are what stays comparable. Prints JSON:
for each name its median wall time in seconds, and for each pair of names
the median of the per-round ratios (first / second).
"""
import json
import os
import statistics
import subprocess
import sys
import time


def main() -> None:
    runs, warmups = int(sys.argv[1]), int(sys.argv[2])
    rest = sys.argv[3:]
    split = rest.index("--")
    commands = [item.split("=", 1) for item in rest[:split]]
    outputs = rest[split + 1:]

    def run(command: str) -> float:
        for output in outputs:
            try:
                os.remove(output)
            except FileNotFoundError:
                pass
        start = time.perf_counter()
        subprocess.run(["sh", "-c", command], check=True, stdout=subprocess.DEVNULL)
        return time.perf_counter() - start

    times: dict[str, list[float]] = {name: [] for name, _ in commands}
    for round_number in range(warmups + runs):
        shift = round_number % len(commands)
        for name, command in commands[shift:] + commands[:shift]:
            elapsed = run(command)
            if round_number >= warmups:
                times[name].append(elapsed)

    names = [name for name, _ in commands]
    result = {
        "median": {name: statistics.median(times[name]) for name in names},
        "ratio": {
            f"{a}/{b}": statistics.median(x / y for x, y in zip(times[a], times[b]))
            for a in names for b in names if a != b
        },
    }
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
