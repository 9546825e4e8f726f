"""Creating, removing, placing and styling shapes."""
import pytest
from pptx.enum.shapes import MSO_SHAPE
from pptx.util import Emu

from _velmora_pptx import Presentation
from conftest import auto_shape, corpus_bytes, one_slide, read_back, text_box

SAFE = 10**15


@pytest.fixture
def deck():
    return Presentation.open(one_slide(text_box("hello"), auto_shape(MSO_SHAPE.ROUNDED_RECTANGLE)))


def box(**overrides):
    values = {"x": 1, "y": 2, "width": 3, "height": 4}
    values.update(overrides)
    return values


def test_add_shape_and_text_box(deck):
    first = deck.add_shape(0, "star5", **box(), fill="#ff00AA")
    assert (first.slide_id, first.shape_id, first.index) == ("slide:0:256", "shape:1:0", 2)
    second = deck.add_text_box("slide:0:256", **box(), text="line\nbreak", bold=True, font_size=12)
    assert (second.shape_id, second.index) == ("shape:1:1", 3)
    star, text = deck.slide(0).shapes[2:]
    assert (star.name, star.geometry, star.fill_color) == ("star5", "star5", "#FF00AA")
    assert star.adjustments == {"adj": pytest.approx(0.19098)}
    assert (text.name, text.geometry, text.fill_color, text.text) == ("TextBox", "rect", None, "line\nbreak")
    story = text.stories[0]
    assert story.id == "story:shape:1:1:0"
    assert story.paragraphs[0].id == "para:1:2"
    run = story.paragraphs[0].runs[0]
    assert (run.bold, run.font_size, run.italic) == (True, 12, None)


def test_empty_text_box_holds_only_the_mark(deck):
    deck.add_text_box(0, **box())
    story = deck.slide(0).shapes[-1].stories[0]
    assert (story.length, story.text, len(story.paragraphs)) == (1, "", 1)


@pytest.mark.parametrize("call, message", [
    (lambda d: d.add_shape(0, "rect", **box(width=0)), "invalid shape geometry: shape width and height must be positive"),
    (lambda d: d.add_shape(0, "rect", **box(height=-1)), "invalid shape geometry: shape width and height must be positive"),
    (lambda d: d.add_shape(0, "rect", **box(x=SAFE + 1)), f"invalid shape geometry: coordinate {SAFE + 1} exceeds the safe range"),
    (lambda d: d.add_shape(0, "blob", **box()), "invalid shape geometry: unsupported preset geometry blob"),
    (lambda d: d.add_shape(0, "rect", **box(), fill="ff00a"), "invalid shape geometry: color ff00a must be a six-digit hex value"),
    (lambda d: d.add_text_box(0, **box(), text="\x01"), "invalid text: character U+0001 cannot be stored in a PPTX file"),
    (lambda d: d.add_text_box(0, **box(), underline="Sng"), "invalid text: unrecognized underline type Sng"),
    (lambda d: d.resize_shape(0, "slide:0:256:shape:0", 5, 0), "invalid shape geometry: shape width and height must be positive"),
    (lambda d: d.move_shape(0, "slide:0:256:shape:0", 0, -SAFE - 1), f"invalid shape geometry: coordinate {-SAFE - 1} exceeds the safe range"),
])
def test_geometry_and_text_refusals(deck, call, message):
    before = deck.version()
    with pytest.raises(ValueError) as info:
        call(deck)
    assert str(info.value) == message
    assert deck.version() == before and not deck.is_edited
    assert len(deck.slide(0)) == 2


def test_safe_range_edges_and_multi_path_presets(deck):
    assert deck.add_shape(0, "rect", **box(x=SAFE)).index == 2
    assert deck.add_shape(0, "cube", **box()).index == 3
    assert deck.slide(0).shapes[3].name == "cube"


def test_missing_slide_and_shape(deck):
    with pytest.raises(KeyError) as info:
        deck.add_shape("slide:9:9", "rect", **box())
    assert info.value.args == ('slide "slide:9:9" was not found',)
    with pytest.raises(KeyError) as info:
        deck.move_shape(0, "shape:none", 0, 0)
    assert info.value.args == ('shape "shape:none" was not found',)


def test_place_and_remove(deck):
    moved = deck.move_shape(0, "slide:0:256:shape:1", 10, 20)
    assert (moved.after.x, moved.after.y, moved.after.width) == (10, 20, moved.before.width)
    resized = deck.resize_shape(0, "slide:0:256:shape:1", 30, 40)
    assert (resized.after.x, resized.after.width, resized.after.height) == (10, 30, 40)
    rect = deck.set_shape_rect(0, "slide:0:256:shape:1", 1, 2, 3, 4)
    assert repr(rect) == 'TransformEdit(shape_id="slide:0:256:shape:1", after=Rect(x=1, y=2, width=3, height=4))'
    removed = deck.remove_shape(0, "slide:0:256:shape:0")
    assert (removed.index, len(deck.slide(0))) == (0, 1)


