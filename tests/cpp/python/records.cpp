// Value records: derived texts, lengths and repr texts.
#include "python/core/records.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmora::python;

namespace {

TextRunRecord run(std::string text) {
  TextRunRecord r;
  r.text = std::move(text);
  return r;
}

ParagraphRecord paragraph(std::vector<std::string> runs, std::uint32_t level = 0) {
  ParagraphRecord p;
  p.id = "para:1:0";
  p.level = level;
  for (auto& text : runs) p.runs.push_back(run(std::move(text)));
  return p;
}

StoryRecord story(std::vector<ParagraphRecord> paragraphs) {
  StoryRecord s;
  s.id = "story:1:0";
  s.paragraphs = std::move(paragraphs);
  return s;
}

ShapeRecord text_box(std::string text) {
  ShapeRecord shape;
  shape.id = "shape:" + text;
  shape.kind = "shape";
  shape.stories.push_back(story({paragraph({std::move(text)})}));
  return shape;
}

std::string debug(double value) {
  std::string out;
  append_debug_double(out, value);
  return out;
}

}  // namespace

TEST(DerivedText, ParagraphsStoriesShapesAndSlides) {
  EXPECT_EQ(paragraph_text(paragraph({"Hel", "lo"})), "Hello");
  EXPECT_EQ(story_text(story({paragraph({"a"}), paragraph({}), paragraph({"c"})})), "a\n\nc");

  // A group: its own stories first, then the non-empty texts of its children.
  ShapeRecord group;
  group.kind = "group";
  group.children = {text_box("A"), text_box(""), text_box("B")};
  EXPECT_EQ(shape_text(group), "A\nB");

  SlideRecord slide;
  slide.shapes = {text_box("A"), ShapeRecord{}, text_box("B")};
  EXPECT_EQ(slide_text(slide), "A\nB");
  EXPECT_EQ(slide_text(SlideRecord{}), "");
}

TEST(TextEditLength, SubtractsInUnsigned32BitArithmetic) {
  EXPECT_EQ(text_edit_length({"s", 3, 10, ""}), 7u);
  EXPECT_EQ(text_edit_length({"s", 5, 5, ""}), 0u);
  EXPECT_EQ(text_edit_length({"s", 1, 0, ""}), 4294967295u);
}

