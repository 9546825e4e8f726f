"""Proposals: an agent's edits kept pending until the host previews, renders, accepts or rejects them."""
import json

import pytest

from _velmora_pptx import Presentation, RenderError, StaleProposalError
from conftest import one_slide, text_box

DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


@pytest.fixture
def deck():
    return Presentation.open(one_slide(text_box("hello")))


def move_to(deck, x, agent="bot"):
    slide = deck.slide(0)
    edit = {"type": "setShapeRect", "slideId": slide.id, "shapeId": slide.shapes[0].id,
            "rect": {"x": x, "y": 0, "width": 12700, "height": 12700}}
    return json.dumps({"agentId": agent, "edits": [edit]})


def test_ids_count_up_and_are_never_reused(deck):
    assert [json.loads(deck.propose_json(move_to(deck, x)))["id"] for x in (1, 2)] == ["p1", "p2"]
    assert deck.reject_proposal("p1") is True
    assert deck.reject_proposal("p1") is False
    assert json.loads(deck.propose_json(move_to(deck, 3)))["id"] == "p3"
    assert [p["id"] for p in json.loads(deck.proposals_json())] == ["p2", "p3"]


def test_proposing_and_previewing_leave_the_deck_alone(deck):
    before = deck.version()
    deck.propose_json(move_to(deck, 127000))
    preview = json.loads(deck.preview_proposal_json("p1"))
    assert preview["proposal"]["id"] == "p1"
    assert [s["x"] for s in preview["snapshot"]["slides"][0]["shapes"]] == [127000]
    assert deck.version() == before and not deck.is_edited and deck.slide(0).shapes[0].x == 0


def test_render_proposal_lays_out_the_slide_as_the_proposal_leaves_it(deck):
    deck.propose_json(move_to(deck, 127000))
    with pytest.raises(RenderError, match="no font has been registered"):
        deck.render_proposal("p1", 0)
    with open(DEJAVU, "rb") as face:
        deck.register_font("DejaVu Sans", face.read())
    proposed = deck.render_proposal("p1", deck.slide_ids[0])
    assert [item["x"] for item in proposed.to_dict()["primitives"]] == [pytest.approx(13.333333)] * 2
    assert [item["x"] for item in deck.render_slide(0).to_dict()["primitives"]] == [0.0, 0.0]
    assert not deck.is_edited


def test_a_changed_target_is_stale_until_forced_and_one_undo_reverts_it(deck):
    deck.propose_json(move_to(deck, 127000))
    shape = deck.slide(0).shapes[0].id
    deck.move_shape(0, shape, 50, 50)
    with pytest.raises(StaleProposalError) as raised:
        deck.accept_proposal("p1")
    assert raised.value.targets == [shape]
    assert deck.slide(0).shapes[0].x == 50
    assert deck.accept_proposal("p1", force=True) is True
    assert deck.slide(0).shapes[0].x == 127000 and json.loads(deck.proposals_json()) == []
    assert deck.undo() is True
    assert deck.slide(0).shapes[0].x == 50


@pytest.mark.parametrize("changes, result", [(127000, True), (0, False)])
def test_accept_answers_whether_the_deck_changed(changes, result):
    deck = Presentation.open(one_slide(text_box("hello")))
    deck.propose_json(json.dumps({"agentId": "bot", "edits": [{
        "type": "setShapeRect", "slideId": deck.slide(0).id, "shapeId": deck.slide(0).shapes[0].id,
        "rect": {"x": changes, "y": 0, "width": 914400, "height": 457200}}]}))
    version = deck.version()
    assert deck.accept_proposal("p1") is result
    assert deck.is_edited is result and (deck.version() != version) is result


@pytest.mark.parametrize("call, args, error, message", [
    ("accept_proposal", ("p9",), KeyError, "no proposal p9"),
    ("reject_proposal", (1,), TypeError, None),
    ("preview_proposal_json", ("p9",), KeyError, "no proposal p9"),
    ("render_proposal", ("p9", 0), KeyError, "no proposal p9"),
    ("render_proposal", ("p9", 4), IndexError, None),
    ("propose_json", ("{",), ValueError, "EOF while parsing an object at line 1 column 1"),
    ("propose_json", ('{"agentId": "", "edits": []}',), ValueError, "invalid proposal: "),
])
def test_refusals(deck, call, args, error, message):
    with pytest.raises(error) as raised:
        getattr(deck, call)(*args)
    if message is not None:
        assert str(raised.value).strip("'").startswith(message)
    assert json.loads(deck.proposals_json()) == [] and not deck.is_edited
