"""Inserting, deleting and moving slides."""
import io
import zipfile

import pytest

from _velmora_pptx import CollaborativeStateError, Presentation, RangeError
from conftest import corpus_bytes, read_back


def with_slide_id_zero():
    """sld-slides.pptx whose second slide carries the invalid id 0, so it reads as slide:1:0."""
    source = zipfile.ZipFile(io.BytesIO(corpus_bytes("sld-slides.pptx")))
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as target:
        for entry in source.infolist():
            data = source.read(entry.filename)
            if entry.filename == "ppt/presentation.xml":
                data = data.replace(b'id="257"', b'id="0"', 1)
            target.writestr(entry, data)
    return out.getvalue()


def test_insert_names_the_slide_by_the_new_count(slides_deck):
    deck = Presentation.open(slides_deck)
    edit = deck.insert_slide(0)
    assert (edit.slide_id, edit.from_index, edit.to_index) == ("slide:1:0", None, 0)
    assert repr(edit) == 'SlideEdit(slide_id="slide:1:0", from_index=None, to_index=0)'
    new = deck.slide(0)
    assert (new.name, new.part_path, new.layout, len(new)) == ("Slide 4", None, None, 0)
    assert deck.is_edited
    appended = deck.insert_slide(len(deck), layout=deck.layouts[0])
    assert appended.slide_id == "slide:1:1" and deck.slide(4).layout == deck.layouts[0]


def test_new_ids_pass_over_ids_the_deck_holds():
    deck = Presentation.open(with_slide_id_zero())
    assert deck.slide_ids == ["slide:0:256", "slide:1:0", "slide:2:258"]
    edit = deck.insert_slide(0)
    assert edit.slide_id == "slide:1:1"
    assert deck.slide_count == 4
    assert deck.slide("slide:1:0").part_path == "ppt/slides/slide2.xml"


@pytest.mark.parametrize("call, error, message", [
    (lambda d: d.insert_slide(4), RangeError, "index 4 is outside length 3"),
    (lambda d: d.insert_slide(-1), OverflowError, "out of range integral type conversion attempted"),
    (lambda d: d.insert_slide(0, layout="ppt/slideLayouts/x.xml"), CollaborativeStateError,
     "invalid deck state: unknown slide layout ppt/slideLayouts/x.xml"),
    (lambda d: d.delete_slide("slide:7:0"), KeyError, 'slide "slide:7:0" was not found'),
    (lambda d: d.delete_slide(True), TypeError, "slide must be an ID (str) or an index (int), not bool"),
    (lambda d: d.delete_slide(5), IndexError, "slide index 5 out of range for 3 slide(s)"),
    (lambda d: d.move_slide(0, 3), RangeError, "index 3 is outside length 3"),
    (lambda d: d.move_slide("slide:7:0", 3), RangeError, "index 3 is outside length 3"),
    (lambda d: d.move_slide("slide:7:0", 1), KeyError, 'slide "slide:7:0" was not found'),
])
def test_refused_slide_edits_change_nothing(slides_deck, call, error, message):
    deck = Presentation.open(slides_deck)
    with pytest.raises(error) as info:
        call(deck)
    assert info.value.args == (message,)
    assert deck.slide_ids == ["slide:0:256", "slide:1:257", "slide:2:258"]
    assert deck.is_edited is False
    assert deck.version().endswith("-0")


def test_unknown_layout_draws_no_id(slides_deck):
    deck = Presentation.open(slides_deck)
    with pytest.raises(CollaborativeStateError):
        deck.insert_slide(0, layout="nope")
    assert deck.insert_slide(0).slide_id == "slide:1:0"


def test_delete_removes_shapes_stories_and_comments():
    deck = Presentation.open(corpus_bytes("shp-groupshape.pptx"))
    slide = deck.slide(0)
    stories = [story.id for shape in slide.shapes for story in shape.stories]
    deck.add_comment(0, "note", author="a", created="2024-01-01T00:00:00Z")
    edit = deck.delete_slide(0)
    assert (edit.slide_id, edit.from_index, edit.to_index) == (slide.id, 0, None)
    assert deck.comments() == []
    for story in stories:
        with pytest.raises(KeyError):
            deck.story(story)


def test_deleting_every_slide_leaves_an_empty_order(slides_deck):
    deck = Presentation.open(slides_deck)
    for _ in range(3):
        deck.delete_slide(0)
    assert deck.slide_ids == [] and len(deck) == 0 and not deck


def test_move_to_the_end_and_in_place(slides_deck):
    deck = Presentation.open(slides_deck)
    edit = deck.move_slide(0, 2)
    assert (edit.from_index, edit.to_index) == (0, 2)
    assert deck.slide_ids == ["slide:1:257", "slide:2:258", "slide:0:256"]
    other = Presentation.open(slides_deck)
    same = other.move_slide("slide:1:257", 1)
    assert (same.from_index, same.to_index) == (1, 1)
    assert other.is_edited and other.version().endswith("-0")


def test_saved_slide_edits_read_back_in_python_pptx(slides_deck):
    deck = Presentation.open(slides_deck)
    deck.insert_slide(1)
    deck.move_slide(0, 3)
    deck.delete_slide("slide:2:258")
    saved = read_back(deck.save())
    assert len(saved.slides) == 3
    reopened = Presentation.open(deck.save())
    assert reopened.slide(0).name == "Slide 4"


def test_agent_edits_stay_out_of_the_undo_stack(slides_deck):
    deck = Presentation.open(slides_deck)
    deck.origin = "agent"
    deck.insert_slide(0)
    assert deck.can_undo is False and deck.undo() is False
    assert deck.slide_count == 4
