"""JSON requests: edit batches, read and find, answered as JSON text."""
import json

import pytest

from _velmora_pptx import Presentation
from conftest import one_slide, text_box

REQUEST_METHODS = ["read_content_json", "find_text_json", "validate_edits_json", "apply_edits_json"]


@pytest.fixture
def deck():
    return Presentation.open(one_slide(text_box("hello world")))


def shape_step(deck, rect):
    content = json.loads(deck.read_content_json("{}"))
    shape = content["slides"][0]["shapes"][0]
    return {"op": "setShapeRect", "target": {"slideId": content["slides"][0]["id"], "shapeId": shape["id"]},
            "rect": rect}


def batch(deck, *steps, version=None):
    return json.dumps({"expectVersion": version or deck.version(), "steps": list(steps)})


@pytest.mark.parametrize("method", REQUEST_METHODS)
def test_an_oversized_request_is_answered_unread(deck, method):
    answer = json.loads(getattr(deck, method)("x" * 16777217))
    assert answer["ok"] is False
    assert answer["failure"]["message"] == "a request holds at most 16777216 bytes of JSON"
    assert not deck.is_edited


@pytest.mark.parametrize("method", REQUEST_METHODS)
@pytest.mark.parametrize("text", ["{", "[1]", '{"steps": 1'])
def test_unreadable_json_raises_value_error_with_its_position(deck, method, text):
    with pytest.raises(ValueError, match=r" at line \d+ column \d+$"):
        getattr(deck, method)(text)


@pytest.mark.parametrize("method", REQUEST_METHODS)
def test_a_request_must_be_a_str(deck, method):
    with pytest.raises(TypeError):
        getattr(deck, method)(b"{}")


def test_validation_previews_without_committing(deck):
    before = deck.version()
    step = shape_step(deck, {"x": 1, "y": 2, "width": 3, "height": 4})
    answer = json.loads(deck.validate_edits_json(batch(deck, step)))
    assert answer["ok"] and answer["wouldApply"] and answer["baseVersion"] == before
    assert [p["wouldChange"] for p in answer["previews"]] == [True]
    assert deck.version() == before and not deck.is_edited and deck.slide(0).shapes[0].x == 0


@pytest.mark.parametrize(
    "rect, applied",
    [({"x": 0, "y": 0, "width": 914400, "height": 457200}, False), ({"x": 5, "y": 0, "width": 9, "height": 9}, True)],
)
def test_apply_marks_the_deck_edited_and_moves_the_version_only_when_applied(deck, rect, applied):
    before = deck.version()
    answer = json.loads(deck.apply_edits_json(batch(deck, shape_step(deck, rect))))
    assert answer["ok"] and answer["applied"] is applied
    assert deck.is_edited is applied
    assert (deck.version() != before) is applied
    assert answer["version"] == deck.version()
    if applied:
        assert deck.slide(0).shapes[0].x == 5
        assert deck.undo() and deck.slide(0).shapes[0].x == 0


def test_a_stale_batch_is_answered_as_a_failure_and_commits_nothing(deck):
    step = shape_step(deck, {"x": 5, "y": 0, "width": 9, "height": 9})
    answer = json.loads(deck.apply_edits_json(batch(deck, step, version="0000000000000000-7")))
    assert answer["ok"] is False
    assert not deck.is_edited and deck.slide(0).shapes[0].x == 0


def test_read_and_find_answer_the_committed_text(deck):
    content = json.loads(deck.read_content_json("{}"))
    assert content["ok"] and [s["id"] for s in content["slides"]] == deck.slide_ids
    found = json.loads(deck.find_text_json('{"text": "o"}'))
    assert [(m["range"]["start"], m["range"]["end"]) for m in found["matches"]] == [(4, 5), (7, 8)]
    assert found["version"] == deck.version()
