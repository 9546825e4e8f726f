"""A peer's update may only bring in values the deck can store and save: what a local edit refuses, and what
would not be written as well-formed XML, is refused for an update too, with nothing changed."""
import io
import random
import zipfile

import pytest
from lxml import etree
from pptx import Presentation as Reader

from _velmora_pptx import CollaborativeStateError, InvalidUpdateError, Presentation
from conftest import corpus_decks, one_slide, rewritten, text_box
from test_collaboration import deck_values

BY = {"author": "Ada", "initials": "AL", "created": "2024-05-01T10:00:00Z"}


@pytest.fixture(scope="module")
def source():
    return one_slide(text_box("hello"))


def story_id(deck):
    return deck.slide(0).shapes[0].stories[0].id


def replica(source, client_id=4):
    return Presentation.open_collaborative(source, client_id=client_id)


def state(deck):
    return (deck.version(), deck.is_edited, deck.can_undo, deck.can_redo, deck_values(deck.snapshot()),
            [(c.id, c.text, c.author) for c in deck.comments()])


def assert_saves_cleanly(deck):
    """The saved package opens in python-pptx and every XML part of it parses."""
    data = deck.save()
    Reader(io.BytesIO(data))
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        for name in archive.namelist():
            if name.endswith((".xml", ".rels")):
                etree.fromstring(archive.read(name))
    return data


def update_of(source, edit):
    """The update a peer sends for `edit`, computed against a fresh replica's state vector."""
    peer = replica(source, client_id=2)
    vector = replica(source).state_vector()
    edit(peer)
    return peer.diff(vector)


# Each edit a peer makes, a piece of its update and that piece changed as a faulty or hostile peer could send it,
# and the reason the receiver gives.
FORGED = {
    "text character": (lambda d: d.insert_text(story_id(d), 0, "ab-cd"), b"ab-cd", b"ab\x1ecd",
                       "story story:slide:0:256:shape:0:0: character U+001E cannot be stored in a PPTX file"),
    "fill type": (lambda d: d.add_shape(0, "ellipse", x=1, y=2, width=3, height=4, fill="112233", name="Oval"),
                  b'"type":"solid"', b'"type":"solyd"', "unsupported fill type solyd"),
    "fill colour": (lambda d: d.add_shape(0, "ellipse", x=1, y=2, width=3, height=4, fill="112233", name="Oval"),
                    b'"112233"', b'"11223G"', "color 11223G must be a six-digit hex value"),
    "geometry": (lambda d: d.add_shape(0, "ellipse", x=1, y=2, width=3, height=4, name="Oval"),
                 b"ellipse", b"ellipsf", "unsupported preset geometry ellipsf"),
    "shape name": (lambda d: d.add_shape(0, "ellipse", x=1, y=2, width=3, height=4, name="Oval"),
                   b"Oval", b"O\x02al", "character U+0002 cannot be stored in a PPTX file"),
    "font family": (lambda d: d.format_text(story_id(d), 0, 5, font_family="Arial"), b"Arial", b"A\xef\xbf\xbel",
                    "character U+FFFE cannot be stored in a PPTX file"),
    "underline": (lambda d: d.format_text(story_id(d), 0, 5, underline="sng"), b"sng", b"snf",
                  "unrecognized underline type snf"),
    "run colour": (lambda d: d.format_text(story_id(d), 0, 5, color="#123456"), b"#123456", b"#12345K",
                   "color #12345K must be a six-digit hex value"),
    "comment text": (lambda d: d.add_comment(0, "look here", **BY), b"look here", b"look\x0bhere",
                     "character U+000B cannot be stored in a PPTX file"),
    "comment author": (lambda d: d.add_comment(0, "look here", **BY), b"Ada", b"A\x1fa",
                       "character U+001F cannot be stored in a PPTX file"),
}


@pytest.mark.parametrize("case", FORGED)
def test_update_with_a_value_the_deck_cannot_store_is_refused(source, case):
    edit, good, bad, reason = FORGED[case]
    update = update_of(source, edit)
    assert update.count(good) == 1
    deck = replica(source)
    before = state(deck)
    with pytest.raises(CollaborativeStateError) as info:
        deck.apply_update(update.replace(good, bad))
    assert str(info.value).startswith("invalid deck state: ") and str(info.value).endswith(reason)
    assert state(deck) == before
    # The replica is as it was: the genuine update applies and the deck saves.
    deck.apply_update(update)
    assert_saves_cleanly(deck)


def test_a_changed_value_that_is_still_valid_is_accepted(source):
    update = update_of(source, lambda d: d.add_shape(0, "ellipse", x=1, y=2, width=3, height=4, fill="112233"))
    deck = replica(source)
    deck.apply_update(update.replace(b'"112233"', b'"112234"'))
    assert deck.slide(0).shapes[-1].fill_color == "#112234"
    assert_saves_cleanly(deck)


