"""How collaboration and single-slide reads scale with the deck, each beside opening the same deck.

Run against the module under test, pinned to one core:
    PYTHONPATH=build/dev/src/python taskset -c 3 python3 bench/python/collab_scaling.py [deck.pptx ...]

For every shared-corpus deck (or the decks named on the command line) and for a synthetic deck of n and of 2n
slides, one row per measurement: the median time and its ratio to `open_collaborative` of the same deck.
Measured: `apply_update` of one keystroke, of one shape move and of a batch of 100 edits, each made on a peer
replica and taken as its `diff`; `slide(i)` and `story(id)` read twice in a row (warm) and right after one local
edit; a one-slide `read_content_json`; `validate_edits_json` with one step; `propose_json` with one edit.

Measured on a shared 8-core machine under load (Release module, taskset -c 5, median of 9), before and after the
session kept its slide reads (ms; "a -> b" is before -> after):

| deck | open_collaborative | slide(i) warm | slide(i) after one edit | read_content_json one slide | validate_edits_json one step | apply_update keystroke |
|---|---|---|---|---|---|---|
| txt-text.pptx | 0.32 | 0.031 -> 0.003 | 0.033 -> 0.012 | 0.040 -> 0.008 | 0.47 -> 0.25 | 0.45 -> 0.26 |
| tbl-cell.pptx | 0.55 | 0.171 -> 0.009 | 0.178 -> 0.058 | 0.287 -> 0.034 | 1.59 -> 0.75 | 0.92 -> 0.66 |
| shp-common-props.pptx | 0.95 | 0.146 -> 0.016 | 0.139 -> 0.099 | 0.124 -> 0.045 | 1.50 -> 1.30 | 1.08 -> 1.12 |
| synthetic, 40 slides | 4.4 | 1.464 -> 0.009 | 1.442 -> 0.036 | 1.495 -> 0.024 | 21.9 -> 9.8 | 16.6 -> 7.7 |
| synthetic, 80 slides | 9.2 | 4.855 -> 0.010 | 4.963 -> 0.037 | 5.077 -> 0.029 | 47.0 -> 21.6 | 29.5 -> 18.7 |

Over the whole shared corpus after the change: slide(i) warm at most 0.016 ms, after one edit at most 0.099 ms (the
edited slide read again), a one-slide read_content_json at most 0.045 ms. A slide of the synthetic decks read alone
costs about 0.037 ms (1.46 ms / 40 slides), the same as slide(i) after one edit. apply_update stays 1-2x
open_collaborative: its check still rebuilds and reads the whole scratch deck.
Forks made by copying the live document and its kept slide reads, instead of hydrating the cached full state and
reading the whole scratch deck (same machine, under load, taskset, median of 15; ms, before -> after):
validate_edits_json one step: 40 slides 19.6 -> 7.7, 80 slides 50.1 -> 16.6; propose_json one edit: 40 slides
10.9 -> 3.6, 80 slides 31.3 -> 7.6. Both still grow with the deck: the copy is one allocation per item and branch.
Memory: the kept slides hold about one deck snapshot: slide(0) on the 80-slide synthetic deck leaves 2.37 MB resident
over 0.53 MB inflated (4.45x; before, the same read peaked at 1.85 MB, 3.48x, and kept nothing); cht-chart-type.pptx
0.26 MB over 1.52 MB inflated (0.17x).
"""
import io
import json
import statistics
import subprocess
import sys
import tempfile
import time
import zipfile
from pathlib import Path

from pptx import Presentation as Peer
from pptx.util import Emu

from _velmora_pptx import Presentation
from timing import CORPUS

SYNTHETIC_SLIDES = 40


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
    pair = Pair(data)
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


def print_rows(name, data, runs):
    measured = rows(name, data, runs)
    opened = measured["open_collaborative"]
    print(f"{name}  ({len(data) / 1e6:.2f} MB, open_collaborative {opened * 1e3:.2f} ms)")
    for what, seconds in measured.items():
        if what != "open_collaborative":
            print(f"    {what:<32} {seconds * 1e3:9.3f} ms   ratio {seconds / opened:7.3f}x")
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


def main():
    paths = [Path(p) for p in sys.argv[1:]] or sorted(CORPUS.glob("*.pptx"))
    for path in paths:
        print_rows(path.name, path.read_bytes(), 9)
    for slides in (SYNTHETIC_SLIDES, 2 * SYNTHETIC_SLIDES):
        print_rows(f"synthetic, {slides} slides", synthetic_deck(slides), 9)
    largest = max(paths, key=lambda p: sum(i.file_size for i in zipfile.ZipFile(p).infolist()))
    read_memory(largest.name, largest.read_bytes())
    read_memory(f"synthetic, {2 * SYNTHETIC_SLIDES} slides", synthetic_deck(2 * SYNTHETIC_SLIDES))


if __name__ == "__main__":
    main()
