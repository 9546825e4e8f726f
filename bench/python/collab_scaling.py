"""How collaboration and single-slide reads scale with the deck, each beside opening the same deck.

Run against the module under test, pinned to one core:
    PYTHONPATH=build/dev/src/python taskset -c 3 python3 bench/python/collab_scaling.py [deck.pptx ...]
        [--runs 9] [--sections table,decks,synthetic,memory,targets] [--long-slides 240,900]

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
- targets: one row a deck (the largest shared-corpus decks with a story and txt-text.pptx, or the decks named; the
  four generated decks; and long generated decks of --long-slides slides, realworld_decks.long_deck, kept in the temp
  folder under velmora-bench-decks): the first keystroke's `apply_update` on a replica just opened and later ones (a
  peer replica's one-character insert taken as its `diff`) beside the open, against max(1 ms, 2% of the open); then,
  in a fresh process per deck, what the replica holds (malloc's bytes in use) and peaks at (resident high-water mark
  during the step) after the open, after that first update and with a `propose_json` of one edit left pending, all
  over the state before the open, beside what the open took, against max(1.3x the open, the open + 1 MB).
Each replica a timing opens is freed outside the timing, and a peak leaves out the file-backed pages (the module's
code run for the first time) the step brought in.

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

Targets, measured at ca3f6ae (Release module, taskset -c 4, median of 9) on a shared 8-core machine with a load
average of 10-11 from other builds. The long decks are realworld_decks.long_deck: 240 slides made 14.2 MB (8.07 MB of
XML) in 18.7 s, 900 slides 53.2 MB (30.7 MB of XML) in 70.8 s; the outlines of the custom-geometry slides are about
85% of their XML. These figures are the baseline before each replica stops holding its own copies of the document.

| deck | package | XML | slides | open | first keystroke | later keystrokes | held after open | held after first update | held with a proposal | peak of open | peak of first update | peak of proposal |
|---|---|---|---|---|---|---|---|---|---|---|---|---|
| txt-text.pptx | 0.02 MB | 0.04 MB | 2 | 0.281 ms | 0.116 ms 0.412x met | 0.040 ms 0.142x met | 0.09 MB 2.41x XML | 0.13 MB 1.51x met | 0.20 MB 2.24x met | 0.05 MB 1.35x XML | 0.11 MB 2.17x met | 0.16 MB 3.25x met |
| test_slides.pptx | 0.04 MB | 0.09 MB | 1 | 0.650 ms | 0.196 ms 0.302x met | 0.144 ms 0.221x met | 0.41 MB 4.45x XML | 0.50 MB 1.23x met | 0.64 MB 1.56x met | 0.36 MB 3.90x XML | 0.52 MB 1.46x met | 0.59 MB 1.64x met |
| shp-shapes.pptx | 0.13 MB | 0.11 MB | 2 | 0.529 ms | 0.203 ms 0.384x met | 0.090 ms 0.171x met | 0.20 MB 1.81x XML | 0.31 MB 1.56x met | 0.42 MB 2.1x met | 0.14 MB 1.29x XML | 0.32 MB 2.26x met | 0.39 MB 2.71x met |
| ph-populated-placeholders.pptx | 0.17 MB | 0.16 MB | 9 | 0.698 ms | 0.208 ms 0.298x met | 0.066 ms 0.0947x met | 0.25 MB 1.60x XML | 0.37 MB 1.48x met | 0.50 MB 1.99x met | 0.20 MB 1.28x XML | 0.37 MB 1.84x met | 0.47 MB 2.33x met |
| lecture | 2.00 MB | 0.22 MB | 28 | 8.503 ms | 1.236 ms 0.145x over | 0.042 ms 0.00499x met | 3.08 MB 13.89x XML | 4.08 MB 1.33x over | 4.56 MB 1.48x over | 3.00 MB 13.54x XML | 4.39 MB 1.46x over | 4.92 MB 1.64x over |
| report | 2.78 MB | 0.27 MB | 32 | 13.1 ms | 3.986 ms 0.305x over | 0.049 ms 0.00378x met | 5.22 MB 19.24x XML | 8.09 MB 1.55x over | 9.15 MB 1.75x over | 5.12 MB 18.87x XML | 9.48 MB 1.85x over | 9.56 MB 1.87x over |
| geometry | 0.97 MB | 2.31 MB | 20 | 14.8 ms | 2.139 ms 0.144x over | 0.045 ms 0.00303x met | 5.94 MB 2.57x XML | 7.57 MB 1.27x met | 8.39 MB 1.41x over | 5.35 MB 2.32x XML | 7.72 MB 1.44x over | 8.02 MB 1.5x over |
| technical | 1.90 MB | 0.30 MB | 36 | 11.6 ms | 6.072 ms 0.525x over | 0.046 ms 0.00395x met | 5.47 MB 18.32x XML | 9.93 MB 1.81x over | 11.7 MB 2.14x over | 5.33 MB 17.85x XML | 11.9 MB 2.24x over | 12.5 MB 2.34x over |
| long, 240 slides | 14.2 MB | 8.07 MB | 240 | 97.4 ms | 37.1 ms 0.381x over | 0.093 ms 0.000952x met | 41.0 MB 5.08x XML | 61.2 MB 1.49x over | 69.6 MB 1.7x over | 38.6 MB 4.79x XML | 68.7 MB 1.78x over | 71.4 MB 1.85x over |
| long, 900 slides | 53.2 MB | 30.7 MB | 900 | 384.7 ms | 177.4 ms 0.461x over | 0.383 ms 0.000996x met | 153.6 MB 5.00x XML | 228.3 MB 1.49x over | 259.8 MB 1.69x over | 144.9 MB 4.72x XML | 255.9 MB 1.77x over | 264.4 MB 1.82x over |

Later keystrokes meet the bound on every deck (0.04-0.38 ms) but grow with the deck: 0.09 ms at 240 slides, 0.38 ms at
900. The first keystroke after an open meets it only on the corpus decks (under 1 ms): on the generated decks it
takes 0.14-0.53x the open (1.2-6.1 ms), on the long decks 0.38x and 0.46x (37 and 177 ms), as it builds the copy kept
warm for later updates. On the generated and long decks what the replica holds grows to 1.27-1.81x the open with
that first update (by 20 MB and 75 MB on the long decks, 1.49x both) and to 1.41-2.14x with a proposal left pending
(which builds the base proposals fork on); the corpus decks stay within the open + 1 MB. The peaks follow (1.44-2.24x
and 1.5-2.34x). Freeing a replica, which the open and the first-after-open rows used to time with
them, took about 5% of the open and 20-30% of the first update (the technical deck: open 10.5 -> 10.0 ms, first
update 6.2 -> 4.7 ms; 240 slides: 99 -> 95 ms and 40 -> 34 ms); the peaks, which used to count the module's code
run for the first time, lose about 2 MB over a first update and proposal, most of the peak on a small deck.
"""
import argparse
import hashlib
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
LONG_DECK_SLIDES = "240,900"  # about 8 MB and 30 MB of XML
TARGET_CORPUS_DECKS = 3  # the largest shared-corpus decks with a story (by XML) the targets table adds


