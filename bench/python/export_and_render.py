"""Benchmarks of the request, export and rendering methods, each beside its yardstick in the same run.

Run against the module under test:
    PYTHONPATH=build/dev/src/python python3 bench/python/export_and_render.py

Each line prints both timings and their ratio (yardstick / Velmora, so a
number above 1 means Velmora is faster). A yardstick that is not installed
(headless LibreOffice, markitdown from the bench extras) is reported as
skipped. The LibreOffice yardstick is optional and never a test dependency:
it needs `soffice` (apt-get install --no-install-recommends
libreoffice-impress) and `pdftoppm` (poppler-utils) on the PATH.
"""
import io
import shutil
import subprocess
import tempfile
from pathlib import Path

from pptx import Presentation as Peer

from _velmora_pptx import Presentation, export_pptx_markdown_json
from timing import CORPUS, best_of

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def report(name, ours, peer_name, peer, want):
    print(f"{name:<38} velmora {ours * 1e3:9.2f} ms   {peer_name} {peer * 1e3:9.2f} ms   ratio {peer / ours:7.2f}x"
          f"   (want >= {want}x)")


def skipped(name, why):
    print(f"{name:<38} skipped: {why}")


def open_and_read(decks):
    def ours():
        for data in decks:
            Presentation.open(data).read_content_json("{}")

    def peer():
        for data in decks:
            for slide in Peer(io.BytesIO(data)).slides:
                for shape in slide.shapes:
                    if shape.has_text_frame:
                        shape.text_frame.text

    report("open + read_content_json, corpus", best_of(3, ours), "python-pptx", best_of(3, peer), 10)


def markdown_export(decks):
    try:
        from markitdown import MarkItDown
    except ImportError:
        skipped("export_pptx_markdown_json, corpus", "markitdown is not installed (pip install '.[bench]')")
        return
    converter = MarkItDown()

    def ours():
        for data in decks:
            export_pptx_markdown_json(data, "{}")

    def peer():
        for data in decks:
            converter.convert_stream(io.BytesIO(data), file_extension=".pptx")

    report("export_pptx_markdown_json, corpus", best_of(3, ours), "markitdown", best_of(3, peer), 20)


def render_slides(paths):
    face = Path(DEJAVU).read_bytes()
    decks = []
    for path in paths:
        deck = Presentation.open(path.read_bytes())
        deck.register_font("DejaVu Sans", face)
        decks.append(deck)
    slides = sum(deck.slide_count for deck in decks)

    def ours():
        for deck in decks:
            for index in range(deck.slide_count):
                deck.render_png(index)

    ours_time = best_of(3, ours) / slides
    office = shutil.which("soffice") or shutil.which("libreoffice")
    pdftoppm = shutil.which("pdftoppm")
    if office is None or pdftoppm is None:
        print(f"{'render_png per slide, scale 1':<38} velmora {ours_time * 1e3:9.2f} ms over {slides} slides")
        skipped("  beside headless LibreOffice", "LibreOffice (soffice) and pdftoppm are not both installed")
        return

    # LibreOffice draws every slide of every deck into a PDF (one start for
    # the whole corpus), and pdftoppm rasterises each page at 96 dpi, the
    # pixel size of scale 1: the whole command, divided by the pages drawn.
    # A deck without slides still gives one blank page; counting those pages
    # favours LibreOffice.
    pages = []

    def peer():
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([office, "--headless", "--convert-to", "pdf", "--outdir", out, *map(str, paths)],
                           check=True, capture_output=True)
            for pdf in sorted(Path(out).glob("*.pdf")):
                subprocess.run([pdftoppm, "-png", "-r", "96", str(pdf), str(pdf.with_suffix(""))],
                               check=True, capture_output=True)
            pages.append(len(list(Path(out).glob("*.png"))))

    with tempfile.TemporaryDirectory() as first:
        # The first start of a fresh profile is not part of any conversion.
        subprocess.run([office, "--headless", "--convert-to", "pdf", "--outdir", first, str(paths[0])],
                       check=True, capture_output=True)
    peer_time = best_of(2, peer) / max(pages[-1], 1)
    report(f"render_png per slide, scale 1 ({slides} slides; LibreOffice {pages[-1]} pages)", ours_time,
           "LibreOffice", peer_time, 20)


def main():
    paths = sorted(CORPUS.glob("*.pptx"))
    decks = [path.read_bytes() for path in paths]
    open_and_read(decks)
    markdown_export(decks)
    render_slides(paths)


if __name__ == "__main__":
    main()