def odd_run(name, body):
    return body.replace(b"<a:r><a:t>hello", b'<a:r><a:rPr sz="50" u="bogus"/><a:t>hello')


@pytest.mark.parametrize("edit", [
    lambda d, s: d.insert_text(s, 2, "XY"),
    lambda d, s: d.format_text(s, 0, 5, bold=True),
    lambda d, s: d.format_text(s, 1, 3, italic=True, color="#112233"),
    lambda d, s: (d.format_text(s, 0, 5, bold=True), d.undo()),
    lambda d, s: d.insert_paragraph_break(s, 2),
], ids=["insert", "bold", "italic-and-colour-inside", "bold-undone", "paragraph-break"])
def test_values_of_the_source_file_stay_editable(edit):
    """Source values the edits would refuse (a font size below 1pt, an unknown underline) do not stop a peer's
    edit of their run: the run keeps them, and both replicas read and save the same."""
    small = rewritten(one_slide(text_box("hello")), odd_run)
    peer, deck = replica(small, 2), replica(small)
    vector = deck.state_vector()
    edit(peer, story_id(peer))
    deck.apply_update(peer.diff(vector))
    assert deck_values(deck.snapshot()) == deck_values(peer.snapshot())
    assert {(r.underline, r.font_size) for p in deck.story(story_id(deck)).paragraphs for r in p.runs
            if r.text != "XY"} == {("bogus", 0.5)}
    assert_saves_cleanly(deck)


