"""Two replicas each make one write at once, for every pair of the writes the presentation offers: the replicas
exchange updates both ways, read the same deck, save, and the saves open again; then each undoes and redoes."""
import functools
import itertools

import pytest

from _velmora_pptx import Presentation
from conftest import pptx_bytes
from test_collaboration import deck_values

BY = {"author": "Ada", "created": "2024-05-01T10:00:00Z"}


@pytest.fixture(scope="module")
def deck_bytes():
    """Three slides, each with a filled, outlined rounded rectangle holding "hello world" and one modern comment."""
    from pptx.dml.color import RGBColor
    from pptx.enum.shapes import MSO_SHAPE

    def build(deck):
        for _ in range(3):
            slide = deck.slides.add_slide(deck.slide_layouts[6])
            shape = slide.shapes.add_shape(MSO_SHAPE.ROUNDED_RECTANGLE, 0, 0, 914400, 914400)
            shape.fill.solid()
            shape.fill.fore_color.rgb = RGBColor(0xAA, 0xBB, 0xCC)
            shape.line.color.rgb = RGBColor(0x11, 0x22, 0x33)
            shape.text_frame.text = "hello world"

    deck = Presentation.open(pptx_bytes(build))
    deck.set_comment_flavor("modern")
    for slide in range(3):
        deck.add_comment(slide, f"note {slide}", **BY)
    return deck.save()


class Target:
    """What a write on slide `index` works on: the slide, its rectangle, the rectangle's story, its comment."""

    def __init__(self, deck, index):
        slide = deck.slide(index)
        self.index = index
        self.slide = slide.id
        self.shape = slide.shapes[0].id
        self.story = slide.shapes[0].stories[0].id
        self.comment = next(c.id for c in deck.comments() if c.slide_id == slide.id)


# Each write, given the deck, its target and the replica's number (so that two replicas write different values).
WRITES = {
    "insert slide": lambda d, t, n: d.insert_slide(t.index),
    "delete slide": lambda d, t, n: d.delete_slide(t.slide),
    "move slide": lambda d, t, n: d.move_slide(t.slide, 0),
    "add shape": lambda d, t, n: d.add_shape(t.slide, "ellipse", x=n, y=2, width=3, height=4, fill=f"{n}{n}2233"),
    "remove shape": lambda d, t, n: d.remove_shape(t.slide, t.shape),
    "move shape": lambda d, t, n: d.move_shape(t.slide, t.shape, 1000 * n, 2000 * n),
    "resize shape": lambda d, t, n: d.resize_shape(t.slide, t.shape, 10000 * n, 20000 * n),
    "fill": lambda d, t, n: d.set_shape_fill(t.slide, t.shape, f"{n}{n}0000"),
    "stroke": lambda d, t, n: d.set_shape_stroke(t.slide, t.shape, color=f"00{n}{n}00", width_pt=n),
    "adjust": lambda d, t, n: d.set_shape_adjust(t.slide, t.shape, {"adj": n / 10}),
    "insert text": lambda d, t, n: d.insert_text(t.story, 5, f" {n}"),
    "delete text": lambda d, t, n: d.delete_text(t.story, 0, 6),
    "format text": lambda d, t, n: d.format_text(t.story, 0, 5, bold=n == 1, italic=n == 2),
    "paragraph break": lambda d, t, n: d.insert_paragraph_break(t.story, 5),
    "add comment": lambda d, t, n: d.add_comment(t.slide, f"more {n}", **BY),
    "reply": lambda d, t, n: d.reply_to_comment(t.comment, f"agreed {n}", **BY),
    "comment status": lambda d, t, n: d.set_comment_status(t.comment, n == 1),
    "remove comment": lambda d, t, n: d.remove_comment(t.comment),
}

# Pairs that fail for a reason outside the lists of ids, by (write of A, write of B, targets).
KNOWN = {}


def comment_values(deck):
    return [(c.id, c.slide_id, c.text, c.parent_id, c.resolved) for c in deck.comments()]


def saved_values(deck):
    """What a saved deck must read back as: everything but the ids, which reopening draws afresh."""
    def shape(s):
        return (s.kind, s.x, s.y, s.width, s.height, s.geometry, s.adjustments, s.fill_color, s.outline_color,
                [p.text for t in s.stories for p in t.paragraphs], [shape(c) for c in s.children])
    return ([[shape(x) for x in s.shapes] for s in deck.snapshot().slides],
            sorted((c.text, c.parent_id is not None, c.resolved) for c in deck.comments()))


def exchange(a, b):
    """Updates both ways; each returned deck is the deck its replica then reads."""
    for source, target in ((a, b), (b, a)):
        returned = target.apply_update(source.diff(target.state_vector()))
        assert deck_values(returned) == deck_values(target.snapshot())


@functools.lru_cache(maxsize=None)
def reopened_values(data):
    """What saved bytes read back as. Replicas that met save the same bytes, and so do many pairs after an undo:
    each distinct save is opened once (opening costs most of this file's time under the sanitizers)."""
    return saved_values(Presentation.open(data))


def assert_met(a, b):
    assert deck_values(a.snapshot()) == deck_values(b.snapshot())
    assert comment_values(a) == comment_values(b)
    for deck in (a, b):
        assert reopened_values(deck.save()) == saved_values(deck)


def pair_cases():
    for (first, second), targets in itertools.product(itertools.combinations_with_replacement(WRITES, 2),
                                                      ("same", "neighbouring")):
        reason = KNOWN.get((first, second, targets))
        marks = [pytest.mark.xfail(strict=True, reason=reason)] if reason else []
        yield pytest.param(first, second, targets, id=f"{first}-{second}-{targets}", marks=marks)


@pytest.mark.parametrize("first, second, targets", pair_cases())
def test_concurrent_pair_merges(deck_bytes, first, second, targets):
    a = Presentation.open_collaborative(deck_bytes, client_id=11)
    b = Presentation.open_collaborative(deck_bytes, client_id=12)
    WRITES[first](a, Target(a, 1), 1)
    WRITES[second](b, Target(b, 1 if targets == "same" else 2), 2)
    exchange(a, b)
    assert_met(a, b)
    for step in (lambda: a.undo(), lambda: b.undo(), lambda: (a.redo(), b.redo())):
        step()
        exchange(a, b)
        assert_met(a, b)


# What users expect of the pairs on one slide's place in the deck.
@pytest.mark.parametrize("first, second, count, front", [
    ("delete slide", "move slide", 2, 0),      # deleted on both
    ("move slide", "delete slide", 2, 0),
    ("move slide", "move slide", 3, 1),        # moved twice at once: listed once, at the front
    ("delete slide", "delete slide", 2, 0),
    ("insert slide", "move slide", 4, 1),
])
def test_moves_and_deletes_of_one_slide(deck_bytes, first, second, count, front):
    a = Presentation.open_collaborative(deck_bytes, client_id=11)
    b = Presentation.open_collaborative(deck_bytes, client_id=12)
    moved = a.slide_ids[1]
    WRITES[first](a, Target(a, 1), 1)
    WRITES[second](b, Target(b, 1), 2)
    exchange(a, b)
    assert a.slide_ids == b.slide_ids
    assert len(a) == a.slide_count == len(set(a.slide_ids)) == count
    assert a.slide_ids.count(moved) == front and (front == 0 or a.slide_ids[0] == moved)
    # Every later update still applies, and the indices name the same slides on both.
    b.insert_slide(count)
    b.move_slide(b.slide_ids[-1], 1)
    a.delete_slide(a.slide_ids[0])
    exchange(a, b)
    assert a.slide_ids == b.slide_ids and len(a) == count
    assert_met(a, b)
