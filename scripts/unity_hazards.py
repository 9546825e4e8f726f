#!/usr/bin/env python3
"""Lists the names that a unity build would make clash.

The unity builds compile each target's sources in batches, one translation
unit per batch (CMAKE_UNITY_BUILD_BATCH_SIZE sources in a row). What one
source defines at namespace scope is then seen by the sources after it in
its batch:
- two same-named file-local constants, types or identical functions fail
  to compile;
- two same-named file-local functions of different signatures, or one named
  like a public function of its namespace, silently become overloads, and a
  call may pick the other one;
- a macro defined in a source reaches the sources after it, and may
  replace a name there.
A batch that fails to compile is reported by its errors; once they are
resolved, a second run finds the silent overloads.

Usage: scripts/unity_hazards.py [-j JOBS] BUILD_DIR
BUILD_DIR is a build configured (building is not needed) with
-DCMAKE_UNITY_BUILD=ON and the batch size to check, as scripts/test.sh
configures build/asan. Each batch is parsed with clang-query (clang 19).
Names are compared within each batch; file-local functions are compared
with the public functions of their whole target, as the batches move when
sources are added. Exits 1 when it finds any.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys

QUERY = (
    "match namedDecl(isExpansionInFileMatching(\"[.]cpp$\"),"
    " anyOf(hasParent(namespaceDecl()), hasParent(translationUnitDecl())),"
    " unless(namespaceDecl()), unless(usingDirectiveDecl()), unless(cxxMethodDecl()),"
    " unless(classTemplateSpecializationDecl()),"
    " anyOf(functionDecl(isDefinition()), varDecl(isDefinition()), tagDecl(isDefinition()),"
    " typedefNameDecl(), functionTemplateDecl(), classTemplateDecl()))"
)
ROOT = re.compile(r"^(\w+Decl) 0x[0-9a-f]+ <([^:<>,]+):(\d+):\d+(?:, [^>]*)?> (.*)$")
LOCATION = re.compile(r"^(?:line:(\d+):\d+|col:\d+|[^:\s]+:(\d+):\d+) (.*)$")
SPECIFIERS = {"used", "referenced", "implicit", "invalid", "struct", "class", "union", "enum", "definition"}
FUNCTIONS = {"FunctionDecl", "FunctionTemplateDecl"}
ALIASES = {"TypedefDecl", "TypeAliasDecl"}


def blank_literals(text):
    """The text with comments, string and character literals blanked, line breaks kept."""
    out = []
    i = 0
    n = len(text)
    while i < n:
        ch = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
        elif (m := re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', text[i:i + 24])) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + m.group(1) + '"', i + m.end())
            j = n if end < 0 else end + len(m.group(1)) + 2
        elif ch in "\"'" and not (ch == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != ch and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j += 1
        else:
            out.append(ch)
            i += 1
            continue
        out.append("".join(c if c == "\n" else " " for c in text[i:j]))
        i = j
    return "".join(out)


def namespaces(path):
    """(first line, last line, name) of each namespace block of a file; name '' when anonymous."""
    text = blank_literals(open(path, encoding="utf-8").read())
    blocks = []
    stack = []
    depth = 0
    line = 1
    for m in re.finditer(r"\n|\{|\}|\bnamespace\b(\s+[\w:]+)?\s*\{", text):
        token = m.group(0)
        if token == "\n":
            line += 1
        elif token == "{":
            depth += 1
        elif token == "}":
            if stack and stack[-1][0] == depth:
                _, start, name = stack.pop()
                blocks.append((start, line, name))
            depth -= 1
        else:
            line += token.count("\n")
            depth += 1
            stack.append((depth, line, (m.group(1) or "").strip()))
    return blocks


def definitions(output):
    """(file, line, kind, name, rest) of each matched declaration in clang-query's dump."""
    for text in output.splitlines():
        m = ROOT.match(text)
        if not m:
            continue
        kind, path, _, tail = m.groups()
        loc = LOCATION.match(tail)
        if not loc:
            continue
        line = int(loc.group(1) or loc.group(2) or m.group(3))
        words = loc.group(3).split("'")[0].split()
        names = [w for w in words if w not in SPECIFIERS]
        if names:
            yield os.path.realpath(path), line, kind, names[-1], loc.group(3)


ERROR = re.compile(r"^(/\S+\.cpp):(\d+):\d+: error: (.*)$")
NOTE = re.compile(r"^(/\S+\.cpp):(\d+):\d+: note: previous (?:definition|declaration) is here$")


