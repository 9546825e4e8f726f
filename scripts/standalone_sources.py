#!/usr/bin/env python3
"""Checks that every source compiles on its own, outside a unity batch.

In a unity build a source sees what the sources before it in its batch
included, declared and brought in with using-directives; one that leans on
them compiles there and fails in a build of one file at a time. This parses
each C++ source of a build configured without unity batches, with its own
compile command and -fsyntax-only (the whole front end, templates
instantiated, no code generated), and reports the sources that fail.

The precompiled headers those commands include are built first, with the
build's own rules (only they are built); a source then sees what a build of
that configuration gives it. Configured with
-DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON, each source must also include every
header it uses, at about three times the cost.

Usage: scripts/standalone_sources.py [-j JOBS] [--under FOLDER]... BUILD_DIR
BUILD_DIR is a Ninja build configured with -DCMAKE_UNITY_BUILD=OFF. The
sources checked are those below the given folders of the checkout (default
src, tests and bench; tests/cpp/edit narrows it to one folder). Exits 1 when
a source fails, 2 when the build has unity batches or compiles none of those
sources.
"""
import argparse
import concurrent.futures
import json
import os
import resource
import shlex
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def syntax_only(arguments):
    """The compile command with its output and dependency files dropped, parsing only."""
    out = []
    skip = False
    for arg in arguments:
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif arg not in ("-c", "-MD", "-MMD"):
            out.append(arg)
    return out + ["-fsyntax-only"]


def precompiled(arguments):
    """The precompiled header a compile command uses: clang names the file, GCC the header beside it."""
    for arg in arguments:
        if arg.endswith("/cmake_pch.hxx.pch"):
            return arg
    for arg in arguments:
        if arg.endswith("/cmake_pch.hxx"):
            return arg + ".gch"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("-j", "--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--under", action="append", help="a folder of the checkout to check (repeatable)")
    args = parser.parse_args()
    args.under = [os.path.normpath(d) for d in args.under or ["src", "tests", "bench"]]

    with open(os.path.join(args.build, "compile_commands.json")) as f:
        entries = json.load(f)
    units = {}
    for entry in entries:
        path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
        relative = os.path.relpath(path, ROOT)
        if "/Unity/unity_" in path:
            print(f"{args.build} is a unity build: configure it with -DCMAKE_UNITY_BUILD=OFF", file=sys.stderr)
            return 2
        if not relative.endswith(".cpp") or not any(relative.startswith(d + os.sep) for d in args.under):
            continue
        command = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        # A source linked into several targets (tests/cpp/heap_count.cpp) is parsed once.
        units.setdefault(relative, (relative, entry["directory"], command))
    units = sorted(units.values())
    if not units:
        print(f"{args.build} compiles no source below {', '.join(args.under)}", file=sys.stderr)
        return 2

    start = time.monotonic()
    headers = sorted({os.path.relpath(p, args.build) for u in units if (p := precompiled(u[2]))})
    if headers:
        subprocess.run(["ninja", "-C", args.build, "-j", str(args.jobs), "--quiet", *headers], check=True)

    def parse(unit):
        relative, directory, command = unit
        done = subprocess.run(syntax_only(command), cwd=directory, capture_output=True, text=True)
        return relative, done.returncode, done.stderr

    failed = []
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        for relative, code, errors in pool.map(parse, units):
            if code != 0:
                failed.append(relative)
                print(f"== {relative}\n{errors}", file=sys.stderr)
    seconds = time.monotonic() - start
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024**2
    counts = ", ".join(f"{sum(u[0].startswith(d + os.sep) for u in units)} in {d}/" for d in args.under)
    print(f"{len(units)} sources parsed alone ({counts}) ({len(headers)} precompiled headers built first),"
          f" {args.jobs} jobs, {seconds:.0f} s, largest process {peak:.1f} GB")
    if failed:
        print(f"{len(failed)} do not compile on their own:", *failed, sep="\n  ", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
