"""Shared fixtures: the sample corpus and small decks written by python-pptx."""
import io
import os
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


def read_back(data):
    """The deck as python-pptx reads it."""
    from pptx import Presentation as Reader

    return Reader(io.BytesIO(data))


@pytest.fixture
def slides_deck():
    return corpus_bytes("sld-slides.pptx")
