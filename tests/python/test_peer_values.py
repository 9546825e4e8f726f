"""A peer's update may only bring in values the deck can store and save: what a local edit refuses, and what
would not be written as well-formed XML, is refused for an update too, with nothing changed."""
import io
import random
import zipfile

import pytest
from lxml import etree
from pptx import Presentation as Reader

from _velmora_pptx import CollaborativeStateError, InvalidUpdateError, Presentation
from conftest import one_slide, rewritten, text_box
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
