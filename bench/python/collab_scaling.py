"""How collaboration and single-slide reads scale with the deck, each beside opening the same deck.

Run against the module under test, pinned to one core:
    PYTHONPATH=build/dev/src/python taskset -c 3 python3 bench/python/collab_scaling.py [deck.pptx ...]
        [--runs 9] [--sections table,decks,synthetic,memory]

Sections (each time a median of --runs, each beside `open_collaborative` of the same deck as a ratio):
- table: the scaling issue's table, from four seeded real-world-like decks (realworld_decks.py: a lecture, a report,
  a custom-geometry and a technical deck of the sizes the issue measured) and txt-text.pptx: full state size, one
  keystroke's `apply_update` (warm, and the first after an open), `open_collaborative`, `slide(0)` first and warm.
- decks: one compact row per deck (the generated ones, then every shared-corpus deck or the decks named): `apply_update`
  of one keystroke, of one shape move and of a batch of 100 edits, each made on a peer replica and taken as its
  `diff`; `slide(i)` and `story(id)` read twice in a row (warm) and right after one local edit; a one-slide
  `read_content_json`; a local shape move, the undo of one local edit and the `diff` of one local edit (the sender's
  side); `validate_edits_json` with one step; `propose_json` with one edit; whether the keystroke meets max(1 ms, 2%
  of the open).
- synthetic: a synthetic deck of n and of 2n slides, the same rows, and the n -> 2n growth of each.
- memory: in a fresh process per deck, what `open_collaborative` and the first and second `apply_update` of a shape
  move keep (malloc's bytes in use) and peak at (resident high-water mark), over the deck's inflated size; then what a
  `slide(0)` read keeps.

Measured at 5f96a44 (Release module, taskset -c 3, median of 7) on a shared 4-core machine with a load average of
4-5 from other builds: timings of a few ms move by up to 2x between runs; the memory figures repeat.

| deck | package | slides | full state | apply_update, one keystroke | the same, first after open | open_collaborative | slide(0) first read | slide(0) warm |
|---|---|---|---|---|---|---|---|---|
| lecture | 2.00 MB | 28 | 2.96 MB | 0.084 ms (0.0036x) | 6.80 ms (0.29x) | 23.4 ms | 1.03 ms (0.044x) | 0.004 ms |
| report | 2.78 MB | 32 | 4.36 MB | 0.074 ms (0.0019x) | 14.3 ms (0.37x) | 38.9 ms | 2.19 ms (0.056x) | 0.003 ms |
| geometry | 0.97 MB | 20 | 3.96 MB | 0.048 ms (0.0013x) | 8.71 ms (0.23x) | 38.4 ms | 6.24 ms (0.16x) | 0.003 ms |
| technical | 1.90 MB | 36 | 3.50 MB | 0.111 ms (0.0035x) | 18.1 ms (0.57x) | 31.7 ms | 8.49 ms (0.27x) | 0.005 ms |
| txt-text.pptx | 0.02 MB | 2 | 0.03 MB | 0.060 ms (0.15x) | 0.161 ms (0.39x) | 0.410 ms | 0.093 ms (0.23x) | 0.003 ms |

Shared corpus: one keystroke's apply_update meets max(1 ms, 2% of the open) on all 28 decks with a story (0.03-0.16
ms); warm slide(i) at most 0.013 ms, after one edit at most 0.07 ms; validate_edits_json one step 0.1-0.8x open
(0.07-0.43x on the generated decks), and after forks followed the change 0.07-0.21 ms (0.08-0.72x of opens of
0.2-1.6 ms) on the corpus and 0.15-0.20 ms (0.010-0.020x) on the generated decks. Synthetic deck, 40 -> 80 slides: open 4.0 -> 8.7 ms; keystroke 0.102 -> 0.126
ms (growth 1.23x); shape move 0.107 -> 0.132 ms; 100 edits 0.27 -> 0.46 ms; slide(i) after one edit 0.035 -> 0.037
ms; validate_edits_json 3.1 -> 9.5 ms and propose_json 1.6 -> 4.3 ms (the fork and the rehearsal still copied the
whole document: one allocation per item and branch, and the same functions dominate at both sizes).
Batches on trials (the module before against the one with them, side by side, taskset -c 0 and -c 1, median of 7):
validate_edits_json 2.96 -> 1.25 ms at 40 slides and 6.93 -> 2.58 ms at 80 (growth 2.34x -> 2.06x); propose_json,
which keeps its fork, is unchanged (1.31 -> 1.35 ms, 3.49 -> 3.14 ms). A batch now runs its steps and its rehearsal
as trials on a second copy that follows the live document and takes each trial back, instead of copying the whole
document twice; what still grows with the deck is reading the staged deck back (each story's marks are checked, the
kept slide reads are copied) and comparing it with the planned one.
Forks that follow the change (the module before against the one with them, side by side, taskset -c 2 and -c 3,
median of 7, on an 8-core machine with other work running): validate_edits_json 1.22 -> 0.215 ms at 40 slides and
2.68 -> 0.295 ms at 80 (growth 2.19x -> 1.37x; 0.37x -> 0.043x of the open); propose_json 1.27 -> 0.119 ms and 2.92
-> 0.128 ms (growth 2.31x -> 1.07x). Proposals, previews and proposal renders fork on trials of the same base as
batches, and a proposal keeps the update its fork added rather than the fork. The base's reads are brought up to the
live deck before each trial (taking the live session's kept slide reads), and the trial's deck is checked as the
warm copy checks a peer's update: only the slides, stories and shapes the trial touched are read and checked again,
and the staged deck shares every other slide with the planned one, so they compare without looking. A fork's scratch
session views the live session's kept reads instead of copying them. What still grows with the deck: indexing the
staged deck's slides and stories by id, and walking the slide order.
The sender's side (synthetic deck, 40 -> 80 slides, same conditions, the module before these rows were added against
the one they were added with): a local shape move 0.018 -> 0.039 ms before (2.1x growth), 0.004 -> 0.004 ms after;
the undo of one edit 0.017 -> 0.038 ms before, 0.002 -> 0.002 ms after; the diff of one edit 0.035 -> 0.076 ms
before, 0.001 -> 0.001 ms after. Before, each captured edit compared every root of the undo scope entry by entry with
the edit's root, and each diff scanned every block of the store for its deleted ids.
The first apply_update after an open copies the live document block for block when it has never held a deletion
(else it builds the copy from the full state), and reads the copy with the session's package while both hold the
same package data: before, the same row read 18-50 ms (0.9-2.1x open).
Memory: open_collaborative keeps 1.4-2.6x the inflated size of the generated decks; the first apply_update keeps
another 0.46-2.1x (peak 0.73-3.2x; before, 4.5-6.9x and peak 7.5-10.9x, when the copy parsed its own package); the
second keeps and peaks at nothing more. The 80-slide synthetic deck (0.53 MB inflated, many small records) keeps 14x
after the first update. slide(0) on the 80-slide synthetic deck keeps 2.30 MB (4.3x), on cht-chart-type.pptx 0.20 MB
(0.13x): the kept slide reads.
The first validate_edits_json (after the two updates) keeps 4.4-5.8x the inflated size of the generated decks (peak
5.8-7.8x), against 3.1-4.4x (peak 4.7-6.8x) before batches ran on trials: the cached full state and the kept slide
reads as before, and now the base that batches fork on, 1.2-1.4x; the second keeps nothing more.
A proposal left pending keeps 0.01-0.03 MB on every measured deck (its preview shares the fork's slide reads, and
what accepting it commits is kept as an update), against 0.29-4.33 MB (0.19-2.01x) on the generated and corpus decks
and 7.2 MB (13.6x) on the 80-slide synthetic deck before, when it kept its fork. The first validation keeps as much
as before (the base's reads share the live session's slides) and peaks lower (16.8x against 26.3x the inflated size
on that deck), as its decks are no longer copied.
"""
import argparse
import io
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