def median_of(runs, work, setup=None):
    times = []
    for _ in range(runs):
        if setup:
            setup()
        start = time.perf_counter()
        work()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def open_time(data, runs):
    """The median `open_collaborative` of `data`. Each replica is freed on the next run's setup, outside the
    timing."""
    held = []
    return median_of(runs, lambda: held.append(Presentation.open_collaborative(data, client_id=9)), held.clear)


def first_after_open(data, runs, work):
    """The median of `work(replica)` on a replica of `data` just opened (client 4), a fresh one each run, freed on
    the next run's setup, outside the timing."""
    fresh = []

    def reopen():
        fresh.clear()
        fresh.append(Presentation.open_collaborative(data, client_id=4))

    return median_of(runs, lambda: work(fresh[-1]), reopen)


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


def one_edit_proposal(slide_id, shape_id):
    """A `propose_json` request of one edit: the shape's rectangle set."""
    return json.dumps({"agentId": "bench", "edits": [
        {"type": "setShapeRect", "slideId": slide_id, "shapeId": shape_id,
         "rect": {"x": 5, "y": 6, "width": 700000, "height": 300000}}]})


def rows(name, data, runs):
    opened = open_time(data, runs)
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

    proposal = one_edit_proposal(slide_id, shape_id)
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
    updates = two_updates(data)
    cold = None if updates is None else first_after_open(data, runs, lambda deck: deck.apply_update(updates[0]))
    first = first_after_open(data, runs, lambda deck: deck.slide(0))
    deck = Presentation.open_collaborative(data, client_id=9)
    deck.slide(0)
    return state, cold, first, median_of(runs, lambda: deck.slide(0))


