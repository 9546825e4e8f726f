"""Inserting, deleting and formatting story text, and paragraph breaks."""
import pytest

from _velmora_pptx import Presentation, RangeError
from conftest import one_slide, read_back, text_box


@pytest.fixture
def deck():
    return Presentation.open(one_slide(text_box("hello")))


@pytest.fixture
def story(deck):
    return deck.slide(0).shapes[0].stories[0].id


def test_insert_at_the_insert_length_appends(deck, story):
    edit = deck.insert_text(story, 5, "!", italic=True, color="#aabbcc")
    assert (edit.start, edit.end, edit.text, len(edit)) == (5, 6, "!", 1)
    run = deck.story(story).paragraphs[0].runs[-1]
    assert (run.text, run.italic, run.color) == ("!", True, "#aabbcc")
    assert deck.insert_text(story, 0, "\U0001F600").end == 2


def test_empty_insert_still_marks_the_deck_edited(deck, story):
    edit = deck.insert_text(story, 0, "")
    assert (edit.start, edit.end, bool(edit)) == (0, 0, False)
    assert deck.is_edited


@pytest.mark.parametrize("call, error, message", [
    (lambda d, s: d.insert_text(s, 6, "x"), RangeError, "index 6 is outside length 5"),
    (lambda d, s: d.delete_text(s, 3, 2), RangeError, "index 3 is outside length 6"),
    (lambda d, s: d.delete_text(s, 0, 7), RangeError, "index 7 is outside length 6"),
    (lambda d, s: d.delete_text(s, 4, 6), RangeError, "text range 4..6 crosses a paragraph boundary"),
    (lambda d, s: d.format_text(s, 0, 7, bold=True), RangeError, "index 7 is outside length 6"),
    (lambda d, s: d.insert_paragraph_break(s, 6), RangeError, "index 6 is outside length 5"),
    (lambda d, s: d.insert_text("story:none", 0, "x"), KeyError, 'story "story:none" was not found'),
    (lambda d, s: d.insert_text(s, 0, "\x0b"), ValueError, "invalid text: character U+000B cannot be stored in a PPTX file"),
    (lambda d, s: d.insert_text(s, 0, "x", underline="Sng"), ValueError, "invalid text: unrecognized underline type Sng"),
    (lambda d, s: d.insert_text(s, 0, "x", color="#12345"), ValueError, "invalid text: color #12345 must be a six-digit hex value"),
    (lambda d, s: d.insert_text(s, 0, "x", font_size=4000.5), ValueError, "invalid text: font size 4000.5pt is outside the 1-4000pt range"),
    (lambda d, s: d.insert_text(s, 0, "x", font_size=0.5), ValueError, "invalid text: font size 0.5pt is outside the 1-4000pt range"),
    (lambda d, s: d.insert_text(s, 0, "x", font_size=float("nan")), ValueError, "invalid text: font size NaNpt is outside the 1-4000pt range"),
])
def test_refused_text_edits_change_nothing(deck, story, call, error, message):
    with pytest.raises(error) as info:
        call(deck, story)
    assert info.value.args == (message,)
    assert deck.story(story).text == "hello" and not deck.is_edited


@pytest.mark.parametrize("call, parameter", [
    (lambda d, s: d.insert_text(s, -1, "x"), "index"),
    (lambda d, s: d.delete_text(s, 0, 2**32), "end"),
])
def test_offsets_are_unsigned_32_bit(deck, story, call, parameter):
    with pytest.raises(OverflowError) as info:
        call(deck, story)
    assert str(info.value) == "out of range integral type conversion attempted"
    assert info.value.__notes__ == [f"while processing '{parameter}'"]


def test_delete_and_format(deck, story):
    deleted = deck.delete_text(story, 1, 3)
    assert (deleted.text, deck.story(story).text) == ("el", "hlo")
    assert deck.delete_text(story, 1, 1).text == ""
    assert deck.format_text(story, 0, 3, underline="sng", font_size=4000).text == "hlo"
    assert deck.story(story).paragraphs[0].runs[0].underline == "sng"
    untouched = deck.story(story)
    deck.format_text(story, 0, 3)
    assert [r.underline for r in deck.story(story).paragraphs[0].runs] == [r.underline for r in untouched.paragraphs[0].runs]


def test_paragraph_break_splits_before_the_index(deck, story):
    edit = deck.insert_paragraph_break(story, 2)
    assert (edit.start, edit.end, edit.text) == (2, 3, "\n")
    first, second = deck.story(story).paragraphs
    assert (first.text, second.text, first.id) == ("he", "llo", "para:1:0")
    assert deck.format_text(story, 0, 6, bold=True).text == "hello"
    at_zero = deck.insert_paragraph_break(story, 0)
    assert deck.story(story).paragraphs[0].text == "" and at_zero.text == "\n"


def test_text_edits_read_back_in_python_pptx(deck, story):
    deck.insert_text(story, 5, " world", bold=True)
    deck.insert_paragraph_break(story, 5)
    frame = read_back(deck.save()).slides[0].shapes[0].text_frame
    assert [p.text for p in frame.paragraphs] == ["hello", " world"]
    assert frame.paragraphs[1].runs[0].font.bold is True
