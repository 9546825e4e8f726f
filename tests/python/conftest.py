"""Shared fixtures: the sample corpus and small decks written by python-pptx."""
import io
import itertools
import os
import re
import zipfile
from pathlib import Path

import pytest

CORPUS = Path(os.environ.get("VELMORA_CORPUS", Path(__file__).resolve().parents[3] / "shared" / "corpus" / "pptx"))


def corpus_decks():
    return sorted(CORPUS.glob("*.pptx"))


def corpus_bytes(name):
    return (CORPUS / name).read_bytes()


def pptx_bytes(build):
    """A deck python-pptx writes after `build(presentation)` has added to it."""
    from pptx import Presentation as Writer

    deck = Writer()
    build(deck)
    out = io.BytesIO()
    deck.save(out)
    return out.getvalue()


def one_slide(*add_shapes):
    """A one-slide deck (blank layout) with the shapes each callable adds."""
    def build(deck):
        slide = deck.slides.add_slide(deck.slide_layouts[6])
        for add in add_shapes:
            add(slide.shapes)
    return pptx_bytes(build)


def text_box(text, x=0, y=0):
    def add(shapes):
        shapes.add_textbox(x, y, 914400, 457200).text_frame.text = text
    return add


def auto_shape(kind, x=0, y=0):
    def add(shapes):
        shapes.add_shape(kind, x, y, 914400, 914400)
    return add


def rewritten(data, edit=lambda name, body: body, extra=()):
    """The archive with each entry's bytes passed through `edit` and the `extra` (name, bytes) entries added."""
    source = zipfile.ZipFile(io.BytesIO(data))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for entry in source.infolist():
            target.writestr(entry, edit(entry.filename, source.read(entry.filename)))
        for name, body in extra:
            target.writestr(name, body)
    return out.getvalue()


def with_bare_cells(data, cells, part="ppt/slides/slide1.xml"):
    """The deck with the given table cells of one slide (numbered in document order) reduced to their properties,
    as real decks hold empty cells."""
    def strip(name, body):
        if name != part:
            return body
        numbers = itertools.count()

        def cell(match):
            bare = next(numbers) in cells
            return re.sub(rb"<a:txBody>.*?</a:txBody>", b"", match[0], flags=re.S) if bare else match[0]
        return re.sub(rb"<a:tc>.*?</a:tc>", cell, body, flags=re.S)
    return rewritten(data, strip)


def read_back(data):
    """The deck as python-pptx reads it."""
    from pptx import Presentation as Reader

    return Reader(io.BytesIO(data))


@pytest.fixture
def slides_deck():
    return corpus_bytes("sld-slides.pptx")