def parse_batch(build, unity):
    """The batch's definitions, and the errors of its sources (a batch that fails yields no definitions)."""
    run = subprocess.run(
        ["clang-query-19", "-p", build, "-c", "set output dump", "-c", QUERY, unity],
        capture_output=True, text=True)
    if "Error parsing" in run.stdout or "Matcher not found" in run.stdout:
        sys.exit(f"clang-query refused the query: {run.stdout.strip()}")
    errors = []
    for text in run.stderr.splitlines():
        if m := ERROR.match(text):
            errors.append([m.group(3), (os.path.realpath(m.group(1)), int(m.group(2)))])
        elif (m := NOTE.match(text)) and errors:
            errors[-1].append((os.path.realpath(m.group(1)), int(m.group(2))))
    return list(definitions(run.stdout)), errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("build")
    parser.add_argument("-j", "--jobs", type=int, default=2)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    entries = json.load(open(os.path.join(build, "compile_commands.json")))
    batches = {}
    for entry in entries:
        if "/Unity/unity_" not in entry["file"]:
            continue
        members = re.findall(r'#include "([^"]+\.cpp)"', open(entry["file"]).read())
        target = next(p for p in entry["file"].split(os.sep) if p.endswith(".dir"))
        batches[entry["file"]] = (target, [os.path.realpath(m) for m in members])
    if not batches:
        sys.exit(f"{build} holds no unity batches: configure it with -DCMAKE_UNITY_BUILD=ON")

    scopes = {}

    def qualified(path, line, name):
        if path not in scopes:
            scopes[path] = namespaces(path)
        enclosing = sorted((b for b in scopes[path] if b[0] <= line <= b[1]), key=lambda b: b[0])
        local = any(b[2] == "" for b in enclosing)
        return "::".join([b[2] for b in enclosing if b[2]] + [name]), local

    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        parsed = dict(zip(batches, pool.map(lambda u: parse_batch(build, u), batches)))

    found = []
    public = collections.defaultdict(lambda: collections.defaultdict(set))
    locals_by_target = collections.defaultdict(list)
    for unity, (target, members) in sorted(batches.items()):
        names = collections.defaultdict(list)
        defs, errors = parsed[unity]
        for message, *places in errors:
            found.append((target, message, sorted(set(places))))
        for path, line, kind, name, rest in defs:
            if path not in members:
                continue
            key, local = qualified(path, line, name)
            local = local or " static" in rest or kind not in FUNCTIONS
            names[key].append((path, line, kind, local, rest))
            if kind in FUNCTIONS:
                if local:
                    locals_by_target[target].append((key, path, line))
                else:
                    public[target][key].add(path)
        for key, places in sorted(names.items()):
            files = {p for p, *_ in places}
            if len(files) < 2 or not any(local for *_, local, _ in places):
                continue
            aliases = {rest for _, _, kind, _, rest in places if kind in ALIASES}
            if all(kind in ALIASES for _, _, kind, _, _ in places) and len(aliases) == 1:
                continue  # the same alias twice compiles and means one thing
            found.append((target, key, sorted({(p, l) for p, l, *_ in places})))
        texts = {path: blank_literals(open(path).read()) for path in members}
        for at, path in enumerate(members):
            for m in re.finditer(r"^\s*#\s*define\s+(\w+)", texts[path], re.M):
                macro = m.group(1)
                if re.search(rf"^\s*#\s*undef\s+{macro}\b", texts[path][m.end():], re.M):
                    continue
                users = [p for p in members[at + 1:] if re.search(rf"\b{macro}\b", texts[p])]
                if users:
                    found.append((target, f"macro {macro}", [(path, 0)] + [(p, 0) for p in users]))
    for target, entries in locals_by_target.items():
        for key, path, line in entries:
            others = public[target].get(key, set()) - {path}
            if others and not any(t == target and k == key for t, k, _ in found):
                found.append((target, key, sorted({(path, line)} | {(p, 0) for p in others})))

    root = os.path.commonpath([m for _, ms in batches.values() for m in ms])
    for target, key, places in found:
        print(f"{target.removesuffix('.dir')}: {key}")
        for path, line in places:
            print(f"    {os.path.relpath(path, root)}" + (f":{line}" if line else ""))
    print(f"{len(found)} names would clash in the unity batches of {build}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
