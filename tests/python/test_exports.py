"""Structured and Markdown export of the committed deck and of PPTX bytes, and Markdown of content handed back."""
import json

import pytest

import _velmora_pptx
from _velmora_pptx import ParseError, Presentation
from conftest import one_slide, text_box

DECK = one_slide(text_box("hello *world*"))
REFUSAL = {"code": "invalid-options", "message": "maxBlocks must be at least 1", "target": None}


@pytest.fixture
def deck():
    return Presentation.open(DECK)


def session_export(form):
    return lambda options: getattr(Presentation.open(DECK), f"export_{form}_json")(options)


def package_export(form):
    return lambda options: getattr(_velmora_pptx, f"export_pptx_{form}_json")(DECK, options)


EXPORTS = {
    "structured method": session_export("structured"), "markdown method": session_export("markdown"),
    "structured function": package_export("structured"), "markdown function": package_export("markdown"),
}


@pytest.mark.parametrize("name", EXPORTS)
def test_options_out_of_bounds_are_answered_as_a_refusal(name):
    answer = json.loads(EXPORTS[name]('{"maxBlocks": 0, "maxBytes": 10}'))
    assert answer["ok"] is False and answer["failure"] == REFUSAL
    assert ("version" in answer) is name.endswith("method")


@pytest.mark.parametrize("name", EXPORTS)
@pytest.mark.parametrize("options", ['{"unknown": 1}', "{", '{"maxBlocks": -1}'])
def test_options_that_cannot_be_read_raise_value_error(name, options):
    with pytest.raises(ValueError, match=r"^invalid export options: .* at line \d+ column \d+$"):
        EXPORTS[name](options)


def test_the_session_export_answers_the_content_with_the_version(deck):
    answer = json.loads(deck.export_structured_json("{}"))
    assert set(answer) == {"content", "ok", "version"} and answer["ok"] is True
    assert answer["version"] == deck.version()
    assert answer["content"]["anchorScope"] == "session" and answer["content"]["schemaVersion"] == 1
    assert len(answer["content"]["slides"]) == 1
    snapshot = json.loads(_velmora_pptx.export_pptx_structured_json(DECK, "{}"))
    assert set(snapshot) == {"content", "ok"} and snapshot["content"]["anchorScope"] == "snapshot"


def test_markdown_follows_the_committed_deck(deck):
    before = json.loads(deck.export_markdown_json("{}"))["content"]["markdown"]
    assert "hello \\*world\\*" in before
    deck.insert_text(deck.slide(0).shapes[0].stories[0].id, 0, "Oh ")
    after = json.loads(deck.export_markdown_json("{}"))
    assert "Oh hello \\*world\\*" in after["content"]["markdown"] and after["version"] == deck.version()


def test_a_package_that_cannot_be_read_raises_parse_error_after_the_options_are_checked():
    assert json.loads(_velmora_pptx.export_pptx_structured_json(b"not a zip", '{"maxBlocks":0}'))["failure"] == REFUSAL
    with pytest.raises(ParseError, match="^could not parse PPTX: PPTX container error: bad zip: "):
        _velmora_pptx.export_pptx_structured_json(b"not a zip", "{}")
    with pytest.raises(ParseError, match="^could not parse PPTX: "):
        _velmora_pptx.export_pptx_markdown_json(b"PK\x03\x04", "{}")


def test_content_handed_back_renders_as_the_export_did():
    exported = json.loads(_velmora_pptx.export_pptx_markdown_json(DECK, "{}"))
    content = json.dumps(json.loads(_velmora_pptx.export_pptx_structured_json(DECK, "{}"))["content"])
    assert json.loads(_velmora_pptx.render_pptx_markdown_json(content, "{}")) == exported
    small = json.loads(_velmora_pptx.render_pptx_markdown_json(content, '{"maxBytes": 1}'))
    assert small == {"ok": False, "failure": {"code": "invalid-options", "message": "maxBytes must be at least 1024",
                                              "target": None}}


@pytest.mark.parametrize("content, options, message", [
    ("whole answer", "{}", r"^invalid structured content: missing field `schemaVersion`"),
    ("{", "{}", r"^invalid structured content: .* at line 1 column 1$"),
    ("content", '{"x": 1}', r"^invalid Markdown options: unknown field `x`"),
    ("content", "[", r"^invalid Markdown options: "),
])
def test_content_or_options_that_cannot_be_read_raise_value_error(content, options, message):
    whole = _velmora_pptx.export_pptx_structured_json(DECK, "{}")
    text = {"whole answer": whole, "content": json.dumps(json.loads(whole)["content"])}.get(content, content)
    with pytest.raises(ValueError, match=message):
        _velmora_pptx.render_pptx_markdown_json(text, options)


@pytest.mark.parametrize("call, args", [
    (_velmora_pptx.export_pptx_structured_json, ("not bytes", "{}")),
    (_velmora_pptx.export_pptx_markdown_json, (DECK, b"{}")),
    (_velmora_pptx.render_pptx_markdown_json, (b"{}", "{}")),
    (_velmora_pptx.render_pptx_markdown_json, ("{}",)),
])
def test_module_functions_check_their_arguments(call, args):
    with pytest.raises(TypeError):
        call(*args)


def test_exporting_leaves_the_deck_unedited(deck):
    version = deck.version()
    deck.export_structured_json("{}")
    deck.export_markdown_json("{}")
    assert deck.version() == version and not deck.is_edited
