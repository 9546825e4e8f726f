#!/usr/bin/env python3
"""Lists file-local functions that a unity build would turn into overloads.

The sanitizer build compiles each component's sources in batches, as one
translation unit each. Two same-named functions of different anonymous
namespaces in one component then become overloads of one another, and so
does a file-local function named like a public function of its namespace: a
call may silently pick the other one. Same-named types, constants and
identical signatures fail to compile instead, so they need no check here.

Usage: scripts/unity_hazards.py BUILD_DIR
BUILD_DIR is a build configured without CMAKE_UNITY_BUILD and without
optimisation (Debug), so that every file-local function keeps its symbol.
Exits 1 when it finds any.
"""
import collections
import os
import re
import subprocess
import sys


def without_parameters(symbol):
    """The qualified name before the parameter list (templates kept whole)."""
    depth = 0
    for i, ch in enumerate(symbol):
        if ch == "<":
            depth += 1
        elif ch == ">":
            depth -= 1
        elif ch == "(" and depth == 0 and not symbol.startswith("(anonymous namespace)", i):
            return symbol[:i]
    return symbol


LOCAL = re.compile(r"(?:\S+ )?((?:\w+::)*)\(anonymous namespace\)::(\w+)")
PUBLIC = re.compile(r"(?:\S+ )?(velmora::(?:\w+::)*\w+)")


def functions(obj):
    """(kind, namespace-qualified name, full symbol) of the object's functions."""
    listing = subprocess.run(["nm", "-C", "--defined-only", obj], capture_output=True, text=True).stdout
    for line in listing.splitlines():
        parts = line.split(" ", 2)
        if len(parts) < 3 or parts[1] not in "tTW":
            continue
        symbol = parts[2]
        name = re.sub(r"<.*>$", "", without_parameters(symbol))
        if m := LOCAL.fullmatch(name):
            yield "local", m.group(1) + m.group(2), symbol
        elif parts[1] in "TW" and (m := PUBLIC.fullmatch(name)):
            yield "public", m.group(1), symbol


def main(root):
    public = set()
    targets = collections.defaultdict(lambda: collections.defaultdict(lambda: collections.defaultdict(set)))
    for folder, _, files in os.walk(root):
        target = next((p for p in folder.split(os.sep) if p.endswith(".dir")), None)
        for f in files:
            if not f.endswith(".o") or target is None:
                continue
            obj = os.path.join(folder, f)
            for kind, name, symbol in functions(obj):
                if kind == "public":
                    public.add(name)
                else:
                    targets[target][name][os.path.relpath(obj, root)].add(symbol)
    found = 0
    for target, names in sorted(targets.items()):
        for name, files in sorted(names.items()):
            signatures = set().union(*files.values())
            if (len(files) > 1 and len(signatures) > 1) or name in public:
                found += 1
                print(f"{target}: {name}")
                for obj in sorted(files):
                    print(f"    {obj}")
    print(f"{found} file-local functions would become overloads in a unity build")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
