"""Exchanging updates between replicas, and undo."""
import functools
import io
import json
import os
import random
import re
import time
import zipfile

import pytest

from _velmora_pptx import (CollaborativeStateError, InvalidUpdateError, MAX_COLLABORATION_BYTES, NotCollaborativeError,
                           PptxError, Presentation, RangeError)
from conftest import corpus_bytes, corpus_decks, one_slide, read_back, rewritten, text_box, with_bare_cells


def joined_runs(runs):
    """Runs as (text, style), neighbours of one style joined: how a saved deck reads them back."""
    joined = []
    for text, *style in runs:
        if joined and joined[-1][1:] == tuple(style):
            joined[-1] = (joined[-1][0] + text, *style)
        else:
            joined.append((text, *style))
    return joined


def deck_values(deck, join_runs=False):
    """Every attribute of a Deck, recursively, as plain data; with `join_runs`, neighbouring runs of one
    style as one."""
    def runs(paragraph):
        listed = [(r.text, r.bold, r.italic, r.font_size, r.color, r.font_family, r.underline) for r in paragraph.runs]
        return joined_runs(listed) if join_runs else listed

    def shape(s):
        return (s.id, s.name, s.kind, s.x, s.y, s.width, s.height, s.rotation, s.flip_h, s.flip_v, s.geometry,
                s.adjustments, s.fill_color, s.outline_color, s.placeholder, s.media_path, s.text,
                [(t.id, t.length, [(p.id, p.alignment, p.level, runs(p)) for p in t.paragraphs]) for t in s.stories],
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


def test_format_marks_left_by_own_edits_stay_when_a_peer_writes_beside_them():
    """A replica formats a character and deletes it, leaving format marks around a gap; a peer then writes at the
    same place. The deck apply_update returns is the deck the replica reads, and every replica reads the same."""
    source = one_slide(text_box("abcdef"))
    a, b, c = (Presentation.open_collaborative(source, client_id=n) for n in (2, 4, 6))
    story = a.slide(0).shapes[0].stories[0].id
    b.apply_update(a.diff(b.state_vector()))
    b.format_text(story, 0, 1, bold=False)
    b.delete_text(story, 0, 1)
    b.apply_update(a.diff(b.state_vector()))
    c.insert_text(story, 0, "x")
    returned = b.apply_update(c.diff(b.state_vector()))
    assert deck_values(returned) == deck_values(b.snapshot())
    for source_, target in ((b, a), (b, c), (c, a), (a, b), (a, c), (c, b)):
        target.apply_update(source_.diff(target.state_vector()))
    assert deck_values(a.snapshot()) == deck_values(b.snapshot()) == deck_values(c.snapshot())
    assert b.story(story).text == "xbcdef"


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


def test_deletions_that_wait_travel_with_the_full_state_and_the_returned_deck(source):
    """A peer's deletion of text this replica has not received waits; the full state carries it to a replica joining
    later, and the deck that the insert's `apply_update` returns shows it applied."""
    writer = Presentation.open_collaborative(source, client_id=2)
    replica = Presentation.open_collaborative(source, client_id=4)
    story = writer.slide(0).shapes[0].stories[0].id
    replica.state_as_update()
    writer.insert_text(story, 0, "0123456789")
    insert = writer.diff(replica.state_vector())
    inserted = writer.state_vector()
    writer.delete_text(story, 2, 5)
    replica.apply_update(writer.diff(inserted))
    joiner = Presentation.open_collaborative(source, client_id=6)
    joiner.apply_update(replica.state_as_update())
    returned = replica.apply_update(insert)
    joiner.apply_update(insert)
    assert replica.story(story).text == joiner.story(story).text == writer.story(story).text == "0156789hello"
    assert deck_values(returned) == deck_values(replica.snapshot())


def test_an_update_that_leaves_a_value_deleted_until_an_earlier_one_comes_is_refused_whole(source):
    """A peer moves a shape twice. Its second update, arriving first, deletes the shape's x while the x that replaces
    it waits for the first update: the deck would read without an x, so the update is refused and nothing changes.
    Once the first update came, the second is taken."""
    writer = Presentation.open_collaborative(source, client_id=2)
    replica = Presentation.open_collaborative(source, client_id=4)
    slide, shape = writer.slide(0).id, writer.slide(0).shapes[0].id
    start = writer.state_vector()
    writer.move_shape(slide, shape, 100, 200)
    moved = writer.state_vector()
    first = writer.diff(start)
    writer.move_shape(slide, shape, 300, 400)
    second = writer.diff(moved)
    before = (replica.version(), replica.state_as_update(), deck_values(replica.snapshot()))
    with pytest.raises(CollaborativeStateError, match="missing number x"):
        replica.apply_update(second)
    assert (replica.version(), replica.state_as_update(), deck_values(replica.snapshot())) == before
    replica.apply_update(first)
    replica.apply_update(second)
    assert (replica.slide(0).shapes[0].x, replica.slide(0).shapes[0].y) == (300, 400)
    assert deck_values(replica.snapshot()) == deck_values(writer.snapshot())


def test_an_update_that_releases_a_waiting_fill_returns_the_deck_with_it():
    """A peer fills another's new box red; the fill reaches a replica before the box and waits, and so does the box
    writer's later change, whose first part the replica lacks. The box then arrives: the fill is placed, and the deck
    returned shows it, as the replica and a new peer from its whole state read it."""
    data = corpus_bytes("shp-pos-and-size.pptx")
    replica, writer, filler = (Presentation.open_collaborative(data, client_id=n) for n in (1, 2, 3))
    slide = writer.slide(0).id
    start = writer.state_vector()
    box = writer.add_text_box(slide, x=1000, y=2000, width=914400, height=457200, text="box").shape_id
    boxed = writer.diff(start)
    writer.add_shape(slide, "ellipse", x=5, y=5, width=457200, height=457200, fill="#123456")
    filler.apply_update(writer.diff(filler.state_vector()))
    middle = writer.state_vector()
    writer.add_shape(slide, "rect", x=7, y=7, width=457200, height=457200, fill="#00AA00")
    later = writer.diff(middle)
    unfilled = filler.state_vector()
    filler.set_shape_fill(slide, box, "#FF0000")
    replica.apply_update(filler.diff(unfilled))
    replica.apply_update(later)
    returned = replica.apply_update(boxed)
    assert [s.fill_color for s in returned.slides[0].shapes if s.id == box] == ["#FF0000"]
    assert deck_values(returned) == deck_values(replica.snapshot())
    joiner = Presentation.open_collaborative(data, client_id=9)
    assert deck_values(joiner.apply_update(replica.state_as_update())) == deck_values(returned)


def test_blocks_released_from_waiting_read_as_the_replica_and_a_new_peer_read_them():
    """Five replicas add shapes and comments and move one shape; replica 0 takes replica 1's later changes first (they
    wait), then the earlier ones. Among what those release is replica 3002's shape, whose x replica 1 deleted while
    its new x still waits: the replica would read the shape without its x, so the update is refused whole, nothing
    changes, and it is taken once replica 1's whole difference brings the new x."""
    data = corpus_bytes("cht-point-access.pptx")
    r0, r1, r2 = (Presentation.open_collaborative(data, client_id=n) for n in (1001, 1002, 1003))
    r2.add_comment("slide:0:256", "alpha", author="Bob", created="2024-05-01T09:00:00Z", x=396461)
    r2.add_shape("slide:2:258", "roundRect", x=249077, y=238241, width=457200, height=457200, fill="#00AA00")
    r3 = Presentation.open_collaborative(data, client_id=3001)
    r2.add_shape("slide:0:256", "ellipse", x=699608, y=694224, width=457200, height=457200, fill="#123456")
    r1_start, r3_start = r1.state_vector(), r3.state_vector()
    r1.apply_update(r2.diff(r1.state_vector()))
    r3.apply_update(r2.diff(r3.state_vector()))
    r1.move_shape("slide:0:256", "shape:1003:2", 763632, 496620)
    r3.move_shape("slide:0:256", "shape:1003:2", 381887, 254368)
    r1_early, r3_early = r1.diff(r1_start), r3.diff(r3_start)
    r1.add_comment("slide:2:258", "日本", author="Bob", created="2024-05-01T09:00:00Z", x=988813)
    r4 = Presentation.open_collaborative(data, client_id=3002)
    r4.apply_update(r1.state_as_update())
    r4_start = r4.state_vector()
    r4.move_shape("slide:0:256", "shape:1003:2", 797912, 505247)
    r4.add_shape("slide:2:258", "ellipse", x=245448, y=106920, width=457200, height=457200, fill="#123456")
    r1_middle = r1.state_vector()
    r1.apply_update(r4.diff(r4_start))
    r1.apply_update(r3_early)
    r1.move_shape("slide:2:258", "shape:3002:0", 257302, 332000)
    r0.apply_update(r1.diff(r1_middle))
    before = (r0.version(), r0.state_as_update(), replica_state(r0))
    with pytest.raises(CollaborativeStateError, match="missing number x"):
        r0.apply_update(r1_early)
    assert (r0.version(), r0.state_as_update(), replica_state(r0)) == before
    returned = r0.apply_update(r1.diff(r0.state_vector()))
    assert deck_values(returned) == deck_values(r0.snapshot()) == deck_values(r1.snapshot())
    joiner = Presentation.open_collaborative(data, client_id=5000)
    assert deck_values(joiner.apply_update(r0.state_as_update())) == deck_values(r0.snapshot())
    converge(r0, r1, r2, r3, r4)
    for deck in (r1, r2, r3, r4):
        assert replica_state(deck) == replica_state(r0)
    reopened = Presentation.open(r0.save())
    assert (slide_texts(reopened), slide_boxes(reopened)) == (slide_texts(r0), slide_boxes(r0))


def test_decks_read_late_show_the_deck_of_their_answer(source):
    """The decks that `apply_update` and `snapshot` return are converted when first read: read after later updates,
    edits and undo, they still show the deck as of their own call, and their slides outlive them."""
    writer = Presentation.open_collaborative(source, client_id=2)
    replica = Presentation.open_collaborative(source, client_id=4)
    story = writer.slide(0).shapes[0].stories[0].id
    writer.insert_slide(1)
    writer.insert_text(story, 0, "one ")
    returned = replica.apply_update(writer.diff(replica.state_vector()))
    snapshot = replica.snapshot()
    expected = deck_values(replica.snapshot())
    writer.insert_text(story, 0, "two ")
    replica.apply_update(writer.diff(replica.state_vector()))
    replica.insert_text(story, 0, "three ")
    replica.add_undo_barrier()
    replica.delete_slide(replica.slide_ids[1])
    replica.undo()
    assert (len(returned), len(snapshot)) == (2, 2)
    shown = f"Deck(width_emu={replica.width_emu}, height_emu={replica.height_emu}, slides=2)"
    assert repr(returned) == repr(snapshot) == shown
    assert deck_values(returned) == deck_values(snapshot) == expected
    assert expected[2][0][5] == "one hello"
    slides = returned.slides
    del returned
    assert [slide.index for slide in slides] == [0, 1] and slides[0].text == "one hello"
    assert replica.slide(0).text == "three two one hello"


def test_decks_that_share_slides_show_each_its_own_deck(source):
    """Decks handed out one after another share the slides they have in common; read in any order, each shows its
    own deck, slide positions included, as a replica that never handed out a deck reads it."""
    writer = Presentation.open_collaborative(source, client_id=2)
    replica = Presentation.open_collaborative(source, client_id=4)
    story = writer.slide(0).shapes[0].stories[0].id
    shape = writer.slide(0).shapes[0].id
    edits = [lambda: writer.insert_slide(1), lambda: writer.insert_slide(2),
             lambda: writer.insert_text(story, 0, "x"), lambda: writer.move_slide(writer.slide_ids[2], 0),
             lambda: writer.move_shape(writer.slide_ids[1], shape, 5000, 6000),
             lambda: writer.delete_slide(writer.slide_ids[0]), lambda: writer.insert_text(story, 1, "y")]
    decks, expected = [], []
    for index, edit in enumerate(edits):
        edit()
        decks.append(replica.apply_update(writer.diff(replica.state_vector())))
        if index % 2:
            decks.append(replica.snapshot())
        else:
            deck_values(decks[-1])
        fresh = Presentation.open_collaborative(source, client_id=6)
        fresh.apply_update(replica.state_as_update())
        expected.extend([deck_values(fresh.snapshot())] * (len(decks) - len(expected)))
    for deck, values in reversed(list(zip(decks, expected))):
        assert deck_values(deck) == values
    assert [deck_values(deck) for deck in decks] == expected
    assert [slide.index for slide in decks[-1].slides] == [0, 1]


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


BY = {"author": "Ada", "created": "2024-05-01T10:00:00Z"}


@pytest.fixture(scope="module")
def member_deck():
    """A filled and outlined rounded rectangle, a text box and one resolved modern comment, as a saved deck."""
    from pptx.dml.color import RGBColor
    from pptx.enum.shapes import MSO_SHAPE

    def rectangle(shapes):
        shape = shapes.add_shape(MSO_SHAPE.ROUNDED_RECTANGLE, 0, 0, 914400, 914400)
        shape.fill.solid()
        shape.fill.fore_color.rgb = RGBColor(0xAA, 0xBB, 0xCC)
        shape.line.color.rgb = RGBColor(0x11, 0x22, 0x33)

    deck = Presentation.open(one_slide(rectangle, text_box("hello world")))
    deck.set_comment_flavor("modern")
    deck.set_comment_status(deck.add_comment(0, "look", **BY).comment_id, True)
    return deck.save()


def story_of(deck):
    return deck.slide(0).shapes[1].stories[0]


# Each member a direct edit writes: the edit with a replica's own value, and
# how the member reads.
MEMBER_EDITS = {
    "position": (lambda d, shape, n: d.move_shape(0, shape, 1000 * n, 2000 * n),
                 lambda d: (d.slide(0).shapes[0].x, d.slide(0).shapes[0].y)),
    "size": (lambda d, shape, n: d.resize_shape(0, shape, 10000 * n, 20000 * n),
             lambda d: (d.slide(0).shapes[0].width, d.slide(0).shapes[0].height)),
    "fill": (lambda d, shape, n: d.set_shape_fill(0, shape, f"{n}{n}0000"), lambda d: d.slide(0).shapes[0].fill_color),
    "stroke": (lambda d, shape, n: d.set_shape_stroke(0, shape, color=f"00{n}{n}00", width_pt=n),
               lambda d: d.slide(0).shapes[0].outline_color),
    "adjust": (lambda d, shape, n: d.set_shape_adjust(0, shape, {"adj": n / 10}),
               lambda d: d.slide(0).shapes[0].adjustments),
    "run style": (lambda d, shape, n: d.format_text(story_of(d).id, 0, 5, color=f"#0000{n}{n}"),
                  lambda d: [(r.text, r.color, r.bold) for p in story_of(d).paragraphs for r in p.runs]),
    "comment status": (lambda d, shape, n: d.set_comment_status(d.comments()[0].id, False),
                       lambda d: d.comments()[0].resolved),
}


def converge(*replicas):
    for source in replicas:
        for target in replicas:
            if source is not target:
                target.apply_update(source.diff(target.state_vector()))


def assert_sound_and_equal(*replicas):
    """Every replica snapshots, saves and reopens with the same deck and comments."""
    for deck in replicas:
        reopened = Presentation.open(deck.save())
        assert deck_values(reopened.snapshot(), join_runs=True) == deck_values(deck.snapshot(), join_runs=True)
        assert [(c.id, c.text, c.resolved) for c in reopened.comments()] == [(c.id, c.text, c.resolved)
                                                                          for c in deck.comments()]
    first = replicas[0]
    for deck in replicas[1:]:
        assert deck_values(deck.snapshot()) == deck_values(first.snapshot())
        assert [(c.id, c.resolved) for c in deck.comments()] == [(c.id, c.resolved) for c in first.comments()]


@pytest.mark.parametrize("member", MEMBER_EDITS)
@pytest.mark.parametrize("first_undoing", [1001, 1002])
def test_undo_after_a_concurrent_write_of_the_same_member(member_deck, member, first_undoing):
    edit, read = MEMBER_EDITS[member]
    replicas = {n: Presentation.open_collaborative(member_deck, client_id=n) for n in (1001, 1002)}
    a, b = replicas[1001], replicas[1002]
    original = read(a)
    shape = a.slide(0).shapes[0].id
    edit(a, shape, 1)
    edit(b, shape, 2)
    converge(a, b)
    winner = read(a)
    assert read(b) == winner != original
    first, second = replicas[first_undoing], replicas[2003 - first_undoing]
    first.undo()
    assert_sound_and_equal(first)
    second.apply_update(first.diff(second.state_vector()))
    second.undo()
    assert_sound_and_equal(second)
    converge(a, b)
    assert_sound_and_equal(a, b)
    # The write that won is undone: the member holds what both writes replaced.
    assert read(a) == read(b) == original
    for deck in (second, first):
        deck.redo()
        assert_sound_and_equal(deck)
    converge(a, b)
    assert_sound_and_equal(a, b)
    assert read(a) == winner


# Writes to the rounded rectangle and its removal, made as one undo step: undoing it brings the shape back with
# what the writes replaced.
REMOVING_STEPS = {
    "move, remove": lambda d, shape: (d.move_shape(0, shape, 4000, 7000), d.remove_shape(0, shape)),
    "fill, stroke, remove": lambda d, shape: (d.set_shape_fill(0, shape, "112233"),
                                              d.set_shape_stroke(0, shape, color="445566", width_pt=2),
                                              d.remove_shape(0, shape)),
    "resize, adjust, move, remove": lambda d, shape: (d.resize_shape(0, shape, 20000, 30000),
                                                      d.set_shape_adjust(0, shape, {"adj": 0.3}),
                                                      d.move_shape(0, shape, 1, 2), d.remove_shape(0, shape)),
}


@pytest.mark.parametrize("step", REMOVING_STEPS)
def test_undo_that_brings_a_removed_shape_back_reads_alike_everywhere(member_deck, step):
    """After each undo and redo, a peer fed the replica's diffs, a new replica fed its whole state and a standalone
    deck's proposals (whose scratch copy reads the encoded state) all read what the replica reads, and save."""
    replica = Presentation.open_collaborative(member_deck, client_id=1001)
    peer = Presentation.open_collaborative(member_deck, client_id=1002)
    standalone = Presentation.open(member_deck)
    shape, story = replica.slide(0).shapes[0].id, story_of(replica).id
    before = deck_values(replica.snapshot())
    for deck in (replica, standalone):
        REMOVING_STEPS[step](deck, shape)
    after = deck_values(replica.snapshot())
    peer.apply_update(replica.diff(peer.state_vector()))
    for call in ("undo", "redo", "undo"):
        for deck in (replica, standalone):
            assert getattr(deck, call)() is True
        assert deck_values(replica.snapshot()) == (before if call == "undo" else after)
        peer.apply_update(replica.diff(peer.state_vector()))
        newcomer = Presentation.open_collaborative(member_deck, client_id=1003)
        newcomer.apply_update(replica.state_as_update())
        proposal = json.loads(standalone.propose_json(json.dumps(
            {"agentId": "bot", "edits": [{"type": "formatText", "storyId": story, "start": 0, "end": 5,
                                          "patch": {"bold": True}}]})))
        standalone.reject_proposal(proposal["id"])
        for deck in (peer, newcomer, standalone):
            assert deck_values(deck.snapshot()) == deck_values(replica.snapshot())
        for deck in (replica, newcomer, standalone):
            assert slide_texts(Presentation.open(deck.save())) == slide_texts(deck)



def test_undo_of_a_removal_keeps_the_order_of_text_an_earlier_undo_mended(member_deck):
    """A peer's story, mended by this replica's undo (its characters re-created beside the deleted ones), then split by
    a paragraph break: removing the shape and undoing that brings the story back as it was, on the replica and on a
    new peer fed its whole state."""
    author = Presentation.open_collaborative(member_deck, client_id=1002)
    author.add_text_box(0, x=0, y=0, width=914400, height=457200, text="hello")
    replica = Presentation.open_collaborative(member_deck, client_id=1001)
    replica.apply_update(author.state_as_update())
    slide = replica.slide(0)
    shape = slide.shapes[-1].id
    story = slide.shapes[-1].stories[0].id
    replica.delete_text(story, 3, 5)
    replica.undo()
    replica.add_undo_barrier()
    replica.insert_paragraph_break(story, 4)
    replica.add_undo_barrier()
    before = deck_values(replica.snapshot())
    replica.remove_shape(0, shape)
    assert replica.undo() is True
    assert [p.text for p in replica.story(story).paragraphs] == ["hell", "o"]
    assert deck_values(replica.snapshot()) == before
    newcomer = Presentation.open_collaborative(member_deck, client_id=1003)
    newcomer.apply_update(replica.state_as_update())
    assert deck_values(newcomer.snapshot()) == before

# Steps on the subtitle placeholder of a deck where it has no box of its own (the layout gives it one): a replica
# ("a", "b") edits, undoes, or takes its peer's diff. Undos that cross a peer's write can leave the box with some
# members written and the rest as the source had them.
PARTIAL_BOX_STEPS = {
    "rect undone after the peer moved and undid": "a:rect b:take b:move b:undo a:take a:undo",
    "rect undone before the peer undid its move": "a:rect b:take b:move a:undo b:take b:undo",
    "resize undone after the peer moved and undid": "a:resize b:take b:move b:undo a:take a:undo",
    "move undone after the peer resized and undid": "a:move b:take b:resize b:undo a:take a:undo",
    "move alone": "a:move",
    "move undone": "a:move a:undo",
}


def test_a_placeholder_box_written_in_part_saves_as_it_reads():
    """Whatever mix of written and source members the box ends with, every replica reads the same box and each save
    reopens with it; python-pptx reads the members the box holds and inherits the rest from the layout. The title
    placeholder, which no step touches, still saves without a box of its own."""
    data = corpus_bytes("no-core-props.pptx")
    sp = re.compile(rb"<p:sp>.*?</p:sp>", re.S)

    def part(deck_bytes):
        return zipfile.ZipFile(io.BytesIO(deck_bytes)).read("ppt/slides/slide1.xml")

    assert b"<p:spPr/>" in sp.findall(part(data))[0]
    layout = read_back(data).slides[0].placeholders[1]
    layout_box = (layout.left, layout.top, layout.width, layout.height)
    for name, steps in PARTIAL_BOX_STEPS.items():
        replicas = {key: Presentation.open_collaborative(data, client_id=n) for key, n in (("a", 1), ("b", 2))}
        shape = next(s.id for s in replicas["a"].slide(0).shapes if s.placeholder == "subTitle")

        def box(deck):
            s = next(s for s in deck.slide(0).shapes if s.id == shape)
            return (s.x, s.y, s.width, s.height, s.rotation, s.flip_h, s.flip_v)

        for step in steps.split():
            key, call = step.split(":")
            deck, peer = replicas[key], replicas["b" if key == "a" else "a"]
            if call == "take":
                deck.apply_update(peer.diff(deck.state_vector()))
            elif call == "rect":
                deck.set_shape_rect(0, shape, 100000, 200000, 300000, 400000)
            elif call == "move":
                deck.move_shape(0, shape, 5, 5)
            elif call == "resize":
                deck.resize_shape(0, shape, 7, 7)
            else:
                assert deck.undo() is True, name
        converge(*replicas.values())
        read = box(replicas["a"])
        assert box(replicas["b"]) == read, name
        x, y, width, height = read[:4]
        for deck in replicas.values():
            saved = deck.save()
            assert box(Presentation.open(saved)) == read, name
            assert b"<p:spPr/>" in sp.findall(part(saved))[0], name
            theirs = next(p for p in read_back(saved).slides[0].placeholders if p.shape_id == 3)
            if width > 0 and height > 0:
                expected = (x, y, width, height)
            else:
                expected = ((x, y) if (x, y) != (0, 0) else layout_box[:2]) + layout_box[2:]
            assert (theirs.left, theirs.top, theirs.width, theirs.height) == expected, name


# ---- seeded random collaboration ---------------------------------------------------

ASTRAL_TEXTS = ["a", "\U0001F600", "x\U0001F680y", "\u00e9\U00010348", " \U0001F44D\U0001F3FD "]

# Who writes a comment: the first two are listed in the authors part of the "legacy-authors" deck, the third is not.
AUTHORS = [("Ada Lovelace", "AL"), ("Grace Hopper", "GH"), ("Zo\u00eb", "Z")]

FILLS = ["FF0000", "00AA00", "1F4E79", None]


def bare_cells_deck():
    """A text box and a 3 x 3 table, three of whose cells hold only their properties."""
    def table(shapes):
        cells = shapes.add_table(3, 3, 0, 914400, 2743200, 1112520).table
        for n, cell in enumerate(cell for row in cells.rows for cell in row.cells):
            cell.text = ASTRAL_TEXTS[n % len(ASTRAL_TEXTS)]
    return with_bare_cells(one_slide(text_box("cells"), table), {1, 4, 8})


LEGACY_AUTHORS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                  '<p:cmAuthorLst xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main">'
                  '<p:cmAuthor id="0" name="Ada Lovelace" initials="AL" lastIdx="17" clrIdx="0"/>'
                  '<p:cmAuthor id="1" name="Grace Hopper" initials="GH" lastIdx="3" clrIdx="1"/>'
                  '<p:cmAuthor id="2" name="Edsger Dijkstra" initials="ED" lastIdx="0" clrIdx="2"/>'
                  '</p:cmAuthorLst>').encode()