def flipped_updates(source, count, seed):
    edits = [
        lambda d: d.insert_text(story_id(d), 3, "new words"),
        lambda d: d.add_shape(0, "roundRect", x=10, y=20, width=30000, height=40000, fill="AABBCC", name="Box"),
        lambda d: d.add_comment(0, "a remark", **BY),
    ]
    updates = [update_of(source, edit) for edit in edits]
    rng = random.Random(seed)
    for _ in range(count):
        update = bytearray(rng.choice(updates))
        bit = rng.randrange(len(update) * 8)
        update[bit // 8] ^= 1 << (bit % 8)
        yield bytes(update)


def test_bit_flipped_updates_are_refused_or_leave_a_deck_that_saves(source):
    accepted = 0
    for update in flipped_updates(source, 300, seed=67):
        deck = replica(source)
        before = state(deck)
        try:
            deck.apply_update(update)
        except (InvalidUpdateError, CollaborativeStateError):
            assert state(deck) == before
            continue
        accepted += 1
        assert_saves_cleanly(deck)
    assert accepted > 0


# Fills real decks hold that the edits would refuse: a gradient without stops, and a solid fill of an scRGB colour
# with alpha, which reads as a solid fill without a colour.
STOPLESS_GRADIENT = b'<a:gradFill><a:lin ang="0" scaled="1"/><a:tileRect/></a:gradFill>'
SCRGB_WITH_ALPHA = b'<a:solidFill><a:scrgbClr r="0" g="0" b="0"><a:alpha val="50000"/></a:scrgbClr></a:solidFill>'


@pytest.fixture(scope="module")
def odd_values():
    """One slide: a group of two rectangles, the first filled with the stopless gradient; a rectangle filled with the
    scRGB colour; a text box whose run has an unknown underline and a font size below 1pt."""
    from pptx.dml.color import RGBColor
    from pptx.enum.shapes import MSO_SHAPE

    def rectangle(shapes, rgb, x):
        shape = shapes.add_shape(MSO_SHAPE.RECTANGLE, x, 0, 914400, 914400)
        shape.fill.solid()
        shape.fill.fore_color.rgb = RGBColor.from_string(rgb)

    def group(shapes):
        members = shapes.add_group_shape()
        rectangle(members.shapes, "040506", 0)
        rectangle(members.shapes, "AABBCC", 914400)

    def marked(name, body):
        if name != "ppt/slides/slide1.xml":
            return body
        body = body.replace(b'<a:solidFill><a:srgbClr val="040506"/></a:solidFill>', STOPLESS_GRADIENT)
        return odd_run(name, body.replace(b'<a:solidFill><a:srgbClr val="010203"/></a:solidFill>', SCRGB_WITH_ALPHA))

    return rewritten(one_slide(group, lambda shapes: rectangle(shapes, "010203", 2 * 914400), text_box("hello")),
                     marked)


DRAWINGML = "{http://schemas.openxmlformats.org/drawingml/2006/main}"


def odd_values_of(data):
    """How many stopless gradients, scRGB colours with alpha and runs with the unknown underline the deck's slide
    holds."""
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        slide = etree.fromstring(archive.read("ppt/slides/slide1.xml"))
    return (sum(g.find(DRAWINGML + "gsLst") is None for g in slide.iter(DRAWINGML + "gradFill")),
            sum(c.find(DRAWINGML + "alpha") is not None for c in slide.iter(DRAWINGML + "scrgbClr")),
            sum(r.get("u") == "bogus" for r in slide.iter(DRAWINGML + "rPr")))


REMOVALS = {
    "group": lambda d: d.remove_shape(0, d.slide(0).shapes[0].id),
    "shape": lambda d: d.remove_shape(0, d.slide(0).shapes[1].id),
    "text box": lambda d: d.remove_shape(0, d.slide(0).shapes[2].id),
    "slide": lambda d: d.delete_slide(0),
}


@pytest.mark.parametrize("removal", REMOVALS)
def test_source_values_an_undo_brings_back_are_accepted_on_every_route(odd_values, removal):
    """Source values the edits would refuse come back with an undo of their record's removal: a peer that took the
    removal takes the undo, the redo and the undo again, as diffs or as the whole state; a peer taking everything at
    once and new peers from the whole state read the same deck, and the saved deck holds the odd values."""
    assert odd_values_of(odd_values) == (1, 1, 1)
    b = replica(odd_values, client_id=2)
    by_diff, by_state, at_once = (replica(odd_values, client_id=n) for n in (4, 6, 8))
    original = deck_values(b.snapshot())
    REMOVALS[removal](b)
    removed = deck_values(b.snapshot())
    for deck in (by_diff, by_state):
        deck.apply_update(b.diff(deck.state_vector()))
    for call, expected in (("undo", original), ("redo", removed), ("undo", original)):
        assert getattr(b, call)() is True
        assert deck_values(b.snapshot()) == expected
        by_diff.apply_update(b.diff(by_diff.state_vector()))
        by_state.apply_update(b.state_as_update())
        newcomer = replica(odd_values, client_id=10)
        newcomer.apply_update(b.state_as_update())
        for deck in (by_diff, by_state, newcomer):
            assert deck_values(deck.snapshot()) == expected
    at_once.apply_update(b.diff(at_once.state_vector()))
    assert deck_values(at_once.snapshot()) == original
    saved = assert_saves_cleanly(by_diff)
    assert deck_values(Presentation.open(saved).snapshot()) == original
    assert odd_values_of(saved) == (1, 1, 1)
    # Later updates still come through, and the slide they change is saved with the odd values as they were.
    b.insert_text(b.slide(0).shapes[2].stories[0].id, 5, " again")
    by_diff.apply_update(b.diff(by_diff.state_vector()))
    assert deck_values(by_diff.snapshot()) == deck_values(b.snapshot())
    saved = assert_saves_cleanly(by_diff)
    assert deck_values(Presentation.open(saved).snapshot()) == deck_values(b.snapshot())
    assert odd_values_of(saved) == (1, 1, 1)


def test_a_peers_new_shape_with_a_fill_the_source_holds_elsewhere_is_still_refused(odd_values):
    """A value is held by the record of its own id: a new shape may not take the stopless gradient from a source
    shape."""
    peer = replica(odd_values, client_id=2)
    vector = replica(odd_values).state_vector()
    peer.add_shape(0, "ellipse", x=1, y=2, width=3, height=4, fill="112233", name="Oval")
    update = peer.diff(vector)
    fill = b'{"type":"solid","color":{"rgb":"112233"}}'
    assert update.count(fill) == 1
    deck = replica(odd_values)
    with pytest.raises(CollaborativeStateError) as info:
        deck.apply_update(update.replace(fill, b'{"type":"gradient"}'.ljust(len(fill))))
    assert str(info.value).endswith("gradient fill without stops")


def removals_of(deck):
    """Every removal of a top-level record of the deck: each shape of each slide, then each slide."""
    for index, slide in enumerate(deck.snapshot().slides):
        for shape in slide.shapes:
            yield lambda d, index=index, shape=shape.id: d.remove_shape(index, shape)
        yield lambda d, index=index: d.delete_slide(index)


@pytest.mark.parametrize("path", corpus_decks(), ids=lambda p: p.name)
def test_every_removal_undone_comes_back_to_a_peer(path):
    """On every deck of the shared corpus, each removal of a top-level shape or a slide, taken by a peer, then undone:
    the peer takes the undo, and both read the deck as opened."""
    source = path.read_bytes()
    original = deck_values(replica(source).snapshot())
    for remove in removals_of(replica(source)):
        remover, peer = replica(source, client_id=2), replica(source)
        remove(remover)
        peer.apply_update(remover.diff(peer.state_vector()))
        assert remover.undo() is True
        peer.apply_update(remover.diff(peer.state_vector()))
        assert deck_values(remover.snapshot()) == deck_values(peer.snapshot()) == original
