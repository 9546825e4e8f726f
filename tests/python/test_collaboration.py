"""Exchanging updates between replicas, and undo."""
import os
import time

import pytest

from _velmora_pptx import InvalidUpdateError, MAX_COLLABORATION_BYTES, NotCollaborativeError, Presentation
from conftest import one_slide, text_box


def deck_values(deck):
    """Every attribute of a Deck, recursively, as plain data."""
    def shape(s):
        return (s.id, s.name, s.kind, s.x, s.y, s.width, s.height, s.rotation, s.flip_h, s.flip_v, s.geometry,
                s.adjustments, s.fill_color, s.outline_color, s.placeholder, s.media_path, s.text,
                [(t.id, t.length, [(p.id, p.alignment, p.level, [(r.text, r.bold, r.italic, r.font_size, r.color,
                                                                   r.font_family, r.underline) for r in p.runs])
                                   for p in t.paragraphs]) for t in s.stories],
                [shape(c) for c in s.children])
    return (deck.width_emu, deck.height_emu,
            [(s.id, s.index, s.name, s.layout, s.part_path, s.text, [shape(x) for x in s.shapes]) for s in deck.slides])


@pytest.fixture
def source():
    return one_slide(text_box("hello"))


def test_standalone_decks_refuse_collaboration(source):
    deck = Presentation.open(source)
    for call in (deck.state_vector, deck.state_as_update, lambda: deck.diff(b"\x00"),
                 lambda: deck.apply_update(b"\x00\x00")):
        with pytest.raises(NotCollaborativeError) as info:
            call()
        assert str(info.value).startswith("this presentation was not opened with open_collaborative")


def test_replica_takes_the_whole_state(source):
    a = Presentation.open_collaborative(source, client_id=2)
    b = Presentation.open_collaborative(source, client_id=4)
    story = a.slide(0).shapes[0].stories[0].id
    a.insert_text(story, 5, " there", bold=True)
    a.add_shape(0, "ellipse", x=1, y=2, width=3, height=4, fill="112233")
    a.insert_slide(1)
    can_undo = b.can_undo
    applied = b.apply_update(a.state_as_update())
    assert deck_values(applied) == deck_values(a.snapshot()) == deck_values(b.snapshot())
    assert b.is_edited and b.can_undo == can_undo
    again = b.apply_update(a.state_as_update())
    assert deck_values(again) == deck_values(applied)


def test_diffs_both_ways_converge(source):
    a = Presentation.open_collaborative(source, client_id=2)
    b = Presentation.open_collaborative(source, client_id=4)
    story = a.slide(0).shapes[0].stories[0].id
    a.insert_text(story, 0, "A")
    b.insert_text(story, 5, "B")
    b.apply_update(a.diff(b.state_vector()))
    a.apply_update(b.diff(a.state_vector()))
    assert a.story(story).text == b.story(story).text
    assert set(a.story(story).text) >= {"A", "B"}
    version = a.version()
    a.apply_update(a.diff(b.state_vector()))
    assert deck_values(a.snapshot()) == deck_values(b.snapshot())
    assert a.version() == version


@pytest.mark.parametrize("vector, message", [
    (b"", "state vector is empty"),
    (b"\x80", "invalid state vector entry count"),
    (b"\x80\x80\x80\x80\x10", "invalid state vector entry count"),
    (b"\x81\x80\x04" + b"\x00" * 8, "state vector contains 65537 entries, exceeds the 65536-entry limit"),
    (b"\x03\x01\x01\x02\x02", "state vector entry count exceeds its payload"),
    (b"\x01\x01\x01\x00", "state vector contains trailing bytes"),
])
def test_peer_state_vector_checks(source, vector, message):
    deck = Presentation.open_collaborative(source, client_id=2)
    with pytest.raises(InvalidUpdateError) as info:
        deck.diff(vector)
    assert str(info.value) == f"invalid tarnel state vector: {message}"


def test_oversized_and_random_updates_change_nothing(source):
    deck = Presentation.open_collaborative(source, client_id=2)
    version = deck.version()
    with pytest.raises(InvalidUpdateError) as info:
        deck.apply_update(bytes(MAX_COLLABORATION_BYTES + 1))
    assert str(info.value) == f"collaboration payload is {MAX_COLLABORATION_BYTES + 1} bytes, exceeds the 67108864-byte limit"
    with pytest.raises(InvalidUpdateError) as info:
        deck.apply_update(os.urandom(64) + b"\xff" * 8)
    assert str(info.value).startswith("invalid tarnel update: ")
    assert deck.version() == version and not deck.is_edited
    with pytest.raises(TypeError) as info:
        deck.apply_update(bytearray(2))
    assert info.value.__notes__ == ["while processing 'update'"]


def test_undo_and_redo(source):
    deck = Presentation.open(source)
    assert deck.undo() is False and deck.redo() is False
    deck.insert_slide(0)
    assert deck.can_undo and deck.undo() is True and deck.slide_count == 1
    assert deck.can_redo and deck.redo() is True and deck.slide_count == 2


def test_grouping_window_and_barrier(source):
    grouped = Presentation.open(source)
    grouped.insert_slide(0)
    grouped.insert_slide(0)
    assert grouped.undo() is True and grouped.slide_count == 1

    split = Presentation.open(source)
    split.insert_slide(0)
    split.add_undo_barrier()
    split.insert_slide(0)
    assert split.undo() is True and split.slide_count == 2

    paused = Presentation.open(source)
    paused.insert_slide(0)
    time.sleep(0.6)
    paused.insert_slide(0)
    assert paused.undo() is True and paused.slide_count == 2


@pytest.mark.parametrize("origin", ["agent", "remote", "system"])
def test_other_origins_are_not_undone(source, origin):
    deck = Presentation.open(source)
    deck.origin = origin
    deck.insert_slide(0)
    deck.origin = "local"
    assert deck.undo() is False and deck.slide_count == 2
