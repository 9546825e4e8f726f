// The value classes as Python sees them: attributes, nested values, lengths,
// reprs, write and to_dict, built through the engine's creation operations.
#include <unistd.h>

#include <filesystem>
#include <limits>

#include "embedded.hpp"
#include "python/classes.hpp"

using namespace velmora::python;
using velmora::python::testing::Snippets;

namespace {

const auto* const interpreter = ::testing::AddGlobalTestEnvironment(new velmora::python::testing::Interpreter);

TextRunRecord run(std::string text, std::optional<bool> bold = std::nullopt) {
  TextRunRecord r;
  r.text = std::move(text);
  r.bold = bold;
  return r;
}

ShapeRecord text_box(std::string id, std::string text) {
  ShapeRecord shape;
  shape.id = std::move(id);
  shape.name = "TextBox";
  shape.kind = "shape";
  shape.geometry = "rect";
  StoryRecord story;
  story.id = "story:" + shape.id;
  story.length = static_cast<std::uint32_t>(text.size() + 1);
  story.paragraphs.push_back({"para:1:0", std::nullopt, 0, {run(std::move(text), true)}});
  shape.stories.push_back(std::move(story));
  return shape;
}

DeckRecord two_slide_deck() {
  SlideRecord first;
  first.id = "slide:1:0";
  first.index = 99;  // the deck sets each slide's position
  first.part_path = "ppt/slides/slide1.xml";
  first.shapes = {text_box("a", "A"), text_box("b", "B")};
  ShapeRecord group;
  group.id = "g";
  group.kind = "group";
  group.children = {text_box("c", "C")};
  group.adjustments = {{"adj1", 0.25}};
  SlideRecord second;
  second.id = "slide:1:1";
  second.shapes = {group, ShapeRecord{}};
  return {12192000, 6858000, {first, second}};
}

std::string scratch_dir() {
  auto dir = std::filesystem::temp_directory_path() / ("velmora_values_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace

TEST(ValueObjects, DeckSlidesShapesAndText) {
  Snippets s;
  s.bind("deck", create_deck_object(two_slide_deck()));
  s.run(R"PY(
assert type(deck).__name__ == "Deck" and type(deck).__module__ == "velmora_pptx"
assert (deck.width_emu, deck.height_emu, len(deck)) == (12192000, 6858000, 2)
slides = deck.slides
assert [s.index for s in slides] == [0, 1]
first, second = slides
assert (first.id, first.name, first.layout, first.part_path) == ("slide:1:0", None, None, "ppt/slides/slide1.xml")
assert first.text == "A\nB" and len(first) == 2
# Children of groups are not counted; the group's text comes from its child.
assert len(second) == 2 and second.text == "C"
group = second.shapes[0]
assert group.children[0].text == "C" and group.adjustments == {"adj1": 0.25}
assert second.shapes[1].adjustments == {} and second.shapes[1].text == ""
shape = first.shapes[0]
assert (shape.x, shape.rotation, shape.flip_h, shape.fill_color) == (0, 0.0, False, None)
story = shape.stories[0]
assert (story.id, story.length, story.text) == ("story:a", 2, "A")
paragraph = story.paragraphs[0]
assert (paragraph.alignment, paragraph.level, paragraph.text) == (None, 0, "A")
text_run = paragraph.runs[0]
assert (text_run.bold, text_run.italic, text_run.font_size) == (True, None, None)
assert repr(text_run) == 'TextRun("A")'
assert repr(first) == 'Slide(index=0, id="slide:1:0", shapes=2)'
assert repr(deck) == "Deck(width_emu=12192000, height_emu=6858000, slides=2)"
)PY");
}

TEST(ValueObjects, EveryReadBuildsNewObjectsComparedByIdentity) {
  Snippets s;
  s.bind("deck", create_deck_object(two_slide_deck()));
  s.run(R"PY(
a, b = deck.slides, deck.slides
assert a is not b and a[0] is not b[0]
assert a[0] != b[0] and a[0] == a[0]
assert hash(a[0]) != hash(b[0]) or a[0] is b[0]
assert a[0].id == b[0].id and a[0].shapes[0].x == b[0].shapes[0].x
d1, d2 = deck.slides[1].shapes[0].adjustments, deck.slides[1].shapes[0].adjustments
d1["adj1"] = 9.0
assert d2 == {"adj1": 0.25} and deck.slides[1].shapes[0].adjustments == {"adj1": 0.25}
# A nested value outlives every object it was read through.
run = deck.slides[0].shapes[0].stories[0].paragraphs[0].runs[0]
del a, b, d1, d2
)PY");
  s.run("del deck\nimport gc\ngc.collect()\nassert run.text == 'A'");
}

TEST(ValueObjects, ReadableFromAnyThreadAndAdjustmentsInNameOrder) {
  Snippets s;
  ShapeRecord shape = text_box("s", "x");
  shape.adjustments = {{"adj2", 2.0}, {"adj1", 1.0}};
  s.bind("shape", create_shape_object(shape));
  s.run(R"PY(
import threading
seen = []
worker = threading.Thread(target=lambda: seen.append((shape.text, list(shape.adjustments), repr(shape))))
worker.start()
worker.join()
assert seen == [("x", ["adj1", "adj2"], 'Shape(id="s", kind="shape", name="TextBox")')], seen
)PY");
}

TEST(ValueObjects, AttributesAreReadOnlyAndInstancesHaveNoDict) {
  Snippets s;
  s.bind("shape", create_shape_object(text_box("s", "x")));
  s.run(R"PY(
for attempt in ("shape.x = 5", "shape.new_attribute = 1", "del shape.x"):
    try:
        exec(attempt)
    except AttributeError:
        pass
    else:
        raise AssertionError(attempt)
assert shape.x == 0 and not hasattr(shape, "__dict__")
try:
    iter(shape)
except TypeError:
    pass
else:
    raise AssertionError("iterable")
)PY");
}

TEST(ValueObjects, LengthsAndTruthValues) {
  Snippets s;
  s.bind("empty_slide", create_slide_object(SlideRecord{}));
  s.bind("edit", create_text_edit_object({"story:1:0", 3, 10, "abcdefg"}));
  s.bind("empty_edit", create_text_edit_object({"story:1:0", 4, 4, ""}));
  s.bind("png", create_png_object({ByteString{1, 2, 3}, 2, 1, 0}));
  s.bind("media", create_media_object({"ppt/media/a.bin", "application/octet-stream", ByteString(7, 0)}));
  s.bind("deck", create_deck_object(DeckRecord{}));
  s.run(R"PY(
assert len(empty_slide) == 0 and not empty_slide
assert len(edit) == 7 and edit and not empty_edit
assert len(png) == 3 and len(png.bytes) == 3 and len(media) == 7
assert not deck
try:
    iter(deck)
except TypeError:
    pass
else:
    raise AssertionError("a deck is not iterable")
)PY");
}

TEST(ValueObjects, DisplayListCountBeyondSignedRangeOverflows) {
  Snippets s;
  DisplayListRecord huge{"{}", std::numeric_limits<std::uint64_t>::max(), 1.0F, 1.0F, 1};
  s.bind("huge", create_display_list_object(huge));
  s.bind("small", create_display_list_object({R"({"items":[1,2]})", 2, 960.0F, 540.0F, 3}));
  s.run(R"PY(
try:
    len(huge)
except OverflowError as e:
    assert e.args == ()
else:
    raise AssertionError("no overflow")
assert len(small) == 2 and small.contract_version == 3 and small.width == 960.0
assert repr(small) == "DisplayList(width=960, height=540, primitives=2)"
)PY");
}

TEST(ValueObjects, BytesAndJsonAreNewObjectsOnEveryRead) {
  Snippets s;
  s.bind("png", create_png_object({ByteString{137, 80, 78, 71}, 1, 1, 2}));
  s.bind("display", create_display_list_object({R"({"items":[{"k":1}]})", 1, 1.0F, 1.0F, 1}));
  s.run(R"PY(
assert png.bytes == b"\x89PNG" and type(png.bytes) is bytes and png.skipped_images == 2
first, second = display.to_dict(), display.to_dict()
assert first == {"items": [{"k": 1}]} and first is not second
first["items"].clear()
assert display.to_dict() == {"items": [{"k": 1}]} and display.json == '{"items":[{"k":1}]}'
)PY");
}

TEST(ValueObjects, EditResultsNestTheirValues) {
  Snippets s;
  s.bind("transform", create_transform_edit_object({"slide:1:0", "s", {1, 2, 3, 4}, {5, 6, 7, 8}}));
  s.bind("stroke", create_stroke_edit_object({"slide:1:0", "s", std::nullopt, StrokeRecord{std::nullopt, 2.0}}));
  s.bind("slide_edit", create_slide_edit_object({"slide:1:3", std::nullopt, 0}));
  s.bind("adjust", create_adjust_edit_object({"slide:1:0", "s", {{"adj", 0.1}}, {{"adj", 50000.0}}}));
  s.bind("comment", create_comment_object(
                        {"comment:1:0", "slide:1:0", "Ann", "A", "hi", std::nullopt, 10, -20, std::nullopt, true}));
  s.run(R"PY(
assert type(transform.before).__name__ == "Rect" and transform.after.width == 7
assert repr(transform) == 'TransformEdit(shape_id="s", after=Rect(x=5, y=6, width=7, height=8))'
assert stroke.before is None and stroke.after.width_pt == 2.0 and stroke.after.color is None
assert repr(stroke.after) == "Stroke(color=None, width_pt=2)"
assert slide_edit.from_index is None and slide_edit.to_index == 0
assert repr(slide_edit) == 'SlideEdit(slide_id="slide:1:3", from_index=None, to_index=0)'
assert adjust.before == {"adj": 0.1} and repr(adjust) == 'AdjustEdit(shape_id="s", after={"adj": 50000.0})'
assert (comment.created, comment.y, comment.parent_id, comment.resolved) == (None, -20, None, True)
assert repr(comment) == 'Comment(id="comment:1:0", author="Ann", resolved=true)'
)PY");
}

TEST(ValueObjects, WriteCreatesTruncatesAndReportsOsErrors) {
  Snippets s;
  s.bind("media", create_media_object({"ppt/media/a.bin", "application/octet-stream", ByteString{1, 2, 3}}));
  s.bind("display", create_display_list_object({"{\"a\":\"\xc3\xa9\"}", 0, 1.0F, 1.0F, 1}));
  s.bind("folder", PyUnicode_FromString(scratch_dir().c_str()));
  s.run(R"PY(
import os, pathlib
target = os.path.join(folder, "out.bin")
with open(target, "wb") as f:
    f.write(b"much longer old content")
assert media.write(target) is None
assert open(target, "rb").read() == b"\x01\x02\x03"
assert media.write(path=pathlib.Path(target)) is None
display.write(target)
assert open(target, "rb").read() == '{"a":"\u00e9"}'.encode()

missing = os.path.join(folder, "no", "such", "out.bin")
try:
    media.write(missing)
except FileNotFoundError as e:
    assert e.errno == 2 and e.filename == missing
    assert e.strerror.endswith("(os error 2)")
else:
    raise AssertionError("wrote into a missing directory")
# The value is unchanged and can be written again.
media.write(target)
assert open(target, "rb").read() == b"\x01\x02\x03"

try:
    media.write("nul\0byte")
except OSError as e:
    assert e.errno is None and e.strerror == "file name contained an unexpected NUL byte"
else:
    raise AssertionError("NUL accepted")
os.remove(target)
)PY");
}

TEST(ValueObjects, WriteArgumentErrors) {
  Snippets s;
  s.bind("png", create_png_object({ByteString{1}, 1, 1, 0}));
  s.run(R"PY(
def failure(call):
    try:
        call()
    except BaseException as e:
        return type(e).__name__, str(e), getattr(e, "__notes__", None)
    raise AssertionError("no failure")

assert failure(lambda: png.write()) == (
    "TypeError", "Png.write() missing 1 required positional argument: 'path'", None)
assert failure(lambda: png.write("a", "b")) == (
    "TypeError", "Png.write() takes 1 positional arguments but 2 were given", None)
assert failure(lambda: png.write("a", path="b")) == (
    "TypeError", "Png.write() got multiple values for argument 'path'", None)
assert failure(lambda: png.write(file="a")) == (
    "TypeError", "Png.write() got an unexpected keyword argument 'file'", None)
assert failure(lambda: png.write(b"/tmp/x")) == (
    "TypeError", "'bytes' object is not an instance of 'str'", ["while processing 'path'"])
kind, message, notes = failure(lambda: png.write(3))
assert kind == "TypeError" and notes == ["while processing 'path'"]
)PY");
}
