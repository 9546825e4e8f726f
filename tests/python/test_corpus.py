"""Every sample deck: open, read, save unedited, edit, save, reopen here and in python-pptx."""
import io
import zipfile

import pytest

from _velmora_pptx import Presentation
from conftest import corpus_decks, read_back

BY = {"author": "Corpus", "created": "2024-01-01T00:00:00Z"}


def first_story(snapshot):
    for slide in snapshot.slides:
        for shape in slide.shapes:
            if shape.stories:
                return slide.id, shape, shape.stories[0]
    return None


def first_styled_shape(snapshot):
    for slide in snapshot.slides:
        for shape in slide.shapes:
            if shape.kind == "shape" and shape.geometry not in ("", "custom"):
                return slide.id, shape
    return None


@pytest.mark.parametrize("path", corpus_decks(), ids=lambda p: p.name)
def test_corpus_deck_round_trip(path):
    source = path.read_bytes()
    deck = Presentation.open(source)
    snapshot = deck.snapshot()
    counts = {"slides": len(snapshot), "shapes": sum(len(s) for s in snapshot.slides), "edits": 0}

    unedited = deck.save()
    originals = {i.filename: i for i in zipfile.ZipFile(io.BytesIO(source)).infolist()}
    for entry in zipfile.ZipFile(io.BytesIO(unedited)).infolist():
        original = originals[entry.filename]
        assert (entry.CRC, entry.compress_size, entry.compress_type, entry.date_time) == (
            original.CRC, original.compress_size, original.compress_type, original.date_time), entry.filename

    expected_texts = []
    inserted = deck.insert_slide(len(deck))
    counts["edits"] += 1
    box = deck.add_text_box(inserted.slide_id, x=0, y=0, width=914400, height=457200, text="corpus box")
    expected_texts.append("corpus box")
    counts["edits"] += 1
    target = first_story(snapshot)
    if target:
        _, _, story = target
        deck.insert_text(story.id, 0, "Edited: ")
        counts["edits"] += 1
    styled = first_styled_shape(snapshot)
    if styled:
        slide_id, shape = styled
        deck.set_shape_fill(slide_id, shape.id, "336699")
        deck.set_shape_stroke(slide_id, shape.id, color="000000", width_pt=1)
        deck.move_shape(slide_id, shape.id, shape.x + 12700, shape.y)
        counts["edits"] += 3
    deck.add_shape(inserted.slide_id, "ellipse", x=0, y=914400, width=914400, height=914400, fill="FF0000")
    deck.add_comment(inserted.slide_id, "corpus comment", **BY)
    counts["edits"] += 2

    saved = deck.save()
    reopened = Presentation.open(saved)
    assert reopened.slide_count == len(snapshot) + 1
    new_slide = reopened.slide(reopened.slide_count - 1)
    assert "corpus box" in new_slide.text
    assert [s.geometry for s in new_slide.shapes][-1] == "ellipse"
    assert any(c.text == "corpus comment" for c in reopened.comments())
    if target:
        assert "Edited: " in "\n".join(s.text for s in reopened.snapshot().slides)
    if styled:
        moved = next(s for sl in reopened.snapshot().slides for s in sl.shapes if s.name == shape.name
                     and s.x == shape.x + 12700)
        assert moved.fill_color == "#336699"

    independent = read_back(saved)
    assert len(independent.slides) == reopened.slide_count
    last = independent.slides[len(independent.slides) - 1]
    assert any(s.has_text_frame and s.text_frame.text == "corpus box" for s in last.shapes), [(s.name, s.has_text_frame) for s in last.shapes]
    if styled:
        index = [sl.id for sl in reopened.snapshot().slides].index(slide_id)
        painted = [s for s in independent.slides[index].shapes if s.name == shape.name and s.left == shape.x + 12700]
        assert painted
        if hasattr(painted[0], "fill"):  # python-pptx gives connectors no fill
            assert str(painted[0].fill.fore_color.rgb) == "336699"
    print(f"{path.name}: {counts}")


def walk_and_resave(data):
    """python-pptx walks every slide, shape, text frame and relationship, then saves the deck again."""
    independent = read_back(data)
    shapes = 0
    for slide in independent.slides:
        for rel in slide.part.rels.values():
            assert rel.is_external or rel.target_part is not None
        for shape in slide.shapes:
            shapes += 1
            _ = (shape.shape_type, shape.name, shape.left, shape.top)
            if shape.has_text_frame:
                _ = shape.text_frame.text
        if slide.has_notes_slide:
            _ = slide.notes_slide.notes_text_frame
    out = io.BytesIO()
    independent.save(out)
    assert len(read_back(out.getvalue()).slides) == len(independent.slides)
    return shapes


@pytest.mark.parametrize("path", corpus_decks(), ids=lambda p: p.name)
def test_saved_decks_survive_another_writer(path):
    deck = Presentation.open(path.read_bytes())
    snapshot = deck.snapshot()
    if len(snapshot) > 1:
        deck.delete_slide(snapshot.slides[0].id)
    target = first_story(deck.snapshot())
    if target:
        deck.insert_text(target[2].id, 0, "x")
    deck.insert_slide(len(deck))
    saved = deck.save()
    assert len(read_back(saved).slides) == len(deck)
    print(f"{path.name}: {walk_and_resave(saved)} shapes walked")
