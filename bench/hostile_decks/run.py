"""Time and peak memory of small hostile decks, each built at two sizes.

Run against the module under test:
    PYTHONPATH=build/py/src/python python3 bench/hostile_decks/run.py [name-filter]

Every case is built at n and at 2n (or at two depths). Each operation runs in
a forked child, so that one case's peak memory is its own: the child reports
the seconds of the operation (best of its repetitions) and how far its peak
resident memory (VmHWM) rose above what it held when it started. A line gives
both times, their ratio (at most 2.3 for linear work) and, where the case
names what a sender controls, the peak beside that inflated size.
"""
import os
import pickle
import sys
import time
from pathlib import Path
from typing import Any, Callable

from common import CASES, Case

sys.path.insert(0, str(Path(__file__).resolve().parent))


def _high_water_kib() -> int:
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def _reset_high_water() -> None:
    # Writing 5 to clear_refs resets VmHWM to the current resident size.
    try:
        with open("/proc/self/clear_refs", "w") as refs:
            refs.write("5")
    except OSError:
        pass


def _in_child(work: Callable[[], Any], repeat: int) -> dict:
    read_end, write_end = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.close(read_end)
        outcome: dict = {}
        try:
            _reset_high_water()
            base = _high_water_kib()
            best = float("inf")
            for _ in range(repeat):
                start = time.perf_counter()
                work()
                best = min(best, time.perf_counter() - start)
            outcome = {"seconds": best, "peak_kib": _high_water_kib() - base}
        except BaseException as error:  # reported, never raised into the parent
            outcome = {"error": f"{type(error).__name__}: {error}"[:300]}
        with os.fdopen(write_end, "wb") as out:
            pickle.dump(outcome, out)
        os._exit(0)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as inp:
        data = inp.read()
    os.waitpid(pid, 0)
    return pickle.loads(data) if data else {"error": "child died"}


def run_case(c: Case) -> str:
    results = []
    for n in c.sizes:
        value = c.build(n)
        outcome = _in_child(lambda: c.run(value), c.repeat)
        outcome["inflated"] = c.inflated(value) if c.inflated else None
        results.append(outcome)
    for outcome in results:
        if "error" in outcome:
            return f"{c.name:<44} failed: {outcome['error']}"
    small, large = results
    ratio = large["seconds"] / small["seconds"] if small["seconds"] > 0 else float("nan")
    line = (f"{c.name:<44} n={c.sizes[0]:<9} {small['seconds']:8.3f} s   2n {large['seconds']:8.3f} s"
            f"   ratio {ratio:5.2f}   (want <= 2.3, 2n < 1 s)")
    if large["inflated"]:
        mib = large["peak_kib"] / 1024
        line += f"   peak {mib:7.1f} MiB over {large['inflated'] / 2**20:6.1f} MiB ({mib * 2**20 / large['inflated']:.1f}x)"
    return line


def main() -> None:
    import cases_load  # noqa: F401  (each case module registers its cases)
    import cases_render  # noqa: F401

    wanted = sys.argv[1] if len(sys.argv) > 1 else ""
    for c in CASES:
        if wanted in c.name:
            print(run_case(c), flush=True)


if __name__ == "__main__":
    main()
