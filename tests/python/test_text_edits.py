"""Inserting, deleting and formatting story text, and paragraph breaks."""
import json
import os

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


def utf16_slice(text, start, end=None):
    units = text.encode("utf-16-le")
    return units[2 * start:None if end is None else 2 * end].decode("utf-16-le")


def splits_pair(text, offset):
    units = text.encode("utf-16-le")
    return 0 < offset < len(units) // 2 and 0xDC00 <= int.from_bytes(units[2 * offset:2 * offset + 2], "little") <= 0xDFFF


def propose_and_accept(edit):
    def call(deck, story, start, end):
        deck.propose_json(json.dumps({"agentId": "bot", "edits": [dict(edit, storyId=story, start=start, end=end)]}))
        deck.accept_proposal("p1")
    return call


# Each edit with the text it leaves (None: the text stays) and whether its range
# is allowed apart from surrogate pairs (n is the text's length in UTF-16
# units; the final paragraph mark lies at n).
SURROGATE_EDITS = {
    "insert": (lambda d, s, a, b: d.insert_text(s, a, "X"), lambda t, a, b: utf16_slice(t, 0, a) + "X" + utf16_slice(t, a),
               lambda n, a, b: a <= n),
    "delete": (lambda d, s, a, b: d.delete_text(s, a, b), lambda t, a, b: utf16_slice(t, 0, a) + utf16_slice(t, b),
               lambda n, a, b: b <= n),
    "format": (lambda d, s, a, b: d.format_text(s, a, b, bold=True), None, lambda n, a, b: b <= n + 1),
    "proposal replace": (propose_and_accept({"type": "replaceText", "text": "X"}),
                         lambda t, a, b: utf16_slice(t, 0, a) + "X" + utf16_slice(t, b), lambda n, a, b: b <= n),
    "proposal format": (propose_and_accept({"type": "formatText", "patch": {"bold": True}}), None,
                        lambda n, a, b: b <= n + 1),
}


# Every offset from 0 to 4 as an insert's index, and as a range's start and
# as its end.
SURROGATE_RANGES = [("insert", k, k) for k in range(5)] + sorted({
    (kind, a, b) for kind in SURROGATE_EDITS if kind != "insert"
    for k in range(5) for a, b in ((k, k + 1), (max(k - 1, 0), k))})


@pytest.mark.parametrize("text", ["A\U0001F600B", "A\U0001F600"])
@pytest.mark.parametrize("kind, start, end", SURROGATE_RANGES)
def test_offsets_inside_a_surrogate_pair_are_refused(text, kind, start, end):
    call, after, allowed = SURROGATE_EDITS[kind]
    deck = Presentation.open(one_slide(text_box(text)))
    story = deck.slide(0).shapes[0].stories[0].id
    version = deck.version()
    n = len(text.encode("utf-16-le")) // 2
    split = next((o for o in (start, end) if splits_pair(text, o)), None)
    if split is not None or not allowed(n, start, end):
        with pytest.raises(RangeError) as info:
            call(deck, story, start, end)
        message = f'index {split} splits a surrogate pair in story "{story}"'
        assert (info.value.args[0] == message) is (split is not None)
        assert (deck.story(story).text, deck.version(), deck.is_edited) == (text, version, False)
        expected = text
    else:
        edit = call(deck, story, start, end)
        expected = text if after is None else after(text, start, end)
        if kind in ("insert", "delete", "format"):
            shown = "X" if kind == "insert" else utf16_slice(text, start, min(end, n))
            assert (edit.start, edit.end, edit.text) == (start, start + 1 if kind == "insert" else end, shown)
        if after is None:
            runs = deck.story(story).paragraphs[0].runs
            assert "".join(r.text for r in runs if r.bold) == utf16_slice(text, start, min(end, n))
        assert deck.story(story).text == expected
    reopened = Presentation.open(deck.save())
    assert reopened.story(reopened.slide(0).shapes[0].stories[0].id).text == expected


def available_memory():
    with open("/proc/meminfo") as info:
        fields = dict(line.split(":", 1) for line in info)
    return int(fields["MemAvailable"].split()[0]) * 1024


@pytest.mark.skipif(os.environ.get("VELMORA_BIG_TESTS") != "1", reason="set VELMORA_BIG_TESTS=1 to insert 2 GiB of text")
def test_an_insert_of_two_billion_units_is_made(deck, story):
    if available_memory() < 16 * 2**30:
        pytest.skip("needs 16 GiB of free memory")
    units = 2**31
    edit = deck.insert_text(story, 5, "a" * units)
    assert (edit.start, edit.end) == (5, 5 + units)
    del edit
    assert deck.story(story).length == 6 + units
    assert deck.insert_text(story, 5 + units, "!").end == 6 + units
    assert deck.story(story).text.endswith("aa!")