from pptx import Presentation as Peer
from pptx.util import Emu

import realworld_decks
from _velmora_pptx import Presentation
from timing import CORPUS

SYNTHETIC_SLIDES = 40
SYNTHETIC_ROUNDS = 3


def median_of(runs, work, setup=None):
    times = []
    for _ in range(runs):
        if setup:
            setup()
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def synthetic_deck(slides):
    deck = Peer()
    layout = deck.slide_layouts[1]
    for n in range(slides):
        slide = deck.slides.add_slide(layout)
        slide.shapes.title.text = f"Slide {n}"
        body = slide.placeholders[1].text_frame
        body.text = "First point of the slide, with some words in it"
        for p in range(4):
            body.add_paragraph().text = f"Point {p} of slide {n}: a line of ordinary text"
        for s in range(6):
            box = slide.shapes.add_shape(1, Emu(100000 * s), Emu(4000000), Emu(900000), Emu(500000))
            box.text_frame.text = f"box {s}"
    out = io.BytesIO()
    deck.save(out)
    return out.getvalue()


def first_story(deck):
    """The first slide that holds a story, with that story and its shape; else the first slide with a shape, with
    no story; else none."""
    slides = deck.snapshot().slides
    for index, slide in enumerate(slides):
        for shape in slide.shapes:
            if shape.stories:
                return index, slide.id, shape.id, shape.stories[0].id
    for index, slide in enumerate(slides):
        if slide.shapes:
            return index, slide.id, slide.shapes[0].id, None
    return None