def keystroke_target(opened):
    """The issue's bound for one keystroke's `apply_update`: 1 ms or 2% of `open_collaborative`, the larger."""
    return max(1e-3, 0.02 * opened)


def memory_target(opened):
    """The bound on what a replica holds or peaks at once it has taken updates or a proposal: 1.3x what the open
    took, or (on a small deck) the open and 1 MB, the larger."""
    return max(1.3 * opened, opened + 1e6)


def ms(seconds):
    return f"{seconds * 1e3:.3f}" if seconds < 0.01 else f"{seconds * 1e3:.1f}"


def mb(size):
    return f"{size / 1e6:.2f} MB" if size < 1e7 else f"{size / 1e6:.1f} MB"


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
        met = key is not None and key <= keystroke_target(opened)
        keys_met += met
        worst_slide = max(worst_slide, measured.get("slide(i) warm", 0.0))
        slides_over += measured.get("slide(i) warm", 0.0) > 2e-4
        verdict = "-" if key is None else ("met" if met else f"over ({ms(keystroke_target(opened))})")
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
        bound = keystroke_target(large["open_collaborative"])
        print(f"keystroke at {2 * n} slides: {ms(key)} ms against the bound {ms(bound)} ms"
              f" ({'met' if key <= bound else 'over'}); growth {growth:.2f}x against at most 1.3x"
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


# What the scripts measuring memory in a fresh process share: malloc's bytes in use and the resident high-water mark
# (`mark` resets the mark and notes both, `since` reads both over a mark), the module warmed up on the minimal deck,
# the deck's bytes as `data` and the other files named as `blobs`. The high-water mark leaves out the file-backed
# pages the step brought in (the module's code run for the first time: about 2 MB for a first update and proposal,
# most of the peak on a small deck).
MEMORY_PRELUDE = r"""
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

def mark():
    reset_peak()
    return status('VmRSS'), allocated(), status('RssFile')

def since(base):
    return [allocated() - base[1], status('VmHWM') - base[0] - (status('RssFile') - base[2])]

minimal, deck_path, *blob_paths = sys.argv[1:]
Presentation.open_collaborative(open(minimal, 'rb').read(), client_id=4).snapshot()
data = open(deck_path, 'rb').read()
blobs = [open(path, 'rb').read() for path in blob_paths]
figures = []
"""

# Each step over the state before it: the open, two updates (the blobs), two validations and a proposal left pending.
WARM_COPY_SCRIPT = MEMORY_PRELUDE + r"""
base = mark()
deck = Presentation.open_collaborative(data, client_id=4)
figures += since(base)
for update in blobs:
    base = mark()
    deck.apply_update(update)
    figures += since(base)
slide = next(slide for slide in deck.snapshot().slides if slide.shapes)
for _ in range(2):
    request = json.dumps({"expectVersion": deck.version(), "steps": [
        {"op": "setShapeRect", "target": {"slideId": slide.id, "shapeId": slide.shapes[0].id},
         "rect": {"x": 5, "y": 6, "width": 700000, "height": 300000}}]})
    base = mark()
    deck.validate_edits_json(request)
    figures += since(base)
proposal = json.dumps({"agentId": "bench", "edits": [
    {"type": "setShapeRect", "slideId": slide.id, "shapeId": slide.shapes[0].id,
     "rect": {"x": 5, "y": 6, "width": 700000, "height": 300000}}]})
base = mark()
deck.propose_json(proposal)
figures += since(base)
print(*figures)
"""

# Each step over the state before the open (the high-water mark reset before each): the open, then the first peer
# update (the first blob), then a proposal (the second) left pending.
TARGETS_SCRIPT = MEMORY_PRELUDE + r"""
start = mark()
deck = Presentation.open_collaborative(data, client_id=4)
figures += since(start)
reset_peak()
deck.apply_update(blobs[0])
figures += since(start)
reset_peak()
deck.propose_json(blobs[1].decode())
figures += since(start)
print(*figures)
"""


def in_fresh_process(script, data, *blobs):
    """The figures `script` prints, run in a fresh process on the deck `data` and the `blobs`."""
    with tempfile.TemporaryDirectory() as folder:
        paths = [Path(folder) / f"{n}.bin" for n in range(1 + len(blobs))]
        for path, content in zip(paths, (data, *blobs)):
            path.write_bytes(content)
        return list(map(int, subprocess.run(
            [sys.executable, "-c", script, str(CORPUS / "minimal.pptx"), *map(str, paths)],
            capture_output=True, text=True, check=True).stdout.split()))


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
        inflated = inflated_size(data)
        figures = in_fresh_process(WARM_COPY_SCRIPT, data, *updates)
        cells = [f"{kept / 1e6:.2f} / {peak / 1e6:.2f} MB ({kept / inflated:.2f}x / {peak / inflated:.2f}x)"
                 for kept, peak in zip(figures[0::2], figures[1::2])]
        print(f"| {name} | {inflated / 1e6:.2f} MB | " + " | ".join(cells) + " |")
        sys.stdout.flush()


def read_memory(name, data):
    """What reading one slide leaves held and its peak, over the deck's inflated size, measured in a fresh process
    after opening (kept slide reads stay with the deck; a read that keeps nothing frees them again)."""
    inflated = inflated_size(data)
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


def inflated_size(data, xml_only=False):
    """The package's parts inflated (with `xml_only`, its XML parts and relationships only), in bytes."""
    return sum(info.file_size for info in zipfile.ZipFile(io.BytesIO(data)).infolist()
               if not xml_only or info.filename.endswith((".xml", ".rels")))


def long_deck(slides):
    """`realworld_decks.long_deck` of `slides` slides, kept in the temp folder under the slide count and a hash of
    the generator's source (generating one takes about 0.08 s a slide)."""
    source = hashlib.sha256(Path(realworld_decks.__file__).read_bytes()).hexdigest()[:12]
    path = Path(tempfile.gettempdir()) / "velmora-bench-decks" / f"long-{slides}-{source}.pptx"
    if path.exists():
        return path.read_bytes()
    start = time.perf_counter()
    data = realworld_decks.long_deck(slides)
    print(f"generated a long deck of {slides} slides in {time.perf_counter() - start:.1f} s:"
          f" {len(data) / 1e6:.1f} MB, {inflated_size(data, xml_only=True) / 1e6:.1f} MB of XML; kept as {path}")
    path.parent.mkdir(exist_ok=True)
    partial = path.with_suffix(".part")
    partial.write_bytes(data)
    partial.rename(path)
    return data


def targets(data, runs):
    """The targets table's figures for a deck with a story (else None): the open; the first keystroke's
    `apply_update` on a replica just opened and later ones (a peer replica's one-character insert taken as its
    `diff`); then, in a fresh process, what the replica holds and peaks at after the open, after that first
    update and with one proposal left pending, each over the state before the open."""
    probe = Presentation.open_collaborative(data, client_id=9)
    found = first_story(probe)
    if found is None or found[3] is None:
        return None
    _, slide_id, shape_id, story_id = found
    first_update = two_updates(data)[0]
    return {
        "slides": len(probe.snapshot().slides),
        "open": open_time(data, runs),
        "first keystroke": first_after_open(data, runs, lambda deck: deck.apply_update(first_update)),
        "later keystrokes": apply_updates(data, runs, lambda deck: deck.insert_text(story_id, 0, "x")),
        "memory": in_fresh_process(TARGETS_SCRIPT, data, first_update,
                                   one_edit_proposal(slide_id, shape_id).encode()),
    }


# The targets table's columns after the deck's sizes: the open, then each figure held against a bound.
TARGET_TIMES = ("first keystroke", "later keystrokes")
TARGET_MEMORY = {"held": ("held after open", "held after first update", "held with a proposal"),
                 "peak": ("peak of open", "peak of first update", "peak of proposal")}
TARGET_BOUNDED = TARGET_TIMES + TARGET_MEMORY["held"][1:] + TARGET_MEMORY["peak"][1:]


def print_targets_table(named, runs):
    """One row a deck: each keystroke's `apply_update` beside the open, against max(1 ms, 2% of the open); what the
    replica holds (malloc's bytes in use) and peaks at (resident high-water mark) after its first peer update and
    with a proposal pending, beside what the open took, against max(1.3x the open, the open + 1 MB)."""
    print("time: median ms, ratio to the open, against max(1 ms, 2% of open); memory over the state before the"
          " open: after the open in MB and over the deck's XML, then in MB, as a ratio to the open and against"
          " max(1.3x open, open + 1 MB); held = malloc's bytes in use, peak = resident high-water mark during the"
          " step\n")
    columns = ("open",) + TARGET_TIMES + TARGET_MEMORY["held"] + TARGET_MEMORY["peak"]
    print("| deck | package | XML | slides | " + " | ".join(columns) + " |")
    print("|---|---|---|---|" + "---|" * len(columns))
    met = dict.fromkeys(TARGET_BOUNDED, 0)
    measured_decks = 0
    for name, data in named:
        measured = targets(data, runs)
        if measured is None:
            print(f"| {name} | no story |")
            continue
        opened, xml = measured["open"], inflated_size(data, xml_only=True)
        cells = {"open": f"{ms(opened)} ms"}

        def check(column, value, base, bound, shown):
            met[column] += value <= bound
            cells[column] = f"{shown} {ratio(value, base)} {'met' if value <= bound else 'over'}"

        for column in TARGET_TIMES:
            check(column, measured[column], opened, keystroke_target(opened), f"{ms(measured[column])} ms")
        for kind, figures in (("held", measured["memory"][0::2]), ("peak", measured["memory"][1::2])):
            after_open, *later = TARGET_MEMORY[kind]
            cells[after_open] = f"{mb(figures[0])} {figures[0] / xml:.2f}x XML"
            for column, value in zip(later, figures[1:]):
                check(column, value, figures[0], memory_target(figures[0]), mb(value))
        print(f"| {name} | {mb(len(data))} | {mb(xml)} | {measured['slides']} | "
              + " | ".join(cells[column] for column in columns) + " |")
        measured_decks += 1
        sys.stdout.flush()
    print(f"met, of {measured_decks} decks: " + ", ".join(f"{column} {count}" for column, count in met.items()))


def target_corpus(corpus):
    """The largest shared-corpus decks with a story, by XML, and txt-text.pptx (a small deck)."""
    stories = [(name, data) for name, data in corpus
               if (found := first_story(Presentation.open_collaborative(data, client_id=9))) and found[3]]
    largest = sorted(stories, key=lambda item: inflated_size(item[1], xml_only=True))[-TARGET_CORPUS_DECKS:]
    return [item for item in corpus if item[0] == "txt-text.pptx" and item not in largest] + largest


SECTIONS = ("table", "decks", "synthetic", "memory", "targets")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("decks", nargs="*", type=Path, help="decks to measure instead of the shared corpus")
    parser.add_argument("--runs", type=int, default=9, help="runs a median is taken of (default 9)")
    parser.add_argument("--sections", default=",".join(SECTIONS),
                        help="which of " + ", ".join(SECTIONS) + " to run (comma-separated; default all)")
    parser.add_argument("--long-slides", default=LONG_DECK_SLIDES,
                        help="slide counts of the long generated decks the targets section measures"
                             f" (comma-separated, empty for none; default {LONG_DECK_SLIDES})")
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
    if "targets" in sections:
        print("\n## Targets: keystrokes beside the open, and what a replica holds beside what the open took\n")
        long = [(f"long, {n} slides", long_deck(int(n))) for n in args.long_slides.split(",") if n]
        picked = corpus if args.decks else target_corpus(corpus)
        generated = [(name, data) for name, (_, data) in zip(realworld_decks.DECKS, real)]
        print_targets_table(picked + generated + long, runs)
    print(f"\nload average at the end {' '.join(f'{x:.2f}' for x in os.getloadavg())}")


if __name__ == "__main__":
    main()
