"""Benchmarks of the Python presentation, each beside its python-pptx yardstick in the same run.

Run against the module under test:
    PYTHONPATH=build/dev/src/python python3 bench/python/presentation.py

Each line prints both timings and their ratio (yardstick / Velmora, so a
number above 1 means Velmora is faster), plus the peak memory of opening
against the deck's inflated size.
"""
import io
import subprocess
import sys
import zipfile

from pptx import Presentation as Peer
from pptx.util import Emu

from _velmora_pptx import Presentation
from timing import CORPUS, best_of



def report(name, ours, peer, want):
    ratio = peer / ours
    print(f"{name:<34} velmora {ours * 1e3:9.2f} ms   python-pptx {peer * 1e3:9.2f} ms   ratio {ratio:6.2f}x"
          f"   (want >= {want}x)")


def open_and_save(decks):
    def ours():
        for data in decks:
            Presentation.open(data).save()

    def peer():
        for data in decks:
            Peer(io.BytesIO(data)).save(io.BytesIO())

    report("open + save, whole corpus", best_of(3, ours), best_of(3, peer), 10)


def snapshot_walk(decks):
    velmora = [Presentation.open(d) for d in decks]
    python_pptx = [Peer(io.BytesIO(d)) for d in decks]

    def ours():
        for deck in velmora:
            for slide in deck.snapshot().slides:
                for shape in slide.shapes:
                    (shape.name, shape.x, shape.y, shape.width, shape.height, shape.text)

    def peer():
        for deck in python_pptx:
            for slide in deck.slides:
                for shape in slide.shapes:
                    (shape.name, shape.left, shape.top, shape.width, shape.height,
                     shape.text_frame.text if shape.has_text_frame else "")

    report("snapshot vs walk of names, boxes, text", best_of(5, ours), best_of(5, peer), 5)


def text_boxes(data):
    def ours():
        deck = Presentation.open(data)
        for i in range(1000):
            deck.add_text_box(0, x=i, y=i, width=914400, height=457200, text="box")

    def peer():
        deck = Peer(io.BytesIO(data))
        shapes = deck.slides[0].shapes
        for i in range(1000):
            shapes.add_textbox(Emu(i), Emu(i), Emu(914400), Emu(457200)).text_frame.text = "box"

    report("1,000 text boxes", best_of(3, ours), best_of(3, peer), 2)


def one_edit_update(data):
    a = Presentation.open_collaborative(data, client_id=2)
    story = next(s.stories[0].id for sl in a.snapshot().slides for s in sl.shapes if s.stories)
    before = a.state_vector()
    a.insert_text(story, 0, "x")
    update = a.diff(before)

    def apply():
        Presentation.open_collaborative(data, client_id=4).apply_update(update)

    def open_only():
        Presentation.open_collaborative(data, client_id=4)

    applied = best_of(5, apply) - best_of(5, open_only)
    opened = best_of(5, open_only)
    print(f"{'apply_update of one edit':<34} apply {applied * 1e3:9.2f} ms   open_collaborative {opened * 1e3:9.2f} ms"
          f"   ratio {applied / opened:6.2f}x   (want <= 0.5x)")


def peak_memory(path):
    """The high-water mark of resident memory while opening, over the resident size before (after one
    small deck has been opened, so the module's code and the allocator's first arenas are in place)."""
    inflated = sum(info.file_size for info in zipfile.ZipFile(path).infolist())
    script = ("import re; from _velmora_pptx import Presentation\n"
              "def status(key):\n"
              "    return int(re.search(key + r':\\s+(\\d+)', open('/proc/self/status').read()).group(1)) * 1024\n"
              f"Presentation.open(open({str(CORPUS / 'minimal.pptx')!r}, 'rb').read())\n"
              f"data = open({str(path)!r}, 'rb').read()\n"
              "open('/proc/self/clear_refs', 'w').write('5')\n"
              "base = status('VmRSS')\n"
              "deck = Presentation.open(data)\n"
              "print(base, status('VmHWM'))\n")
    base, peak = map(int, subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                                         check=True).stdout.split())
    grown = peak - base
    print(f"{'peak memory opening ' + path.name:<34} {grown / 1e6:9.2f} MB over {inflated / 1e6:9.2f} MB inflated"
          f"   ratio {grown / inflated:6.2f}x   (want <= 4x)")


def main():
    decks = [p.read_bytes() for p in sorted(CORPUS.glob("*.pptx"))]
    open_and_save(decks)
    snapshot_walk(decks)
    text_boxes((CORPUS / "sld-slide.pptx").read_bytes())
    one_edit_update((CORPUS / "txt-text.pptx").read_bytes())
    largest = max(CORPUS.glob("*.pptx"), key=lambda p: sum(i.file_size for i in zipfile.ZipFile(p).infolist()))
    peak_memory(largest)


if __name__ == "__main__":
    main()
