#!/usr/bin/env python3
"""Runs the seeded random collaboration of tests/python/test_collaboration.py at scale and sorts the failures.

Run n seeds spread over every deck of the shared corpus (and the decks the test makes), each seed once and in a
process of its own (so that a crash is reported as one failing run), and print each failing run and a count of the distinct failures (numbers, ids and quoted texts folded so that one fault counts
once):

    PYTHONPATH=build/dev/src/python python3 scripts/random_collaboration.py --seeds 1000 --jobs 3

The same runs as one pytest run, which stops at nothing and reports each failing seed as a test:

    VELMORA_RANDOM_SEEDS=1000 PYTHONPATH=build/dev/src/python python3 -m pytest -q tests/python/test_collaboration.py \
        -k seeded_random

VELMORA_CORPUS names another corpus folder, as for the tests.
"""
import argparse
import collections
import json
import os
import re
import signal
import subprocess
import sys
import time
import traceback
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "python"))


def folded(message):
    """The message with what differs from run to run (quoted texts, ids, numbers) folded, cut to one line."""
    line = message.splitlines()[0] if message else ""
    line = re.sub(r'"[^"]*"', '"…"', line)
    line = re.sub(r"'[^']*'", "'…'", line)
    line = re.sub(r"\d+", "N", line)
    return line[:200]


def run_one(name, seed, rounds):
    """One run in this process: its failure as text, or None."""
    import test_collaboration as collaboration
    try:
        collaboration.run_random_collaboration(name, seed, rounds)
    except collaboration.Fault as fault:
        return f"{fault}"
    except Exception as error:  # anything else the run raised is a failure too
        last = traceback.extract_tb(error.__traceback__)[-1]
        return f"{type(error).__name__}: {error} (at {last.name})"
    return None


def run_child(name, seed, rounds):
    print(json.dumps(run_one(name, seed, rounds)))
    return 0


def child_failure(process, out):
    """The failure a finished child reports; a child the engine brought down reports its signal."""
    if process.returncode < 0:
        return f"crash: {signal.Signals(-process.returncode).name}"
    lines = out.strip().splitlines()
    if process.returncode or not lines:
        return f"the run ended with status {process.returncode}"
    return json.loads(lines[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seeds", type=int, default=1000, help="how many runs (default 1000)")
    parser.add_argument("--first", type=int, default=0, help="the first seed (default 0)")
    parser.add_argument("--rounds", type=int, default=16, help="rounds of edits per run (default 16)")
    parser.add_argument("--jobs", type=int, default=1, help="runs at once, each in a process of its own (default 1)")
    parser.add_argument("--deck", action="append", help="only these decks (repeatable)")
    parser.add_argument("--one", nargs=2, metavar=("DECK", "SEED"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.one:
        return run_child(args.one[0], int(args.one[1]), args.rounds)

    os.environ["VELMORA_RANDOM_SEEDS"] = str(args.first + args.seeds)
    import test_collaboration as collaboration
    cases = [(name, seed) for name, seed, *_ in collaboration.random_runs()[args.first:]
             if not args.deck or name in args.deck]

    total = len(cases)
    failures = collections.defaultdict(list)
    started = time.monotonic()
    running = []
    while cases or running:
        while cases and len(running) < args.jobs:
            name, seed = cases.pop(0)
            command = [sys.executable, __file__, "--one", name, str(seed), "--rounds", str(args.rounds)]
            running.append((name, seed, time.monotonic(),
                            subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)))
        finished = next((run for run in running if run[3].poll() is not None), None)
        if finished is None:
            time.sleep(0.01)
            continue
        running.remove(finished)
        name, seed, begun, process = finished
        failure = child_failure(process, process.stdout.read())
        if failure is not None:
            failures[folded(failure)].append((name, seed))
            print(f"FAIL {name} seed {seed} ({time.monotonic() - begun:.1f} s): {failure[:400]}", flush=True)
    failed = sum(len(runs) for runs in failures.values())
    print(f"\n{total} runs, {failed} failed, {time.monotonic() - started:.0f} s")
    for message, runs in sorted(failures.items(), key=lambda item: -len(item[1])):
        examples = ", ".join(f"{name}:{seed}" for name, seed in runs[:4])
        print(f"{len(runs):5d}  {message}\n       e.g. {examples}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