TEST(Repr, EveryValueClass) {
  ShapeRecord shape;
  shape.id = "1:shape:0";
  shape.kind = "picture";
  shape.name = "Logo \"big\"";
  SlideRecord slide;
  slide.id = "slide:1:0";
  slide.index = 2;
  slide.shapes = {shape, shape};
  DeckRecord deck{12192000, 6858000, {slide}};
  TextRunRecord line_feed = run("two\nlines");
  StrokeRecord stroke{std::nullopt, 2.0};
  StrokeRecord coloured{"#FF0000", 0.75};
  MediaRecord media{"ppt/media/image1.png", "image/png", ByteString(5, 0)};
  PngRecord png{ByteString(3, 0), 640, 360, 0};
  DisplayListRecord display{"{}", 7, 960.0F, 540.5F, 1};
  DisplayListRecord fractional{"{}", 0, 0.1F, 33.3F, 1};
  CommentRecord comment;
  comment.id = "comment:1:0";
  comment.author = "Ann";
  comment.resolved = true;
  TransformEditRecord transform{"slide:1:0", "s", {1, 2, 3, 4}, {-5, 6, 7, 8}};

  const std::pair<std::string, std::string> cases[] = {
      {repr(line_feed), R"(TextRun("two\nlines"))"},
      {repr(paragraph({"a", "b"}, 3)), R"(Paragraph(level=3, text="ab"))"},
      {repr(RectRecord{-1, 2, 3, 4}), "Rect(x=-1, y=2, width=3, height=4)"},
      {repr(stroke), "Stroke(color=None, width_pt=2)"},
      {repr(coloured), R"(Stroke(color="#FF0000", width_pt=0.75))"},
      {repr(StrokeRecord{}), "Stroke(color=None, width_pt=None)"},
      {repr(StoryRecord{"story:1:0", 12, {}}), R"(Story(id="story:1:0", length=12))"},
      {repr(deck), "Deck(width_emu=12192000, height_emu=6858000, slides=1)"},
      {repr(media), R"(Media(path="ppt/media/image1.png", content_type="image/png", bytes=5))"},
      {repr(png), "Png(width=640, height=360, bytes=3)"},
      {repr(shape), R"(Shape(id="1:shape:0", kind="picture", name="Logo \"big\""))"},
      {repr(slide), R"(Slide(index=2, id="slide:1:0", shapes=2))"},
      {repr(transform), R"(TransformEdit(shape_id="s", after=Rect(x=-5, y=6, width=7, height=8)))"},
      {repr(FillEditRecord{"slide", "s", std::nullopt, "#00FF00"}),
       R"(FillEdit(shape_id="s", before=None, after="#00FF00"))"},
      {repr(display), "DisplayList(width=960, height=540.5, primitives=7)"},
      {repr(fractional), "DisplayList(width=0.1, height=33.3, primitives=0)"},
      {repr(SlideEditRecord{"slide:1:3", std::nullopt, 0}),
       R"(SlideEdit(slide_id="slide:1:3", from_index=None, to_index=0))"},
      {repr(ShapeEditRecord{"slide", "shape:1:0", 4}), R"(ShapeEdit(shape_id="shape:1:0", index=4))"},
      {repr(StrokeEditRecord{"slide", "s", std::nullopt, stroke}),
       R"(StrokeEdit(shape_id="s", before=None, after=Stroke(color=None, width_pt=2)))"},
      {repr(CommentEditRecord{"comment:1:0", "slide", std::nullopt, false}),
       R"(CommentEdit(comment_id="comment:1:0"))"},
      {repr(TextEditRecord{"story:1:0", 1, 4, "abc"}), R"(TextEdit(story_id="story:1:0", start=1, end=4))"},
      {repr(AdjustEditRecord{"slide", "s", {}, {{"adj", 50000.0}}}),
       R"(AdjustEdit(shape_id="s", after={"adj": 50000.0}))"},
      {repr(AdjustEditRecord{"slide", "s", {}, {{"b", 0.5}, {"a", 1e16}}}),
       R"(AdjustEdit(shape_id="s", after={"a": 1e16, "b": 0.5}))"},
      {repr(AdjustEditRecord{"slide", "s", {{"x", 1}}, {}}), R"(AdjustEdit(shape_id="s", after={}))"},
      {repr(comment), R"(Comment(id="comment:1:0", author="Ann", resolved=true))"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(Repr, FloatsHaveNoExponentAndNoTrailingZero) {
  const std::pair<double, std::string> cases[] = {
      {2.0, "2"},
      {0.5, "0.5"},
      {1e20, "100000000000000000000"},
      {1.5e-7, "0.00000015"},
      {-0.25, "-0.25"},
      {std::nan(""), "NaN"},
      {INFINITY, "inf"},
      {-INFINITY, "-inf"},
      {0.1 + 0.2, "0.30000000000000004"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(repr(StrokeRecord{std::nullopt, value}), "Stroke(color=None, width_pt=" + text + ")");
  }
}

TEST(Repr, AdjustmentValuesKeepAPointAndUseExponentsAtTheEdges) {
  const std::pair<double, std::string> cases[] = {
      {50000.0, "50000.0"},
      {0.5, "0.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1e16, "1e16"},
      {1.5e16, "1.5e16"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e-4, "0.0001"},
      {1e-5, "1e-5"},
      {-2.5e-7, "-2.5e-7"},
      {123.456, "123.456"},
      {std::nan(""), "NaN"},
      {-INFINITY, "-inf"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(debug(value), text) << text;
}