def legacy_authors_deck():
    """A deck that lists three comment authors in a legacy authors part and holds no comments, as real decks do once
    their comments are deleted."""
    def edit(name, body):
        if name == "[Content_Types].xml":
            return body.replace(b"</Types>", b'<Override PartName="/ppt/commentAuthors.xml" ContentType="application/'
                                b'vnd.openxmlformats-officedocument.presentationml.commentAuthors+xml"/></Types>')
        if name == "ppt/_rels/presentation.xml.rels":
            return body.replace(b"</Relationships>", b'<Relationship Id="rId900" Type="http://schemas.openxmlformats'
                                b'.org/officeDocument/2006/relationships/commentAuthors" Target="commentAuthors.xml"/>'
                                b"</Relationships>")
        return body
    return rewritten(corpus_bytes("sld-slides.pptx"), edit, [("ppt/commentAuthors.xml", LEGACY_AUTHORS)])


def commented_deck(flavor):
    """The slides deck holding comments of the flavour (with a reply and a resolved thread where it has them)."""
    deck = Presentation.open(corpus_bytes("sld-slides.pptx"))
    deck.set_comment_flavor(flavor)
    first = deck.add_comment(0, "first", author="Ada Lovelace", initials="AL", created=BY["created"])
    deck.add_comment(1, "second", author="Grace Hopper", initials="GH", created=BY["created"], x=100, y=200)
    if flavor == "modern":
        deck.reply_to_comment(first.comment_id, "a reply", author="Grace Hopper", initials="GH",
                              created=BY["created"])
        deck.set_comment_status(first.comment_id, True)
    return deck.save()


