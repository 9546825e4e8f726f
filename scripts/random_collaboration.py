#!/usr/bin/env python3
"""Runs the seeded random collaboration of tests/python/test_collaboration.py at scale and sorts the failures.

Run n seeds spread over every deck of the shared corpus (and the decks the test makes), each seed once, and print
each failing run and a count of the distinct failures (numbers, ids and quoted texts folded so that one fault counts
once):

    PYTHONPATH=build/dev/src/python python3 scripts/random_collaboration.py --seeds 1000 --jobs 3

The same runs as one pytest run, which stops at nothing and reports each failing seed as a test:

    VELMORA_RANDOM_SEEDS=1000 PYTHONPATH=build/dev/src/python python3 -m pytest -q tests/python/test_collaboration.py \
        -k seeded_random

VELMORA_CORPUS names another corpus folder, as for the tests.
"""
import argparse
import collections
import multiprocessing
import os
import re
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


def run_one(case):
    name, seed, rounds = case
    import test_collaboration as collaboration
    started = time.monotonic()
    try:
        collaboration.run_random_collaboration(name, seed, rounds)
    except collaboration.Fault as fault:
        return name, seed, time.monotonic() - started, f"{fault}"
    except Exception as error:  # anything else the run raised is a failure too
        last = traceback.extract_tb(error.__traceback__)[-1]
        return name, seed, time.monotonic() - started, f"{type(error).__name__}: {error} (at {last.name})"
    return name, seed, time.monotonic() - started, None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seeds", type=int, default=1000, help="how many runs (default 1000)")
    parser.add_argument("--first", type=int, default=0, help="the first seed (default 0)")
    parser.add_argument("--rounds", type=int, default=16, help="rounds of edits per run (default 16)")
    parser.add_argument("--jobs", type=int, default=1, help="processes (default 1)")
    parser.add_argument("--deck", action="append", help="only these decks (repeatable)")
    args = parser.parse_args()

    os.environ["VELMORA_RANDOM_SEEDS"] = str(args.first + args.seeds)
    import test_collaboration as collaboration
    cases = [(name, seed, args.rounds) for name, seed in collaboration.random_runs()[args.first:]
             if not args.deck or name in args.deck]

    failures = collections.defaultdict(list)
    started = time.monotonic()
    with multiprocessing.Pool(args.jobs) as pool:
        for name, seed, seconds, failure in pool.imap_unordered(run_one, cases):
            if failure is not None:
                failures[folded(failure)].append((name, seed))
                print(f"FAIL {name} seed {seed} ({seconds:.1f} s): {failure[:400]}", flush=True)
    failed = sum(len(runs) for runs in failures.values())
    print(f"\n{len(cases)} runs, {failed} failed, {time.monotonic() - started:.0f} s")
    for message, runs in sorted(failures.items(), key=lambda item: -len(item[1])):
        examples = ", ".join(f"{name}:{seed}" for name, seed in runs[:4])
        print(f"{len(runs):5d}  {message}\n       e.g. {examples}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
