"""Reading a deck: attributes, value objects, slide arguments and the version."""
import threading

import pytest
from pptx.enum.shapes import MSO_SHAPE

from _velmora_pptx import CollaborativeStateError, Presentation
from conftest import auto_shape, corpus_bytes, one_slide, text_box


def test_attributes_of_a_fresh_deck(slides_deck):
    deck = Presentation.open(slides_deck)
    assert deck.slide_count == len(deck) == 3
    assert repr(deck) == "Presentation(slides=3)"
    assert (deck.width_emu, deck.height_emu) == (9144000, 6858000)
    assert deck.layouts and all(path.startswith("ppt/slideLayouts/") for path in deck.layouts)
    assert deck.comment_flavor in ("legacy", "modern")
    assert (deck.can_undo, deck.can_redo) == (False, False)
    assert deck.version().endswith("-0")
    assert len(deck.version().split("-")[0]) == 16


@pytest.mark.parametrize("argument, error, message", [
    (True, TypeError, "slide must be an ID (str) or an index (int), not bool"),
    (1.0, TypeError, "slide must be an ID (str) or an index (int)"),
    (None, TypeError, "slide must be an ID (str) or an index (int)"),
    (3, IndexError, "slide index 3 out of range for 3 slide(s)"),
    (-1, IndexError, "slide index -1 out of range for 3 slide(s)"),
    (2**70, IndexError, f"slide index {2**70} out of range for 3 slide(s)"),
    ("slide:9:9", KeyError, 'no slide with ID "slide:9:9"'),
])
def test_slide_argument_errors(slides_deck, argument, error, message):
    deck = Presentation.open(slides_deck)
    for read in (deck.slide, deck.__getitem__):
        with pytest.raises(error) as info:
            read(argument)
        assert info.value.args == (message,)


def test_slide_by_index_id_and_subscript_agree(slides_deck):
    deck = Presentation.open(slides_deck)
    by_index, by_id, subscript = deck.slide(1), deck.slide("slide:1:257"), deck[1]
    assert by_index is not by_id
    for slide in (by_id, subscript):
        assert (slide.id, slide.index, slide.name, slide.layout, slide.part_path) == (
            by_index.id, by_index.index, by_index.name, by_index.layout, by_index.part_path)
    assert by_index.part_path == "ppt/slides/slide2.xml"


def test_value_objects_are_copies_that_outlive_the_deck():
    data = one_slide(text_box("A"), text_box("B"), auto_shape(MSO_SHAPE.ROUNDED_RECTANGLE))
    deck = Presentation.open(data)
    slide = deck.slide(0)
    assert slide.text == "A\nB"
    box, _, rounded = slide.shapes
    assert (box.kind, box.geometry, box.adjustments, box.text) == ("shape", "rect", {}, "A")
    assert rounded.adjustments == {"adj": pytest.approx(0.16667)}
    story = box.stories[0]
    assert (story.length, story.text, story.paragraphs[0].runs[0].text) == (2, "A", "A")
    deck.insert_text(story.id, 1, "!")
    assert story.text == "A"
    assert deck.story(story.id).text == "A!"
    del deck
    seen = []
    worker = threading.Thread(target=lambda: seen.append((slide.text, len(slide))))
    worker.start()
    worker.join()
    assert seen == [("A\nB", 3)]


def test_story_and_media_reads():
    deck = Presentation.open(corpus_bytes("shp-picture.pptx"))
    media = deck.media()
    assert media and all(m.path.startswith("ppt/media/") and len(m) == len(m.bytes) > 0 for m in media)
    picture = next(s for slide in deck.snapshot().slides for s in slide.shapes if s.kind == "picture")
    assert picture.media_path in {m.path for m in media}
    with pytest.raises(KeyError) as info:
        deck.story("story:none")
    assert info.value.args == ('story "story:none" was not found',)
    with pytest.raises(TypeError):
        deck.story(1)


def test_placeholders_name_their_type():
    deck = Presentation.open(corpus_bytes("ph-populated-placeholders.pptx"))
    kinds = {shape.placeholder for slide in deck.snapshot().slides for shape in slide.shapes}
    assert "title" in kinds or "ctrTitle" in kinds


def test_snapshot_lists_every_slide_in_order(slides_deck):
    deck = Presentation.open(slides_deck)
    snapshot = deck.snapshot()
    assert [s.id for s in snapshot.slides] == deck.slide_ids
    assert [s.index for s in snapshot.slides] == [0, 1, 2]
    assert (snapshot.width_emu, snapshot.height_emu, len(snapshot)) == (9144000, 6858000, 3)


def test_origin_and_author_setters(slides_deck):
    deck = Presentation.open(slides_deck)
    deck.origin = "SYSTEM"
    assert deck.origin == "system"
    with pytest.raises(ValueError) as info:
        deck.origin = "Peer"
    assert str(info.value) == 'origin must be local, agent, remote, or system, not "peer"'
    assert deck.origin == "system"
    deck.author = ""
    assert deck.author == ""
    for name in ("author", "origin"):
        with pytest.raises(TypeError) as info:
            setattr(deck, name, 1)
        assert info.value.__notes__ == [f"while processing '{name}'"]
        with pytest.raises(AttributeError) as info:
            delattr(deck, name)
        assert str(info.value) == "property has no deleter"


def test_version_moves_with_changes_only(slides_deck):
    deck = Presentation.open(slides_deck)
    nonce = deck.version().split("-")[0]
    assert deck.undo() is False
    deck.save()
    assert deck.version() == f"{nonce}-0"
    deck.insert_slide(0)
    assert deck.version() == f"{nonce}-1"
    assert deck.undo() is True
    assert deck.version() == f"{nonce}-2"


def test_a_repeated_slide_id_counts_once():
    # Replica B receives a second listing of slide 0 in the slide order.
    data = corpus_bytes("sld-slides.pptx")
    a = Presentation.open_collaborative(data, client_id=2)
    b = Presentation.open_collaborative(data, client_id=4)
    a.move_slide(0, 2)
    b.move_slide(0, 1)
    b.apply_update(a.state_as_update())
    a.apply_update(b.state_as_update())
    assert a.slide_ids == b.slide_ids
    assert len(set(a.slide_ids)) == a.slide_count == len(a) == len(a.snapshot().slides)


def test_deck_state_errors_leave_the_object_usable(slides_deck):
    deck = Presentation.open(slides_deck)
    with pytest.raises(CollaborativeStateError):
        deck.insert_slide(0, layout="ppt/slideLayouts/none.xml")
    assert deck.slide_count == 3
