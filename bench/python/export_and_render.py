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
import json
import shutil
import subprocess
import tempfile
from pathlib import Path

from pptx import Presentation as Peer
from pptx.enum.dml import MSO_COLOR_TYPE, MSO_FILL_TYPE
from pptx.enum.shapes import MSO_SHAPE_TYPE
from pptx.oxml.ns import qn

from _velmora_pptx import Presentation, export_pptx_markdown_json
from timing import CORPUS, best_of

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def report(name, ours, peer_name, peer, want):
    print(f"{name:<38} velmora {ours * 1e3:9.2f} ms   {peer_name} {peer * 1e3:9.2f} ms   ratio {peer / ours:7.2f}x"
          f"   (want >= {want}x)")


def skipped(name, why):
    print(f"{name:<38} skipped: {why}")


A_R, A_BR, A_FLD = qn("a:r"), qn("a:br"), qn("a:fld")
A_XFRM, A_PRST_GEOM, A_GD, A_BLIP = qn("a:xfrm"), qn("a:prstGeom"), qn("a:gd"), qn("a:blip")
P_CNV_PR, R_EMBED = qn("p:cNvPr"), qn("r:embed")


def peer_color(color):
    if color.type == MSO_COLOR_TYPE.RGB:
        return str(color.rgb)
    return str(color.theme_color) if color.type == MSO_COLOR_TYPE.SCHEME else None


def peer_story(frame, shape_id, stories):
    """A text frame as the read answer's story: its plain text, and per
    paragraph where it starts and ends, its line breaks and its fields."""
    text, paragraphs, offset = [], [], 0
    for paragraph in frame.paragraphs:
        start, breaks, fields = offset, [], []
        for child in paragraph._p:
            if child.tag == A_R:
                piece = child.text or ""
            elif child.tag == A_BR:
                breaks.append(offset)
                piece = "\n"
            elif child.tag == A_FLD:
                piece = "".join(child.itertext())
                fields.append({"start": offset, "end": offset + len(piece), "fieldType": child.get("type")})
            else:
                continue
            text.append(piece)
            offset += len(piece)
        paragraphs.append({"start": start, "end": offset, "lineBreaks": breaks, "fields": fields})
        text.append("\n")
        offset += 1
    stories.append({"shapeId": shape_id, "text": "".join(text)[:-1], "paragraphs": paragraphs})


def peer_shape(shape, part, stories):
    """The facts of one shape that the read answer holds, as far as
    python-pptx offers them (theme colours are left unresolved)."""
    element = shape._element
    non_visual = next(element.iter(P_CNV_PR), None)
    xfrm = next(element.iter(A_XFRM), None)
    geometry = next(element.iter(A_PRST_GEOM), None)
    facts = {
        "id": shape.shape_id, "name": shape.name, "x": shape.left, "y": shape.top,
        "width": shape.width, "height": shape.height, "rotationDeg": getattr(shape, "rotation", 0.0),
        "flipH": xfrm is not None and xfrm.get("flipH") in ("1", "true"),
        "flipV": xfrm is not None and xfrm.get("flipV") in ("1", "true"),
        "hidden": non_visual is not None and non_visual.get("hidden") in ("1", "true"),
        "geometry": geometry.get("prst") if geometry is not None else None,
        "adjustValues": {gd.get("name"): gd.get("fmla") for gd in geometry.iter(A_GD)} if geometry is not None else {},
    }
    if shape.is_placeholder:
        facts["placeholder"] = {"placeholderType": str(shape.placeholder_format.type),
                                "index": shape.placeholder_format.idx}
    blip = next(element.iter(A_BLIP), None)
    if blip is not None and blip.get(R_EMBED) in part.rels:
        facts["mediaPartPath"] = str(part.rels[blip.get(R_EMBED)].target_part.partname)
    fill = getattr(shape, "fill", None)
    if fill is not None:
        facts["fill"] = {"type": str(fill.type),
                         "color": peer_color(fill.fore_color) if fill.type == MSO_FILL_TYPE.SOLID else None}
    line = getattr(shape, "line", None)
    if line is not None:
        facts["outline"] = {"width": line.width,
                            "color": peer_color(line.color) if line.fill.type == MSO_FILL_TYPE.SOLID else None}
    if shape.has_text_frame:
        peer_story(shape.text_frame, shape.shape_id, stories)
    if getattr(shape, "has_table", False) and shape.has_table:
        for row in shape.table.rows:
            for cell in row.cells:
                peer_story(cell.text_frame, shape.shape_id, stories)
    if shape.shape_type == MSO_SHAPE_TYPE.GROUP:
        facts["children"] = [peer_shape(child, part, stories) for child in shape.shapes]
    return facts


def peer_read(data):
    """python-pptx's open, then the facts of `read_content_json("{}")`'s
    answer: every slide's ids and parts, its shapes and their stories, as
    JSON text."""
    slides, stories = [], []
    for slide in Peer(io.BytesIO(data)).slides:
        part = slide.part
        slides.append({"id": slide.slide_id, "name": slide.name, "sourcePartPath": str(part.partname),
                       "layoutPartPath": str(slide.slide_layout.part.partname),
                       "shapes": [peer_shape(shape, part, stories) for shape in slide.shapes]})
    return json.dumps({"slides": slides, "stories": stories})


def peer_text_walk(data):
    """python-pptx's open, then the text of each slide's top-level text
    frames: far less than the read answer holds."""
    for slide in Peer(io.BytesIO(data)).slides:
        for shape in slide.shapes:
            if shape.has_text_frame:
                shape.text_frame.text


def open_and_read(decks):
    def ours():
        for data in decks:
            Presentation.open(data).read_content_json("{}")

    ours_time = best_of(3, ours)
    report("open + read_content_json, corpus", ours_time, "python-pptx",
           best_of(3, lambda: [peer_read(data) for data in decks]), 10)
    peer_text = best_of(3, lambda: [peer_text_walk(data) for data in decks])
    print(f"{'  python-pptx text walk only':<38} {'':17}   python-pptx {peer_text * 1e3:9.2f} ms   "
          f"ratio {peer_text / ours_time:7.2f}x")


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
