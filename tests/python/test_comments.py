"""Adding, replying to, resolving and removing comments; the comment flavour."""
import pytest

from _velmora_pptx import Presentation
from conftest import read_back

BY = {"author": "Ada", "created": "2024-05-01T10:00:00Z"}


@pytest.fixture
def deck(slides_deck):
    return Presentation.open_collaborative(slides_deck, client_id=7)


@pytest.fixture
def modern(slides_deck):
    deck = Presentation.open(slides_deck)
    assert deck.set_comment_flavor("modern") == "modern"
    return deck


def test_add_comment(deck):
    edit = deck.add_comment(0, "Check this", **BY)
    assert (edit.comment_id, edit.slide_id, edit.parent_id, edit.resolved) == ("comment:7:0", "slide:0:256", None, False)
    comment, = deck.comments()
    assert (comment.id, comment.initials, comment.x, comment.y, comment.created) == (
        "comment:7:0", "", 0, 0, "2024-05-01T10:00:00Z")
    assert repr(comment) == 'Comment(id="comment:7:0", author="Ada", resolved=false)'
    assert deck.add_comment(0, " ", **BY).comment_id == "comment:7:1"


@pytest.mark.parametrize("call, error, message", [
    (lambda d: d.add_comment(0, "", **BY), ValueError, "invalid comment: comment text is empty"),
    (lambda d: d.add_comment(0, "x", author="\x00", created="t"), ValueError,
     "invalid text: character U+0000 cannot be stored in a PPTX file"),
    (lambda d: d.add_comment(0, "x", **BY, x=10**15 + 1), ValueError,
     f"invalid comment: coordinate {10**15 + 1} exceeds the safe range"),
    (lambda d: d.add_comment(0, "x", **BY, y=-10**15 - 1), ValueError,
     f"invalid comment: coordinate {-10**15 - 1} exceeds the safe range"),
    (lambda d: d.add_comment("slide:9:9", "x", **BY), KeyError, 'slide "slide:9:9" was not found'),
    (lambda d: d.reply_to_comment("comment:0:0", "x", **BY), ValueError,
     "invalid comment: legacy comments carry no replies or status; switch the deck to modern comments"),
    (lambda d: d.set_comment_status("comment:0:0"), ValueError,
     "invalid comment: legacy comments carry no replies or status; switch the deck to modern comments"),
    (lambda d: d.remove_comment("comment:0:0"), KeyError, 'comment "comment:0:0" was not found'),
    (lambda d: d.set_comment_flavor("Modern"), ValueError,
     'unknown comment flavor "Modern"; expected "legacy" or "modern"'),
])
def test_refusals_change_nothing(deck, call, error, message):
    with pytest.raises(error) as info:
        call(deck)
    assert info.value.args == (message,)
    assert deck.comments() == [] and not deck.is_edited


def test_coordinates_at_the_safe_range_are_kept(deck):
    deck.add_comment(0, "edge", **BY, x=10**15, y=-10**15)
    comment, = deck.comments()
    assert (comment.x, comment.y) == (10**15, -10**15)


def test_threads_on_a_modern_deck(modern):
    top = modern.add_comment(1, "Top", **BY, x=5, y=6).comment_id
    reply = modern.reply_to_comment(top, "Reply", **BY)
    assert (reply.slide_id, reply.parent_id) == ("slide:1:257", top)
    with pytest.raises(ValueError) as info:
        modern.reply_to_comment(reply.comment_id, "Nested", **BY)
    assert str(info.value) == "invalid comment: replies cannot be nested below a reply"
    resolved = modern.set_comment_status(reply.comment_id)
    assert (resolved.resolved, resolved.parent_id) == (True, top)
    assert modern.set_comment_status(reply.comment_id, False).resolved is False
    with pytest.raises(TypeError) as info:
        modern.set_comment_status(top, 1)
    assert str(info.value) == "'int' object is not an instance of 'bool'"
    removed = modern.remove_comment(top)
    assert (removed.parent_id, removed.slide_id) == (None, "slide:1:257")
    assert modern.comments() == []


def test_flavour_is_fixed_once_the_deck_has_comments(deck):
    deck.add_comment(0, "x", **BY)
    with pytest.raises(ValueError) as info:
        deck.set_comment_flavor("legacy")
    assert str(info.value) == "invalid comment: the comment flavour is fixed once a deck has comments"
    deck.remove_comment(deck.comments()[0].id)
    assert deck.set_comment_flavor("modern") == "modern" and deck.comment_flavor == "modern"


def test_each_comment_call_is_one_undo_step(modern):
    first = modern.add_comment(0, "one", **BY).comment_id
    modern.add_comment(0, "two", **BY)
    assert modern.undo() is True
    assert [c.id for c in modern.comments()] == [first]
    assert modern.undo() is True
    assert modern.comments() == []


@pytest.mark.parametrize("flavor", ["legacy", "modern"])
def test_saved_comments_reopen(slides_deck, flavor):
    deck = Presentation.open(slides_deck)
    deck.set_comment_flavor(flavor)
    top = deck.add_comment(2, "Saved", **BY, x=12700, y=25400).comment_id
    if flavor == "modern":
        deck.reply_to_comment(top, "Answer", **BY)
    data = deck.save()
    read_back(data)
    reopened = Presentation.open(data)
    assert reopened.comment_flavor == flavor
    texts = sorted((c.text, c.slide_id) for c in reopened.comments())
    expected = [("Saved", "slide:2:258")] + ([("Answer", "slide:2:258")] if flavor == "modern" else [])
    assert texts == sorted(expected)


def part_ids(deck):
    """The ids the comments hold in their parts: the part id a listed comment id ends with."""
    return [c.id.split(":", 2)[2] for c in deck.comments()]


@pytest.mark.parametrize("flavor", ["legacy", "modern"])
def test_comments_added_after_reopening_keep_their_own_ids(slides_deck, flavor):
    deck = Presentation.open(slides_deck)
    deck.set_comment_flavor(flavor)
    for text in "ABC":
        deck.add_comment(0, text, **BY)
    reopened = Presentation.open(deck.save())
    assert len(reopened.comments()) == 3
    for text in "DEF":
        reopened.add_comment(0, text, **BY)
    assert len(reopened.comments()) == 6
    final = Presentation.open(reopened.save())
    assert sorted(c.text for c in final.comments()) == list("ABCDEF")
    assert len(set(part_ids(final))) == 6


def test_a_reply_after_reopening_gets_an_id_of_its_own(modern):
    modern.add_comment(0, "Top", **BY)
    reopened = Presentation.open(modern.save())
    top, = reopened.comments()
    reopened.reply_to_comment(top.id, "Reply", **BY)
    final = Presentation.open(reopened.save())
    comments = {c.text: c for c in final.comments()}
    assert sorted(comments) == ["Reply", "Top"]
    assert comments["Reply"].parent_id == comments["Top"].id
    assert len(set(part_ids(final))) == 2