def test_moving_a_placeholder_takes_its_inherited_box():
    deck = Presentation.open(corpus_bytes("ph-unpopulated-placeholders.pptx"))
    slide = deck.slide(0)
    shape = next(s for s in slide.shapes if s.placeholder)
    edit = deck.move_shape(0, shape.id, 5, 6)
    assert edit.before.width > 0 and (edit.after.width, edit.after.height) == (edit.before.width, edit.before.height)


def test_removing_a_group_removes_its_children():
    deck = Presentation.open(corpus_bytes("shp-groupshape.pptx"))
    group = next(s for s in deck.slide(0).shapes if s.kind == "group")
    with pytest.raises(KeyError):
        deck.remove_shape(0, group.children[0].id)
    deck.remove_shape(0, group.id)
    assert group.id not in [s.id for s in deck.slide(0).shapes]


def test_fill_stroke_and_adjustments(deck):
    rounded = "slide:0:256:shape:1"
    fill = deck.set_shape_fill(0, rounded, "00ff00")
    assert (fill.before, fill.after) == (None, "#00FF00")
    cleared = deck.set_shape_fill(0, rounded, None)
    assert (cleared.before, cleared.after) == ("#00FF00", None)
    stroke = deck.set_shape_stroke(0, rounded, width_pt=2)
    assert (stroke.before, stroke.after.color, stroke.after.width_pt) == (None, "#000000", 2)
    recolored = deck.set_shape_stroke(0, rounded, color="#123456")
    assert (recolored.after.color, recolored.after.width_pt) == ("#123456", 2)
    assert deck.set_shape_stroke(0, rounded).after is None
    adjust = deck.set_shape_adjust(0, rounded, {"adj": 0.7})
    assert adjust.after == {"adj": 0.5}
    assert repr(adjust) == 'AdjustEdit(shape_id="slide:0:256:shape:1", after={"adj": 0.5})'
    star = deck.add_shape(0, "star5", **box()).shape_id
    deck.set_shape_adjust(0, star, {"adj1": -3, "adj2": 2})
    only = deck.set_shape_adjust(0, star, {"adj2": 0.25})
    assert (only.before, only.after) == ({"adj1": 0.0, "adj2": 1.0}, {"adj2": 0.25})


@pytest.mark.parametrize("adjustments, message", [
    ({f"adj{i}": 0 for i in range(33)}, "invalid shape adjustment: at most 32 values are allowed"),
    ({"adj0": 0}, "invalid shape adjustment: unrecognized guide name adj0"),
    ({"adj01": 0}, "invalid shape adjustment: unrecognized guide name adj01"),
    ({"adj33": 0}, "invalid shape adjustment: unrecognized guide name adj33"),
    ({"ADJ": 0}, "invalid shape adjustment: unrecognized guide name ADJ"),
    ({"adj": float("nan")}, "invalid shape adjustment: guide adj must be finite"),
])
def test_adjustment_refusals(deck, adjustments, message):
    with pytest.raises(ValueError) as info:
        deck.set_shape_adjust(0, "slide:0:256:shape:1", adjustments)
    assert str(info.value) == message


@pytest.mark.parametrize("width", [1000.5, float("nan"), -1])
def test_stroke_width_range(deck, width):
    with pytest.raises(ValueError) as info:
        deck.set_shape_stroke(0, "slide:0:256:shape:1", width_pt=width)
    assert "stroke width" in str(info.value) and "outside the safe range" in str(info.value)
    assert deck.set_shape_stroke(0, "slide:0:256:shape:1", width_pt=1000).after.width_pt == 1000


def test_styling_a_picture_is_refused():
    deck = Presentation.open(corpus_bytes("shp-picture.pptx"))
    picture = next(s for s in deck.slide(0).shapes if s.kind == "picture")
    with pytest.raises(ValueError) as info:
        deck.set_shape_fill(0, picture.id, None)
    assert str(info.value) == "invalid shape geometry: only preset shapes support shape styling"


def test_adjustments_argument_types(deck):
    with pytest.raises(TypeError) as info:
        deck.set_shape_adjust(0, "slide:0:256:shape:1", [("adj", 1)])
    assert info.value.__notes__ == ["while processing 'adjustments'"]
    with pytest.raises(TypeError):
        deck.set_shape_adjust(0, "slide:0:256:shape:1", {1: 0.5})
    with pytest.raises(TypeError):
        deck.set_shape_adjust(0, "slide:0:256:shape:1", {"adj": "x"})


def test_saved_shapes_read_back_in_python_pptx(deck):
    deck.add_shape(0, "ellipse", x=914400, y=914400, width=914400, height=457200, fill="336699", name="Oval")
    deck.add_text_box(0, x=0, y=0, width=914400, height=457200, text="boxed")
    deck.move_shape(0, "slide:0:256:shape:0", 12700, 25400)
    shapes = read_back(deck.save()).slides[0].shapes
    by_name = {s.name: s for s in shapes}
    assert by_name["Oval"].width == Emu(914400) and str(by_name["Oval"].fill.fore_color.rgb) == "336699"
    assert by_name["TextBox"].text_frame.text == "boxed"
    assert (shapes[0].left, shapes[0].top) == (12700, 25400)