class Pair:
    """Replica a makes the edits, replica b applies them."""

    def __init__(self, data):
        self.a = Presentation.open_collaborative(data, client_id=2)
        self.b = Presentation.open_collaborative(data, client_id=4)

    def update(self, edit):
        before = self.b.state_vector()
        edit(self.a)
        return self.a.diff(before)


def apply_updates(data, runs, edit):
    """The median `apply_update` of one `edit` on a replica that has already applied one update (the first after an
    open may build what later updates reuse; the issue table measures it on its own)."""
    pair = Pair(data)
    pair.b.apply_update(pair.update(edit))
    updates = []

    def make():
        updates.append(pair.update(edit))

    def apply():
        pair.b.apply_update(updates.pop())

    return median_of(runs, apply, make)


def rows(name, data, runs):
    opened = median_of(runs, lambda: Presentation.open_collaborative(data, client_id=9))
    probe = Presentation.open_collaborative(data, client_id=9)
    found = first_story(probe)
    out = {"open_collaborative": opened}
    if found is None:
        return out
    index, slide_id, shape_id, story_id = found
    step = [0]

    def keystroke(deck):
        deck.insert_text(story_id, 0, "x")

    def move(deck):
        step[0] += 1
        deck.move_shape(slide_id, shape_id, 1000 + step[0], 2000)

    def batch(deck):
        for k in range(50):
            keystroke(deck)
            move(deck)

    def batch_of_moves(deck):
        for k in range(100):
            move(deck)

    edit = keystroke if story_id else move
    if story_id:
        out["apply_update keystroke"] = apply_updates(data, runs, keystroke)
    out["apply_update shape move"] = apply_updates(data, runs, move)
    out["apply_update 100 edits"] = apply_updates(data, max(3, runs // 3), batch if story_id else batch_of_moves)

    deck = Presentation.open_collaborative(data, client_id=5)
    deck.slide(index)
    out["slide(i) warm"] = median_of(runs, lambda: deck.slide(index))
    out["slide(i) after one edit"] = median_of(runs, lambda: deck.slide(index), lambda: edit(deck))
    if story_id:
        out["story(id) warm"] = median_of(runs, lambda: deck.story(story_id))
        out["story(id) after one edit"] = median_of(runs, lambda: deck.story(story_id), lambda: edit(deck))
    # The sender's side: a local edit, its undo, and the diff a peer is sent.
    out["local shape move"] = median_of(runs, lambda: move(deck))
    out["local undo of one edit"] = median_of(runs, deck.undo, lambda: edit(deck))
    vectors = []
    out["diff of one edit"] = median_of(runs, lambda: deck.diff(vectors[-1]),
                                        lambda: (vectors.append(deck.state_vector()), edit(deck)))
    request = json.dumps({"slideIds": [slide_id]})
    out["read_content_json one slide"] = median_of(runs, lambda: deck.read_content_json(request))

    def one_step():
        return json.dumps({"expectVersion": deck.version(), "steps": [
            {"op": "setShapeRect", "target": {"slideId": slide_id, "shapeId": shape_id},
             "rect": {"x": 5, "y": 6, "width": 700000, "height": 300000}}]})

    out["validate_edits_json one step"] = median_of(runs, lambda: deck.validate_edits_json(one_step()))

    proposal = json.dumps({"agentId": "bench", "edits": [
        {"type": "setShapeRect", "slideId": slide_id, "shapeId": shape_id,
         "rect": {"x": 5, "y": 6, "width": 700000, "height": 300000}}]})
    pending = []

    def propose():
        pending.append(json.loads(deck.propose_json(proposal))["id"])

    def drop_pending():
        while pending:
            deck.reject_proposal(pending.pop())

    out["propose_json one edit"] = median_of(runs, propose, drop_pending)
    drop_pending()
    return out


def first_reads(data, runs):
    """What the issue's table names beside the rows: the full state's size; the first keystroke's `apply_update` on
    a replica just opened (which may build what later updates reuse; None without a story); `slide(0)` read first
    after an open (what a viewer joining the deck meets) and again (warm)."""
    state = len(Presentation.open_collaborative(data, client_id=9).state_as_update())
    fresh = []

    def reopen():
        fresh.append(Presentation.open_collaborative(data, client_id=4))

    updates = two_updates(data)
    cold = None if updates is None else median_of(runs, lambda: fresh.pop().apply_update(updates[0]), reopen)
    first = median_of(runs, lambda: fresh.pop().slide(0), reopen)
    deck = Presentation.open_collaborative(data, client_id=9)
    deck.slide(0)
    return state, cold, first, median_of(runs, lambda: deck.slide(0))


def keystroke_target(measured):
    """The issue's bound for one keystroke's `apply_update`: 1 ms or 2% of `open_collaborative`, the larger."""
    return max(1e-3, 0.02 * measured["open_collaborative"])


def ms(seconds):
    return f"{seconds * 1e3:.3f}" if seconds < 0.01 else f"{seconds * 1e3:.1f}"


def ratio(value, opened):
    return f"{value / opened:.3g}x"


def print_issue_table(named, runs):
    """The issue's table again: deck, full state, one keystroke's apply_update, open_collaborative, slide(0)."""
    print("| deck | package | slides | full state | apply_update, one keystroke | the same, first after open"
          " | open_collaborative | slide(0) first read | slide(0) warm |")
    print("|---|---|---|---|---|---|---|---|---|")
    for name, data, measured in named:
        state, cold, first, warm = first_reads(data, runs)
        opened = measured["open_collaborative"]

        def cell(value):
            return "no story" if value is None else f"{ms(value)} ms ({ratio(value, opened)})"

        slides = Presentation.open(data).slide_count
        print(f"| {name} | {len(data) / 1e6:.2f} MB | {slides} | {state / 1e6:.2f} MB"
              f" | {cell(measured.get('apply_update keystroke'))} | {cell(cold)} | {ms(opened)} ms | {cell(first)}"
              f" | {cell(warm)} |")
        sys.stdout.flush()


COLUMNS = [("apply_update keystroke", "key"), ("apply_update shape move", "move"), ("apply_update 100 edits", "100"),
           ("slide(i) warm", "slide"), ("slide(i) after one edit", "slide ed"), ("story(id) warm", "story"),
           ("story(id) after one edit", "story ed"), ("read_content_json one slide", "rcj 1"),
           ("local shape move", "move loc"), ("local undo of one edit", "undo"), ("diff of one edit", "diff"),
           ("validate_edits_json one step", "validate")]


def print_compact_table(named):
    """One row a deck: open_collaborative in ms, then each measurement as ms and its ratio to the open."""
    print("cells: median ms / ratio to open_collaborative; key = apply_update of one keystroke, move = of one shape"
          " move, 100 = of 100 edits; slide, story = warm, 'ed' = right after one local edit; rcj 1 ="
          " read_content_json of one slide; move loc, undo, diff = a local shape move, the undo of one local edit"
          " and the diff of one local edit; target = the issue's keystroke bound max(1 ms, 2% of open)")
    print("| deck | open ms | " + " | ".join(short for _, short in COLUMNS) + " | key target |")
    print("|---|---|" + "---|" * len(COLUMNS) + "---|")
    keys_met = slides_over = 0
    worst_slide = 0.0
    for name, data, measured in named:
        opened = measured["open_collaborative"]
        cells = []
        for what, _ in COLUMNS:
            value = measured.get(what)
            cells.append("-" if value is None else f"{ms(value)} / {ratio(value, opened)}")
        key = measured.get("apply_update keystroke")
        met = key is not None and key <= keystroke_target(measured)
        keys_met += met
        worst_slide = max(worst_slide, measured.get("slide(i) warm", 0.0))
        slides_over += measured.get("slide(i) warm", 0.0) > 2e-4
        verdict = "-" if key is None else ("met" if met else f"over ({ms(keystroke_target(measured))})")
        print(f"| {name} | {ms(opened)} | " + " | ".join(cells) + f" | {verdict} |")
        sys.stdout.flush()
    with_key = sum("apply_update keystroke" in m for _, _, m in named)
    print(f"keystroke bound met on {keys_met} of {with_key} decks with a story; warm slide(i) at most"
          f" {worst_slide * 1e3:.3f} ms ({slides_over} decks over 0.2 ms)")


def print_growth(small, large, n):
    """The synthetic deck at n and 2n slides: each measurement, its ratio to the open, and the n -> 2n factor."""
    print(f"| synthetic deck | {n} slides | ratio | {2 * n} slides | ratio | growth {n} -> {2 * n} |")
    print("|---|---|---|---|---|---|")
    for what in small:
        a, b = small[what], large.get(what)
        if b is None:
            continue
        print(f"| {what} | {ms(a)} ms | {ratio(a, small['open_collaborative'])} | {ms(b)} ms"
              f" | {ratio(b, large['open_collaborative'])} | {b / a:.2f}x |")
    key = large.get("apply_update keystroke")
    if key is not None:
        growth = key / small["apply_update keystroke"]
        print(f"keystroke at {2 * n} slides: {ms(key)} ms against the bound {ms(keystroke_target(large))} ms"
              f" ({'met' if key <= keystroke_target(large) else 'over'}); growth {growth:.2f}x against at most 1.3x"
              f" ({'met' if growth <= 1.3 else 'over'})")


def two_updates(data, moves=False):
    """Two keystrokes (or, with `moves` or without a story, two shape moves) made on a peer replica, each as the
    update a fresh replica of the deck (client 4) needs in turn; None for a deck without a shape."""
    found = first_story(Presentation.open_collaborative(data, client_id=9))
    if found is None or (found[3] is None and not moves):
        return None
    _, slide_id, shape_id, story = found
    if moves or story is None:
        edits = [lambda deck, x=x: deck.move_shape(slide_id, shape_id, x, 2000) for x in (1001, 1002)]
    else:
        edits = [lambda deck, text=text: deck.insert_text(story, 0, text) for text in "xy"]
    pair = Pair(data)
    first = pair.update(edits[0])
    pair.b.apply_update(first)
    return first, pair.update(edits[1])


WARM_COPY_SCRIPT = r"""
import ctypes, json, re, sys
from _velmora_pptx import Presentation

class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in
                ("arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks", "fordblks",
                 "keepcost")]

libc = ctypes.CDLL(None)
libc.mallinfo2.restype = MallInfo2

def allocated():
    info = libc.mallinfo2()
    return info.uordblks + info.hblkhd

def status(key):
    return int(re.search(key + r':\s+(\d+)', open('/proc/self/status').read()).group(1)) * 1024

def reset_peak():
    open('/proc/self/clear_refs', 'w').write('5')

minimal, deck_path, first_path, second_path = sys.argv[1:]
Presentation.open_collaborative(open(minimal, 'rb').read(), client_id=4).snapshot()
data = open(deck_path, 'rb').read()
updates = [open(first_path, 'rb').read(), open(second_path, 'rb').read()]
figures = []
reset_peak()
base_rss, base_alloc = status('VmRSS'), allocated()
deck = Presentation.open_collaborative(data, client_id=4)
figures += [allocated() - base_alloc, status('VmHWM') - base_rss]
for update in updates:
    reset_peak()
    base_rss, base_alloc = status('VmRSS'), allocated()
    deck.apply_update(update)
    figures += [allocated() - base_alloc, status('VmHWM') - base_rss]
slide = next(slide for slide in deck.snapshot().slides if slide.shapes)
for _ in range(2):
    request = json.dumps({"expectVersion": deck.version(), "steps": [
        {"op": "setShapeRect", "target": {"slideId": slide.id, "shapeId": slide.shapes[0].id},
         "rect": {"x": 5, "y": 6, "width": 700000, "height": 300000}}]})
    reset_peak()
    base_rss, base_alloc = status('VmRSS'), allocated()
    deck.validate_edits_json(request)
    figures += [allocated() - base_alloc, status('VmHWM') - base_rss]
proposal = json.dumps({"agentId": "bench", "edits": [
    {"type": "setShapeRect", "slideId": slide.id, "shapeId": slide.shapes[0].id,
     "rect": {"x": 5, "y": 6, "width": 700000, "height": 300000}}]})
reset_peak()
base_rss, base_alloc = status('VmRSS'), allocated()
deck.propose_json(proposal)
figures += [allocated() - base_alloc, status('VmHWM') - base_rss]
print(*figures)
"""


def print_warm_copy_memory(named):
    """What the replica keeps and peaks at for its first `apply_update` of a shape move (which may build a copy kept
    warm for the next) and for the second, then for its first `validate_edits_json` of one step (which builds the base
    batches fork on) and for the second, then for a `propose_json` of one edit left pending (its preview and what
    accepting it would commit are kept), over the deck's inflated size; malloc's bytes in use for what is kept, the
    resident high-water mark for the peak. Each deck is measured in a fresh process."""
    print("| deck | inflated | open_collaborative: kept / peak | first apply_update: kept / peak"
          " | second apply_update: kept / peak | first validate_edits_json: kept / peak"
          " | second validate_edits_json: kept / peak | propose_json, left pending: kept / peak |")
    print("|---|---|---|---|---|---|---|---|")
    for name, data in named:
        updates = two_updates(data, moves=True)
        if updates is None:
            continue
        inflated = sum(info.file_size for info in zipfile.ZipFile(io.BytesIO(data)).infolist())
        with tempfile.TemporaryDirectory() as folder:
            paths = [Path(folder) / f for f in ("deck.pptx", "first.bin", "second.bin")]
            for path, content in zip(paths, (data, *updates)):
                path.write_bytes(content)
            figures = list(map(int, subprocess.run(
                [sys.executable, "-c", WARM_COPY_SCRIPT, str(CORPUS / "minimal.pptx"), *map(str, paths)],
                capture_output=True, text=True, check=True).stdout.split()))
        cells = [f"{kept / 1e6:.2f} / {peak / 1e6:.2f} MB ({kept / inflated:.2f}x / {peak / inflated:.2f}x)"
                 for kept, peak in zip(figures[0::2], figures[1::2])]
        print(f"| {name} | {inflated / 1e6:.2f} MB | " + " | ".join(cells) + " |")
        sys.stdout.flush()


def read_memory(name, data):
    """What reading one slide leaves held and its peak, over the deck's inflated size, measured in a fresh process
    after opening (kept slide reads stay with the deck; a read that keeps nothing frees them again)."""
    inflated = sum(info.file_size for info in zipfile.ZipFile(io.BytesIO(data)).infolist())
    with tempfile.NamedTemporaryFile(suffix=".pptx") as file:
        file.write(data)
        file.flush()
        held, peak = held_and_peak(Path(file.name))
    print(f"memory of slide(0) on {name}: held {held / 1e6:.2f} MB, peak {peak / 1e6:.2f} MB"
          f" over {inflated / 1e6:.2f} MB inflated (held {held / inflated:.2f}x, peak {peak / inflated:.2f}x)")


def held_and_peak(path):
    script = ("import re; from _velmora_pptx import Presentation\n"
              "def status(key):\n"
              "    return int(re.search(key + r':\\s+(\\d+)', open('/proc/self/status').read()).group(1)) * 1024\n"
              f"Presentation.open(open({str(CORPUS / 'minimal.pptx')!r}, 'rb').read()).snapshot()\n"
              f"deck = Presentation.open(open({str(path)!r}, 'rb').read())\n"
              "open('/proc/self/clear_refs', 'w').write('5')\n"
              "base = status('VmRSS')\n"
              "deck.slide(0)\n"
              "print(base, status('VmRSS'), status('VmHWM'))\n")
    base, held, peak = map(int, subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                                               check=True).stdout.split())
    return held - base, peak - base


def inflated_size(data):
    return sum(info.file_size for info in zipfile.ZipFile(io.BytesIO(data)).infolist())


SECTIONS = ("table", "decks", "synthetic", "memory")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("decks", nargs="*", type=Path, help="decks to measure instead of the shared corpus")
    parser.add_argument("--runs", type=int, default=9, help="runs a median is taken of (default 9)")
    parser.add_argument("--sections", default=",".join(SECTIONS),
                        help="which of table, decks, synthetic, memory to run (comma-separated; default all)")
    args = parser.parse_args()
    sections = set(args.sections.split(","))
    runs = args.runs

    import _velmora_pptx
    print(f"module {_velmora_pptx.__file__}; cores {sorted(os.sched_getaffinity(0))}; load average"
          f" {' '.join(f'{x:.2f}' for x in os.getloadavg())}; median of {runs}")
    real = [(description, build()) for description, build in realworld_decks.DECKS.values()]
    paths = args.decks or sorted(CORPUS.glob("*.pptx"))
    corpus = [(path.name, path.read_bytes()) for path in paths]
    measured = {}

    def measure(name, data):
        if name not in measured:
            measured[name] = rows(name, data, runs)
        return measured[name]

    if "table" in sections:
        print("\n## The issue's table, from generated real-world decks (and the shared corpus's txt-text.pptx)\n")
        named = real + [(name, data) for name, data in corpus if name == "txt-text.pptx"]
        print_issue_table([(name, data, measure(name, data)) for name, data in named], runs)
    if "decks" in sections:
        print("\n## Every row, one line a deck: generated real-world decks, then the shared corpus\n")
        print_compact_table([(name, data, measure(name, data)) for name, data in real + corpus])
    if "synthetic" in sections:
        print(f"\n## Synthetic deck at n = {SYNTHETIC_SLIDES} and 2n = {2 * SYNTHETIC_SLIDES} slides\n")
        # Measured in alternating rounds, so that the load of a shared machine weighs on both sizes alike.
        decks = [synthetic_deck(n) for n in (SYNTHETIC_SLIDES, 2 * SYNTHETIC_SLIDES)]
        rounds = [[rows("synthetic", data, runs) for data in decks] for _ in range(SYNTHETIC_ROUNDS)]
        small, large = ({what: statistics.median(r[size][what] for r in rounds) for what in rounds[0][size]}
                        for size in (0, 1))
        print_growth(small, large, SYNTHETIC_SLIDES)
    if "memory" in sections:
        print("\n## Memory of apply_update (kept = malloc bytes in use after the call, peak = resident high-water"
              " mark during it, both over the state before; ratios over the deck's inflated size)\n")
        largest = max(corpus, key=lambda item: inflated_size(item[1]))
        synthetic = (f"synthetic, {2 * SYNTHETIC_SLIDES} slides", synthetic_deck(2 * SYNTHETIC_SLIDES))
        print_warm_copy_memory(real + [largest, synthetic])
        print()
        read_memory(largest[0], largest[1])
        read_memory(*synthetic)
    print(f"\nload average at the end {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    main()