# Decks made here; those that hold comments or comment authors keep their flavour.
MADE_DECKS = {"bare-cells": bare_cells_deck, "legacy-authors": legacy_authors_deck,
              "legacy-comments": lambda: commented_deck("legacy"),
              "modern-comments": lambda: commented_deck("modern")}
OWN_FLAVOR = {"legacy-authors", "legacy-comments", "modern-comments"}

RANDOM_DECKS = ["txt-text.pptx", "shp-groupshape.pptx", "sld-slides.pptx", "txt-font-props.pptx", "tbl-cell.pptx",
                *MADE_DECKS]


def utf16(text):
    return text.encode("utf-16-le")


def story_units(story):
    """The story as UTF-16 bytes, a line feed standing for each paragraph mark."""
    return utf16("".join(p.text + "\n" for p in story.paragraphs))


def pair_splits(units):
    """The offsets into UTF-16 text (as bytes) that fall between the two halves of a surrogate pair."""
    return [o for o in range(1, len(units) // 2)
            if 0xDC00 <= int.from_bytes(units[2 * o:2 * o + 2], "little") <= 0xDFFF]


def character_cuts(story):
    """For each paragraph, the UTF-16 offsets that fall between its characters."""
    cuts, offset = [], 0
    for paragraph in story.paragraphs:
        own = [offset]
        for ch in paragraph.text:
            offset += len(utf16(ch)) // 2
            own.append(offset)
        cuts.append(own)
        offset += 1
    return cuts if offset == story.length else []


def all_shapes(shapes):
    for shape in shapes:
        yield shape
        yield from all_shapes(shape.children)


def editable_stories(deck):
    return [story.id for slide in deck.snapshot().slides for shape in all_shapes(slide.shapes)
            for story in shape.stories]


def slide_texts(deck):
    """Each slide's shape and story texts in tree order (a reopened deck names new shapes and slides anew)."""
    def walk(shapes):
        return [(s.text, [t.text for t in s.stories], walk(s.children)) for s in shapes]
    return [walk(slide.shapes) for slide in deck.snapshot().slides]


def slide_boxes(deck):
    """Each slide's shape boxes (x, y, width, height, rotation and flips) in tree order."""
    def walk(shapes):
        return [((s.x, s.y, s.width, s.height, s.rotation, s.flip_h, s.flip_v), walk(s.children)) for s in shapes]
    return [walk(slide.shapes) for slide in deck.snapshot().slides]


def comment_threads(deck):
    """Each comment thread as (author, text, resolved) of its first comment and of its replies, sorted (the deck
    session names new comments anew, and its saved deck by the package's ids, which the listing order follows)."""
    comments = deck.comments()

    def values(c):
        return (c.author, c.text, c.resolved)
    return sorted((values(c), sorted(values(r) for r in comments if r.parent_id == c.id))
                  for c in comments if c.parent_id is None)


def replica_state(deck):
    return deck_values(deck.snapshot()), [(c.id, c.slide_id, c.parent_id, c.author, c.initials, c.text, c.resolved,
                                           c.x, c.y) for c in deck.comments()]


def package_comment_id(comment_id):
    """A comment's id in its part, from the id an opened deck gives it: "comment:", its place in the package's comment
    list, a colon and that id."""
    return comment_id.split(":", 2)[2]


class Fault(Exception):
    pass


def read_varuint(data, at):
    value, shift = 0, 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, at


def state_vector_clocks(vector):
    """A state vector's bytes as {client: next clock}."""
    count, at = read_varuint(vector, 0)
    clocks = {}
    for _ in range(count):
        client, at = read_varuint(vector, at)
        clocks[client], at = read_varuint(vector, at)
    return clocks


def covers(clocks, base):
    """Whether a replica at `clocks` holds everything of `base`."""
    return all(clocks.get(client, 0) >= clock for client, clock in base.items())


class RandomCollaboration:
    """Replicas of one deck editing at random; every step checked as it goes: each update applied returns the deck the
    replica then reads, which a new peer joining from the replica's whole state reads too, and every saved deck
    reopens with the texts, boxes and comments the replica reads."""

    def __init__(self, data, seed, replicas, keep_flavor=False, extras=True):
        self.rng = random.Random(seed)
        # JSON batches and broadcast updates draw from a generator of their own, so that a run without them (as the
        # runs kept from before they were added go) takes the same steps.
        self.extra_rng = random.Random(f"extras {seed}") if extras else None
        self.data = data
        self.decks = [Presentation.open_collaborative(data, client_id=1001 + i) for i in range(replicas)]
        self.joiners = 0
        self.joined = {}  # the deck a new peer read from each whole state
        # What each replica broadcast last (its state vector then), and the broadcast updates not yet delivered, as
        # (source, target, update).
        self.broadcast_from = [deck.state_vector() for deck in self.decks]
        self.inbox = []
        # The replicas that took an early update (see `take`) since the replicas last met: what of it waits may
        # leave a later update, even one in order, refused as well.
        self.waiting = set()
        if keep_flavor:
            return
        # Legacy comments carry no replies or status: one run in four keeps to them.
        flavor = "legacy" if self.rng.random() < 0.25 else "modern"
        for deck in self.decks:
            # Outside the undo history, so that comments keep the flavour.
            deck.origin = "system"
            deck.set_comment_flavor(flavor)
            deck.origin = "local"

    def check_range(self, deck, story_id, edit, expected, start, end):
        after = story_units(deck.story(story_id))
        if (edit.start, edit.end) != (start, end) or after != expected:
            raise Fault(f"{story_id}: edit {edit!r} gave {after.decode('utf-16-le')!r}, "
                        f"expected {expected.decode('utf-16-le')!r} at {start}..{end}")

    def text_edit(self, deck):
        stories = editable_stories(deck)
        if not stories:
            return
        story_id = self.rng.choice(stories)
        story = deck.story(story_id)
        cuts = character_cuts(story)
        if not cuts:
            raise Fault(f"{story_id}: paragraph texts do not add up to the length {story.length}")
        before = story_units(story)
        op = self.rng.randrange(6)
        splits = pair_splits(before)
        if splits and self.rng.random() < 0.2:
            # An offset inside a surrogate pair: the edit is refused, and
            # nothing changes.
            split = self.rng.choice(splits)
            start, end = (split, split) if op in (0, 3) else sorted((split, self.rng.randrange(len(before) // 2)))
            named = start if start in splits else end
            version, proposals = deck.version(), deck.proposals_json()
            try:
                self.text_op(deck, op, story_id, start, end, before)
            except RangeError as error:
                message = f'index {named} splits a surrogate pair in story "{story_id}"'
                if str(error) != message:
                    raise Fault(f"{story_id}: refused with {error}, not {message}") from error
            else:
                raise Fault(f"{story_id}: operation {op} at {start}..{end} inside a surrogate pair was made")
            if (story_units(deck.story(story_id)), deck.version(), deck.proposals_json()) != (before, version,
                                                                                                proposals):
                raise Fault(f"{story_id}: a refused edit inside a surrogate pair changed the deck")
            return
        paragraph = self.rng.choice(cuts)
        start = self.rng.choice(paragraph)
        end = self.rng.choice([c for c in paragraph if c >= start])
        self.text_op(deck, op, story_id, start, end, before)

    def text_op(self, deck, op, story_id, start, end, before):
        """Text operation `op` over `start`..`end` (one index for an insert), checked against the story's units
        `before`."""
        if op == 0:
            text = self.rng.choice(ASTRAL_TEXTS)
            edit = deck.insert_text(story_id, start, text, bold=self.rng.random() < 0.3)
            size = len(utf16(text)) // 2
            self.check_range(deck, story_id, edit, before[:2 * start] + utf16(text) + before[2 * start:],
                             start, start + size)
        elif op == 1:
            edit = deck.delete_text(story_id, start, end)
            if utf16(edit.text) != before[2 * start:2 * end]:
                raise Fault(f"{story_id}: deleted {edit.text!r}, the story held {before[2 * start:2 * end]!r}")
            self.check_range(deck, story_id, edit, before[:2 * start] + before[2 * end:], start, end)
        elif op == 2:
            edit = deck.format_text(story_id, start, end, italic=self.rng.random() < 0.5,
                                    color=self.rng.choice(["FF0000", "00AA00", None]))
            self.check_range(deck, story_id, edit, before, start, end)
        elif op == 3:
            edit = deck.insert_paragraph_break(story_id, start)
            self.check_range(deck, story_id, edit, before[:2 * start] + utf16("\n") + before[2 * start:],
                             start, start + 1)
        elif op == 4:
            self.propose(deck, {"type": "replaceText", "storyId": story_id, "start": start, "end": end,
                                "text": self.rng.choice(ASTRAL_TEXTS)})
        else:
            self.propose(deck, {"type": "formatText", "storyId": story_id, "start": start, "end": end,
                                "patch": {"bold": self.rng.random() < 0.5}})

    def propose(self, deck, edit):
        proposal = json.loads(deck.propose_json(json.dumps({"agentId": "bot", "edits": [edit]})))
        if self.rng.random() < 0.8:
            deck.accept_proposal(proposal["id"], force=True)
        else:
            deck.reject_proposal(proposal["id"])

    def shape_edit(self, deck):
        slides = deck.snapshot().slides
        if not slides:
            deck.insert_slide(0)
            return
        slide = self.rng.choice(slides)
        shapes = list(all_shapes(slide.shapes))
        shape = self.rng.choice(shapes) if shapes else None
        x, y = self.rng.randrange(10**6), self.rng.randrange(10**6)
        op = self.rng.randrange(14)
        if op == 0:
            deck.add_text_box(slide.id, x=x, y=y, width=914400, height=457200, text=self.rng.choice(ASTRAL_TEXTS))
        elif op == 1:
            deck.add_shape(slide.id, self.rng.choice(["rect", "ellipse", "roundRect"]), x=x, y=y, width=457200,
                           height=457200, fill=self.rng.choice(FILLS))
        elif op == 2:
            deck.insert_slide(self.rng.randrange(len(slides) + 1))
        elif op == 3:
            deck.delete_slide(slide.id)
        elif op == 4:
            deck.move_slide(slide.id, self.rng.randrange(len(slides)))
        elif op in (5, 6):
            self.comment_edit(deck, slide, new=op == 5)
        elif shape is None:
            return
        elif op == 7:
            deck.move_shape(slide.id, shape.id, x, y)
        elif op == 8:
            self.propose(deck, {"type": "setShapeRect", "slideId": slide.id, "shapeId": shape.id,
                                "rect": {"x": x, "y": y, "width": shape.width, "height": shape.height}})
        elif op == 9:
            deck.set_shape_fill(slide.id, shape.id, self.rng.choice(FILLS))
        elif op == 10:
            if self.rng.random() < 0.2:
                deck.set_shape_stroke(slide.id, shape.id)
            else:
                deck.set_shape_stroke(slide.id, shape.id, color=self.rng.choice(FILLS[:-1]),
                                      width_pt=self.rng.choice([None, 0.5, 3]))
        elif op == 11:
            deck.remove_shape(slide.id, shape.id)
        else:
            # Written and removed within one undo step, which is then often undone: the undo brings the shape back
            # as it was before the step.
            deck.move_shape(slide.id, shape.id, x, y)
            if op == 13:
                deck.set_shape_fill(slide.id, shape.id, self.rng.choice(FILLS))
            deck.remove_shape(slide.id, shape.id)
            if self.rng.random() < 0.7:
                deck.undo()

    def comment_edit(self, deck, slide, new):
        """A new comment on the slide, or a reply to a comment, its status changed or the comment removed."""
        author, initials = self.rng.choice(AUTHORS)
        by = {"author": author, "initials": initials, "created": BY["created"]}
        if new or not deck.comments():
            deck.add_comment(slide.id, self.rng.choice(ASTRAL_TEXTS), x=self.rng.randrange(10**6), **by)
            return
        comment = self.rng.choice(deck.comments())
        choice = self.rng.random()
        if choice < 0.4:
            deck.set_comment_status(comment.id, self.rng.random() < 0.7)
        elif choice < 0.8:
            deck.reply_to_comment(comment.id, self.rng.choice(ASTRAL_TEXTS), **by)
        else:
            deck.remove_comment(comment.id)

    def batch_edit(self, deck):
        """A JSON batch of one to three text and shape steps, in the undo history or outside it, from the host or an
        agent: validated (which changes nothing and foretells the answer), then applied whole, or refused with the
        deck unchanged."""
        rng = self.extra_rng
        slides = deck.snapshot().slides
        steps = []
        for _ in range(rng.randrange(1, 4)) if slides else ():
            slide = rng.choice(slides)
            shapes = list(all_shapes(slide.shapes))
            if not shapes:
                continue
            shape = rng.choice(shapes)
            target = {"slideId": slide.id, "shapeId": shape.id}
            kind = rng.randrange(4)
            if kind < 2 and shape.stories:
                story_id = rng.choice(shape.stories).id
                paragraph = rng.choice(character_cuts(deck.story(story_id)) or [[0]])
                start = rng.choice(paragraph)
                end = rng.choice([c for c in paragraph if c >= start])
                target = {"kind": "range", **target, "storyId": story_id, "start": start, "end": end}
                steps.append({"op": "replaceText", "target": target, "text": rng.choice(ASTRAL_TEXTS)} if kind == 0
                             else {"op": "formatText", "target": target, "patch": {"bold": rng.random() < 0.5}})
            elif kind == 2:
                steps.append({"op": "setShapeRect", "target": target,
                              "rect": {"x": rng.randrange(10**6), "y": rng.randrange(10**6), "width": 457200,
                                       "height": 457200}})
            else:
                steps.append({"op": "setShapeFill", "target": target, "color": rng.choice(FILLS[:-1])})
        if not steps:
            return
        before = (replica_state(deck), deck.version())
        request = {"expectVersion": deck.version(), "history": rng.choice(["separate", "none"]),
                   "source": rng.choice(["host", "agent"]), "steps": steps}
        # Validating first changes nothing and foretells the answer.
        foretold = json.loads(deck.validate_edits_json(json.dumps(request)))
        if (replica_state(deck), deck.version()) != before:
            raise Fault(f"validating a batch changed the deck: {foretold}")
        answer = json.loads(deck.apply_edits_json(json.dumps(request)))
        if (foretold["ok"], foretold.get("wouldApply", False), foretold.get("failure")) != (
                answer["ok"], answer.get("applied", False), answer.get("failure")):
            raise Fault(f"validation foretold {foretold}, the batch answered {answer}")
        if not answer["ok"] and (replica_state(deck), deck.version()) != before:
            raise Fault(f"a refused batch changed the deck: {answer}")

    def step(self, deck):
        if self.extra_rng and self.extra_rng.random() < 0.1:
            self.guarded(self.batch_edit, deck)
        op = self.rng.randrange(10)
        if op < 4:
            self.guarded(self.text_edit, deck)
        elif op < 7:
            self.guarded(self.shape_edit, deck)
        elif op == 7:
            self.guarded(deck.undo)
        elif op == 8:
            self.guarded(deck.redo)
        else:
            self.guarded(deck.add_undo_barrier)

    def undo_and_redo(self, deck):
        """A few steps undone, and some of them redone."""
        undone = self.rng.randrange(1, 4)
        for _ in range(undone):
            self.guarded(deck.undo)
        for _ in range(self.rng.randrange(undone + 1)):
            self.guarded(deck.redo)

    def slide_against_slide(self):
        """One replica deletes or moves a slide that another moves at the same time."""
        first, second = self.rng.sample(self.decks, 2)
        shared = sorted(set(first.slide_ids) & set(second.slide_ids))
        if not shared:
            return
        slide = self.rng.choice(shared)
        if self.rng.random() < 0.6:
            self.guarded(first.delete_slide, slide)
        else:
            self.guarded(first.move_slide, slide, self.rng.randrange(first.slide_count))
        self.guarded(second.move_slide, slide, self.rng.randrange(second.slide_count))

    @staticmethod
    def guarded(call, *args):
        try:
            call(*args)
        except (CollaborativeStateError, InvalidUpdateError) as error:
            raise Fault(f"{type(error).__name__}: {error}") from error
        except (PptxError, ValueError, KeyError, IndexError):
            pass  # a refused edit

    def deliver(self, source, target):
        """The update `target` lacks from `source`, applied: the deck it returns is the one `target` then reads."""
        self.take(target, source.diff(target.state_vector()))

    def take(self, target, update, early=False):
        """`update` applied to `target`. An `early` one (the target lacks something it builds on) may be refused,
        as the deck it leaves until the rest arrives may not read (a value deleted before its successor came): then
        nothing changes. So may any update to a replica that took an early one, until the replicas meet: a deletion
        that waits there for its item may meet that item in an older update that lacks its successor."""
        early = early or id(target) in self.waiting
        before = (replica_state(target), target.version(), target.state_as_update()) if early else None
        try:
            returned = target.apply_update(update)
        except CollaborativeStateError as error:
            if not early:
                raise Fault(f"an update was refused: {type(error).__name__}: {error}") from error
            if (replica_state(target), target.version(), target.state_as_update()) != before:
                raise Fault(f"a refused early update changed the replica: {error}") from error
            return
        except PptxError as error:
            raise Fault(f"an update was refused: {type(error).__name__}: {error}") from error
        if early:
            self.waiting.add(id(target))
        if deck_values(returned) != deck_values(target.snapshot()):
            raise Fault("the deck apply_update returned is not the deck the replica reads")
        self.check_joiner(target)

    def broadcast(self, everything=False):
        """Each replica's changes since its last broadcast, sent to every other replica; then a random part of what
        the inbox holds (all of it with `everything`) is delivered in a random order. An update can arrive before
        one it builds on and wait for it (or be refused, see `take`), or arrive again after its changes came by
        another route."""
        rng = self.extra_rng
        for source, deck in enumerate(self.decks):
            base = self.broadcast_from[source]
            update = deck.diff(base)
            self.broadcast_from[source] = deck.state_vector()
            self.inbox.extend((target, base, update) for target in range(len(self.decks)) if target != source)
        rng.shuffle(self.inbox)
        kept = 0 if everything else rng.randrange(len(self.inbox) + 1)
        arriving, self.inbox = self.inbox[kept:], self.inbox[:kept]
        for target, base, update in arriving:
            deck = self.decks[target]
            self.take(deck, update, early=not covers(state_vector_clocks(deck.state_vector()),
                                                     state_vector_clocks(base)))

    def check_joiners(self):
        """A new peer given each replica's whole state reads the replica's deck and comments. A whole state met before
        (a replica that took nothing new since, or replicas that met) is read as it was then: a new peer is not opened
        for it again."""
        for deck in self.decks:
            self.check_joiner(deck)

    def check_joiner(self, deck):
        """A new peer given the replica's whole state reads the replica's deck and comments."""
        state = deck.state_as_update()
        if state not in self.joined:
            self.joiners += 1
            joiner = Presentation.open_collaborative(self.data, client_id=5000 + self.joiners)
            try:
                joiner.apply_update(state)
            except PptxError as error:
                raise Fault(f"a new peer refused a replica's whole state: {type(error).__name__}: "
                            f"{error}") from error
            self.joined[state] = replica_state(joiner)
        if self.joined[state] != replica_state(deck):
            raise Fault("a new peer joining from a replica's whole state reads another deck")

    def exchange(self):
        """Some peers' updates, in a shuffled order."""
        pairs = [(s, t) for s in self.decks for t in self.decks if s is not t]
        self.rng.shuffle(pairs)
        for source, target in pairs[:self.rng.randrange(len(pairs) + 1)]:
            self.deliver(source, target)
        if self.extra_rng and self.extra_rng.random() < 0.5:
            self.broadcast()
        self.check_joiners()

    @staticmethod
    def save_and_reopen(deck, kept=()):
        """The deck saved and opened again, holding the same texts and comment threads, each comment under an id of
        its own in the package, the `kept` ones among them."""
        reopened = Presentation.open(deck.save())
        if slide_texts(reopened) != slide_texts(deck):
            raise Fault(f"a saved deck reopens with other texts: {slide_texts(reopened)} "
                        f"in place of {slide_texts(deck)}")
        if slide_boxes(reopened) != slide_boxes(deck):
            raise Fault(f"a saved deck reopens with other boxes: {slide_boxes(reopened)} "
                        f"in place of {slide_boxes(deck)}")
        if comment_threads(reopened) != comment_threads(deck):
            raise Fault(f"a saved deck reopens with other comments: {comment_threads(reopened)} "
                        f"in place of {comment_threads(deck)}")
        ids = [package_comment_id(c.id) for c in reopened.comments()]
        if len(set(ids)) != len(ids) or not set(kept) <= set(ids):
            raise Fault(f"comment ids {ids} reopened from {[c.id for c in deck.comments()]}, keeping {set(kept)}")
        return reopened

    def exchange_until_settled(self):
        """Every replica's updates delivered to every other, pass after pass, until a pass changes no replica.
        Taking in a peer's update may delete format marks the update left without effect; those deletions are the
        receiver's own changes and travel in the next pass, so the replicas hold the same updates only then."""
        for _ in range(4):
            versions = [deck.version() for deck in self.decks]
            for source in self.decks:
                for target in self.decks:
                    if source is not target:
                        self.deliver(source, target)
            if [deck.version() for deck in self.decks] == versions:
                return
        raise Fault("the replicas still send each other changes after four passes")

    def converge_and_save(self):
        try:
            if self.extra_rng:
                self.broadcast(everything=True)
            self.exchange_until_settled()
            self.waiting.clear()
            self.check_joiners()
            reopened = [self.save_and_reopen(deck) for deck in self.decks]
            if any(replica_state(deck) != replica_state(self.decks[0]) for deck in self.decks[1:]):
                raise Fault("the replicas differ after exchanging every update")
            if self.rng.random() < 0.5:
                self.edit_reopened(self.rng.choice(reopened))
        except PptxError as error:
            raise Fault(f"{type(error).__name__}: {error}") from error

    def edit_reopened(self, deck):
        """A replica's saved deck, opened on its own, takes more edits, a new comment and another comment edit, and is
        saved and reopened, twice over, keeping the package ids of the comments it did not remove."""
        for _ in range(2):
            opened = {package_comment_id(c.id) for c in deck.comments()}
            for _ in range(self.rng.randrange(1, 4)):
                self.step(deck)
            if deck.snapshot().slides:
                slide = self.rng.choice(deck.snapshot().slides)
                self.guarded(self.comment_edit, deck, slide, True)
                self.guarded(self.comment_edit, deck, slide, False)
            kept = opened & {package_comment_id(c.id) for c in deck.comments()}
            deck = self.save_and_reopen(deck, kept=kept)

    def run(self, rounds):
        for round_ in range(rounds):
            for deck in self.decks:
                for _ in range(self.rng.randrange(1, 5)):
                    self.step(deck)
                if self.rng.random() < 0.3:
                    self.undo_and_redo(deck)
            if self.rng.random() < 0.2:
                self.slide_against_slide()
            self.exchange()
            if round_ % 4 == 3:
                self.converge_and_save()
        for deck in self.decks:
            self.undo_and_redo(deck)
        self.converge_and_save()


@functools.cache
def random_deck(name):
    """The deck, its first three stories starting with a character above U+FFFF."""
    deck = Presentation.open(MADE_DECKS[name]() if name in MADE_DECKS else corpus_bytes(name))
    for story in editable_stories(deck)[:3]:
        deck.insert_text(story, 0, "\U0001F600 ")
    return deck.save()


# Runs of the wide seed range that once failed, kept in the modest table as they ran then (the first four without
# JSON batches or broadcast updates): format marks cleaned on a copy but not on the replica, cleanup deletions that
# travel only in the next exchange, an undo step that removed both a story and a peer's concurrent copy of it,
# bringing back the earlier one empty, and a redo that listed again a shape record an early update had left
# without its x.
FOUND_RUNS = [("txt-font-typeface.pptx", 347, False, 16), ("cht-plot-props.pptx", 507, False, 16),
              ("cht-gridlines-props.pptx", 929, False, 16), ("shp-autoshape-adjustments.pptx", 6003, False, 16),
              ("legacy-comments", 23144, True, 24)]


def random_runs():
    """(deck, seed, whether JSON batches and broadcast updates are made, rounds) of each run: a modest table by default; with
    VELMORA_RANDOM_SEEDS=n, n runs spread over every deck of the shared corpus and the decks made here."""
    count = int(os.environ.get("VELMORA_RANDOM_SEEDS", "0"))
    if not count:
        return [(name, seed, True, 16) for name in RANDOM_DECKS
                for seed in range(8 if name in OWN_FLAVOR else 16)] + FOUND_RUNS
    names = [path.name for path in corpus_decks()] + list(MADE_DECKS)
    return [(names[seed % len(names)], seed, True, 16) for seed in range(count)]


def run_random_collaboration(name, seed, rounds=16, extras=True):
    RandomCollaboration(random_deck(name), seed, replicas=2 + seed % 2, keep_flavor=name in OWN_FLAVOR,
                        extras=extras).run(rounds)


@pytest.mark.parametrize("name, seed, extras, rounds", random_runs())
def test_seeded_random_collaboration_converges_and_saves(name, seed, extras, rounds):
    """Text edits (some at offsets inside a surrogate pair, refused), new boxes, shapes and slides, moves, fills,
    strokes and removals of shapes (some removed and undone within one undo step), slide deletes and moves (some at
    once on two replicas), comments with replies, status and removals in both flavours, proposals, JSON batches in
    and outside the undo history, undo and redo on
    two or three replicas exchanging updates in a shuffled order, and broadcasting them to arrive out of order: every edit's range matches its story, no update is
    refused, each returns the deck the replica reads, a peer joining from any replica's whole state reads the same
    deck, the replicas meet, save and reopen, and a reopened deck goes on taking edits and comments."""
    run_random_collaboration(name, seed, rounds, extras=extras)
