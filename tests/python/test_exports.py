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


LINKS = ["https://example.com/0", "https://example.com/1"]


def long_paragraph(shapes):
    """300 runs, bold and plain in turn, every third a link (to two targets in
    turn) with a character outside the Basic Multilingual Plane, and a line
    break after every 50th."""
    paragraph = shapes.add_textbox(0, 0, 914400, 457200).text_frame.paragraphs[0]
    for i in range(300):
        run = paragraph.add_run()
        run.text = "\U0001F600b" if i % 3 == 0 else "a"
        run.font.bold = i % 2 == 1
        if i % 3 == 0:
            run.hyperlink.address = LINKS[i // 3 % 2]
        if i % 50 == 49:
            paragraph.add_line_break()


def expected_runs(edit_at=None, inserted=0):
    """(kind, start, end, text, bold, link) of every exported run of the long
    paragraph; a link is lost where the edit falls inside it, and the runs after
    the edit move by the inserted length."""
    runs, at = [], 0
    for i in range(300):
        text = "\U0001F600b" if i % 3 == 0 else "a"
        length = 3 if i % 3 == 0 else 1
        link = LINKS[i // 3 % 2] if i % 3 == 0 else None
        if edit_at is not None and at < edit_at < at + length:
            link = None
        shift = inserted if edit_at is not None and at >= edit_at else 0
        runs.append(("text", at + shift, at + length + shift, text, i % 2 == 1, link))
        at += length
        if i % 50 == 49:
            shift = inserted if edit_at is not None and at >= edit_at else 0
            runs.append(("lineBreak", at + shift, at + 1 + shift, None, False, None))
            at += 1
    return runs


def exported_runs(answer):
    paragraph = json.loads(answer)["content"]["slides"][0]["shapes"][0]["stories"][0]["paragraphs"][0]
    return [(run["kind"], run["anchor"]["start"], run["anchor"]["end"], run.get("text"),
             {"kind": "bold"} in run["marks"], (run.get("link") or {}).get("href")) for run in paragraph["runs"]]


def test_a_long_paragraph_exports_run_by_run_with_its_links():
    data = one_slide(long_paragraph)
    assert exported_runs(_velmora_pptx.export_pptx_structured_json(data, "{}")) == expected_runs()
    deck = Presentation.open(data)
    # Inside the link of run 150 (offset 355): the links before stay, the ones after move.
    deck.insert_text(deck.slide(0).shapes[0].stories[0].id, 356, "XY")
    runs = exported_runs(deck.export_structured_json("{}"))
    assert [run[1:3] + run[5:] for run in runs if run[5]] == \
        [run[1:3] + run[5:] for run in expected_runs(356, 2) if run[5]]


def spaces_then_runs(count):
    """A paragraph of 2,000 spaces, then `count` one-letter runs plain and bold
    in turn, a line break, 3 spaces and `count` more such runs."""
    def add(shapes):
        paragraph = shapes.add_textbox(0, 0, 914400, 457200).text_frame.paragraphs[0]
        for half in range(2):
            paragraph.add_run().text = " " * (2000 if half == 0 else 3)
            for i in range(count):
                run = paragraph.add_run()
                run.text = "a"
                run.font.bold = i % 2 == 1
            if half == 0:
                paragraph.add_line_break()
    return add


# Under a limit of 1,024 bytes the line of 100 runs a half fits without its
# leading white space (some 600 bytes), not with it; 200 runs do not fit at all.
@pytest.mark.parametrize("count, max_bytes, fits", [(100, None, True), (100, 1024, True), (200, 1024, False)])
def test_leading_white_space_of_a_long_line_is_left_out_of_its_markdown(count, max_bytes, fits):
    data = one_slide(spaces_then_runs(count))
    content = json.dumps(json.loads(_velmora_pptx.export_pptx_structured_json(data, "{}"))["content"])
    options = json.dumps({} if max_bytes is None else {"maxBytes": max_bytes})
    answer = json.loads(_velmora_pptx.render_pptx_markdown_json(content, options))["content"]
    heading = "<!-- pptx-export:0 -->\n## Slide 1\n"
    line = "a**a**" * (count // 2)
    if fits:
        assert answer["markdown"] == heading + "\n<!-- pptx-export:1 -->\n" + line + "\\\n" + line + "\n"
    else:
        assert answer["markdown"] == heading and answer["truncated"] is True
    if max_bytes is None:
        assert json.loads(_velmora_pptx.export_pptx_markdown_json(data, options))["content"] == answer


def fields_between_wide_characters(shapes):
    """100 pairs of a run holding a character outside the Basic Multilingual
    Plane and a slide-number field."""
    from pptx.oxml import parse_xml
    from pptx.oxml.ns import nsdecls

    paragraph = shapes.add_textbox(0, 0, 914400, 457200).text_frame.paragraphs[0]
    for i in range(100):
        paragraph.add_run().text = "\U0001F600"
        paragraph._p.append(parse_xml(
            f'<a:fld {nsdecls("a")} id="{{00000000-0000-0000-0000-{i:012d}}}" type="slidenum"><a:t>1</a:t></a:fld>'))


def test_fields_of_a_long_paragraph_keep_their_utf16_ranges():
    answer = _velmora_pptx.export_pptx_structured_json(one_slide(fields_between_wide_characters), "{}")
    paragraph = json.loads(answer)["content"]["slides"][0]["shapes"][0]["stories"][0]["paragraphs"][0]
    fields = [(run["anchor"]["start"], run["anchor"]["end"], run["text"]) for run in paragraph["runs"]
              if run["kind"] == "field"]
    assert fields == [(3 * i + 2, 3 * i + 3, "1") for i in range(100)]


MATH = '<a14:m xmlns:a14="http://schemas.microsoft.com/office/drawing/2010/main"/>'


def with_inline_elements(paragraphs):
    """Each paragraph as runs "ab" and "c" with an element between them."""
    from pptx.oxml import parse_xml

    for paragraph in paragraphs:
        paragraph.add_run().text = "ab"
        paragraph._p.append(parse_xml(MATH))
        paragraph.add_run().text = "c"


def inline_elements_deck(shapes):
    """A text box of 40 such paragraphs and a 6 x 6 table with one in each cell."""
    frame = shapes.add_textbox(0, 0, 914400, 457200).text_frame
    with_inline_elements([frame.paragraphs[0]] + [frame.add_paragraph() for _ in range(39)])
    table = shapes.add_table(6, 6, 0, 914400, 914400, 914400).table
    with_inline_elements([cell.text_frame.paragraphs[0] for row in table.rows for cell in row.cells])


def test_inline_elements_stand_in_their_own_paragraphs_and_cells():
    content = json.loads(_velmora_pptx.export_pptx_structured_json(one_slide(inline_elements_deck), "{}"))["content"]
    box, table = content["slides"][0]["shapes"]

    def unsupported(story):
        return [[(run["element"], run["anchor"]["start"]) for run in paragraph["runs"] if run["kind"] == "unsupported"]
                for paragraph in story["paragraphs"]]

    assert unsupported(box["stories"][0]) == [[("a14:m", 4 * k + 2)] for k in range(40)]
    cells = [cell for row in table["table"]["rows"] for cell in row["cells"]]
    assert [unsupported(cell["story"]) for cell in cells] == [[[("a14:m", 2)]]] * 36
