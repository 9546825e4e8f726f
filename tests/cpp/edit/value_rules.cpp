// The values a deck may hold, record by record: what is refused, with which
// message, and that a value the record already held (or a valid change of
// it) passes.
#include "edit/value_rules.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "deck_fixture.hpp"
#include "edit/source_records.hpp"

using namespace velmora;
using namespace velmora::edit;
namespace model = velmora::pptx::model;

namespace {

ShapeSnapshot new_shape() {
  ShapeSnapshot s;
  s.id = "shape:2:1";
  s.name = "Box";
  s.width = 100;
  s.height = 50;
  s.geometry = "roundRect";
  s.adjustValues = {{"adj", 16667.0}};
  s.fill = model::ShapeFill{"solid", model::ColorValue{.rgb = "AABBCC"}, std::nullopt};
  return s;
}

model::ColorValue rgb(std::string digits) { return model::ColorValue{.rgb = std::move(digits)}; }

// The message of a failure, or "" for a pass.
std::string failure_text(const DeckResult<void>& result) { return result ? "" : result.error().text; }

struct ShapeCase {
  const char* name;
  std::function<void(ShapeSnapshot&)> change;
  std::string message;
};

TEST(ValueRules, ShapeMembersOfANewShape) {
  const ShapeCase cases[] = {
      {"as made", [](ShapeSnapshot&) {}, ""},
      {"gradient",
       [](ShapeSnapshot& s) {
         s.fill = model::ShapeFill{
             "gradient", std::nullopt,
             model::GradientFill{
                 "linear", 90.0, {{0, rgb("FF0000")}, {100000, model::ColorValue{.themeColor = "accent1"}}}}};
       },
       ""},
      {"unknown fill", [](ShapeSnapshot& s) { s.fill->type = "solyd"; }, "unsupported fill type solyd"},
      {"picture fill made in the deck", [](ShapeSnapshot& s) { s.fill = model::shape_fill_of_type("picture"); },
       "unsupported fill type picture"},
      {"solid without colour", [](ShapeSnapshot& s) { s.fill->color.reset(); }, "solid fill without a color"},
      {"colour digits", [](ShapeSnapshot& s) { s.fill->color = rgb("AABBC"); },
       "color AABBC must be a six-digit hex value"},
      {"scheme colour", [](ShapeSnapshot& s) { s.fill->color = model::ColorValue{.themeColor = "accent9"}; },
       "unrecognized scheme color accent9"},
      {"gradient kind",
       [](ShapeSnapshot& s) {
         s.fill = model::ShapeFill{"gradient", std::nullopt,
                                   model::GradientFill{"spiral", std::nullopt, {{0, rgb("FF0000")}}}};
       },
       "unrecognized gradient kind spiral"},
      {"gradient stop",
       [](ShapeSnapshot& s) {
         s.fill = model::ShapeFill{"gradient", std::nullopt,
                                   model::GradientFill{"linear", std::nullopt, {{0, model::ColorValue{}}}}};
       },
       "a color needs a value or a scheme color"},
      {"name", [](ShapeSnapshot& s) { s.name = "B\x01x"; }, "character U+0001 cannot be stored in a PPTX file"},
      {"geometry", [](ShapeSnapshot& s) { s.geometry = "roundRecs"; }, "unsupported preset geometry roundRecs"},
      {"guide name", [](ShapeSnapshot& s) { s.adjustValues = {{"idj", 1.0}}; }, "unrecognized guide name idj"},
      {"group", [](ShapeSnapshot& s) { s.kind = ShapeKind::group; }, "a group cannot be created in the deck"},
      {"picture without image", [](ShapeSnapshot& s) { s.kind = ShapeKind::picture; },
       "a picture created in the deck needs its image"},
      {"picture of another type",
       [](ShapeSnapshot& s) {
         s.kind = ShapeKind::picture;
         s.pendingMedia = PendingMedia{"image/x-icon", "AAAA"};
       },
       "unsupported image type image/x-icon"},
      {"outline dash", [](ShapeSnapshot& s) { s.outline = model::ShapeOutline{.style = "dashes"}; },
       "unrecognized line dash dashes"},
      {"outline width", [](ShapeSnapshot& s) { s.outline = model::ShapeOutline{.width = 1e9}; },
       "line width is outside the range DrawingML allows"},
      {"line end",
       [](ShapeSnapshot& s) {
         s.outline = model::ShapeOutline{.tailEnd = model::LineEnd{"arrow", "xl", std::nullopt}};
       },
       "unrecognized line end size xl"},
      {"story of another shape",
       [](ShapeSnapshot& s) { s.textStories.push_back(StorySnapshot{.id = "story:shape:2:9:0"}); },
       "story story:shape:2:9:0 does not match its shape"},
      {"table cell address",
       [](ShapeSnapshot& s) { s.textStories.push_back(StorySnapshot{.id = "story:shape:2:1:table:1"}); },
       "story story:shape:2:1:table:1 has no table address"},
  };
  for (const ShapeCase& c : cases) {
    ShapeSnapshot shape = new_shape();
    c.change(shape);
    EXPECT_EQ(failure_text(check_shape_values(shape, nullptr)), c.message) << c.name;
  }
}

TEST(ValueRules, OnlyWhatChangedIsJudged) {
  // A source shape whose values no edit would write: they pass while they are
  // as the record held them, and a source-only fill kind passes on a shape
  // read from the source.
  ShapeSnapshot held = new_shape();
  held.id = "slide:0:256:shape:0";
  held.sourceId = 7;
  held.fill = model::shape_fill_of_type("picture");
  held.outline = model::ShapeOutline{.cap = "odd"};
  held.adjustValues = {{"vf", 5.0}};
  ShapeSnapshot moved = held;
  moved.x = 500;
  EXPECT_EQ(failure_text(check_shape_values(moved, &held)), "");
  EXPECT_EQ(failure_text(check_shape_values(held, nullptr)), "unrecognized guide name vf");
  held.adjustValues.clear();
  EXPECT_EQ(failure_text(check_shape_values(held, nullptr)), "unrecognized line cap odd");

  ShapeSnapshot stroked = held;
  stroked.outline->color = rgb("102030");
  EXPECT_EQ(failure_text(check_shape_values(stroked, &held)), "");
  stroked.outline->color = rgb("10203X");
  EXPECT_EQ(failure_text(check_shape_values(stroked, &held)), "color 10203X must be a six-digit hex value");
}

ParagraphSnapshot styled_paragraph(std::string id, std::string text, TextStyle style = {}) {
  ParagraphSnapshot p;
  p.id = std::move(id);
  p.runs.push_back(RunSnapshot{std::move(text), std::move(style)});
  return p;
}

TEST(ValueRules, StoryParagraphsAndRuns) {
  StorySnapshot before{.id = "story:shape:2:1:0", .length = 6};
  before.paragraphs.push_back(
      styled_paragraph("para:2:1", "hello", TextStyle{.fontSizePt = 0.5, .underline = "bogus"}));

  struct StoryCase {
    const char* name;
    std::function<void(StorySnapshot&)> change;
    std::string message;
  };
  const StoryCase cases[] = {
      {"typing into a run of an odd source style", [](StorySnapshot& s) { s.paragraphs[0].runs[0].text = "heXllo"; },
       ""},
      {"a break carries the style to a new paragraph",
       [](StorySnapshot& s) {
         s.paragraphs.push_back(styled_paragraph("para:2:9", "lo", s.paragraphs[0].runs[0].style));
       },
       ""},
      {"a control character", [](StorySnapshot& s) { s.paragraphs[0].runs[0].text = "he\x1ello"; },
       "character U+001E cannot be stored in a PPTX file"},
      {"a new odd style", [](StorySnapshot& s) { s.paragraphs[0].runs[0].style.underline = "sngl"; },
       "unrecognized underline type sngl"},
      {"a size out of range", [](StorySnapshot& s) { s.paragraphs[0].runs[0].style = TextStyle{.fontSizePt = 5000}; },
       "font size 5000pt is outside the 1-4000pt range"},
      {"a run colour", [](StorySnapshot& s) { s.paragraphs[0].runs[0].style = TextStyle{.color = "#12345"}; },
       "color #12345 must be a six-digit hex value"},
      {"an alignment", [](StorySnapshot& s) { s.paragraphs[0].alignment = "centre"; },
       "unrecognized paragraph alignment centre"},
      {"a known alignment", [](StorySnapshot& s) { s.paragraphs[0].alignment = "ctr"; }, ""},
      {"a bullet character",
       [](StorySnapshot& s) { s.paragraphs[0].bulletJson = R"({"type":"character","value":"\u0007"})"; },
       "character U+0007 cannot be stored in a PPTX file"},
      {"a bullet", [](StorySnapshot& s) { s.paragraphs[0].bulletJson = R"({"type":"character","value":"-"})"; }, ""},
  };
  for (const StoryCase& c : cases) {
    StorySnapshot story = before;
    c.change(story);
    EXPECT_EQ(failure_text(check_story_values(story, &before)), c.message) << c.name;
  }
}

TEST(ValueRules, DeckNamesTheRecord) {
  DeckSnapshot before;
  before.slides.push_back(SlideSnapshot{.id = "slide:0:256"});
  DeckSnapshot after = before;
  after.slides[0].notes = "a\x0b";
  auto checked = check_deck_values(after, &before);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().display(),
            "invalid deck state: slide slide:0:256: character U+000B cannot be stored in a PPTX file");

  after = before;
  after.comments.push_back(CommentSnapshot{.id = "comment:2:1", .slideId = "slide:0:256", .text = "ok"});
  EXPECT_TRUE(check_deck_values(after, &before));
  after.comments[0].initials = "\xEF\xBF\xBF";
  EXPECT_EQ(failure_text(check_deck_values(after, &before)),
            "comment comment:2:1: character U+FFFF cannot be stored in a PPTX file");
}

TEST(ValueRules, ValuesTheSourceRecordOfTheSameIdHolds) {
  const model::PptxPackage package = deck_test::odd_values_package();
  // As a replica reads the deck once every record came back: none held before.
  const DeckSnapshot restored = *source_deck_snapshot(package);
  EXPECT_EQ(failure_text(check_deck_values(restored, nullptr)),
            "shape slide:0:256:shape:0.0: gradient fill without stops");
  SourceRecords sources(&package);
  EXPECT_TRUE(check_deck_values(restored, nullptr, &sources));
  SourceRecords none(nullptr);
  EXPECT_FALSE(check_deck_values(restored, nullptr, &none));

  ASSERT_NE(sources.shape("slide:0:256:shape:0.0"), nullptr);
  EXPECT_EQ(sources.shape("slide:0:256:shape:0.0")->fill, restored.slides[0].shapes[0].children[0].fill);
  for (const char* id : {"slide:0:256:shape:0.2", "slide:0:256:shape:3", "slide:0:257:shape:0", "slide:00:256:shape:0",
                         "slide:1:256:shape:0", "shape:2:1", "slide:0:256:shape:0.0.0"})
    EXPECT_EQ(sources.shape(id), nullptr) << id;

  // Values no record of their id held are judged as ever.
  struct DeckCase {
    const char* name;
    std::function<void(DeckSnapshot&)> change;
    std::string message;
  };
  const DeckCase cases[] = {
      {"a new shape with the stopless gradient",
       [](DeckSnapshot& d) {
         ShapeSnapshot made = new_shape();
         made.fill = d.slides[0].shapes[0].children[0].fill;
         d.slides[0].shapes.push_back(made);
       },
       "shape shape:2:1: gradient fill without stops"},
      {"a source shape given another unwritable fill",
       [](DeckSnapshot& d) { d.slides[0].shapes[1].fill->type = "solyd"; },
       "shape slide:0:256:shape:1: unsupported fill type solyd"},
      {"a run style moved to a new paragraph",
       [](DeckSnapshot& d) {
         StorySnapshot& story = d.slides[0].shapes[2].textStories[0];
         story.paragraphs.push_back(styled_paragraph("para:new", "lo", story.paragraphs[0].runs[0].style));
       },
       ""},
      {"a record made in the deck at a source shape's id",
       [](DeckSnapshot& d) {
         d.slides[0].shapes[1].sourceId = 0;
         d.slides[0].shapes[1].kind = ShapeKind::graphicFrame;
       },
       "shape slide:0:256:shape:1: a graphicFrame cannot be created in the deck"},
      {"another unknown underline",
       [](DeckSnapshot& d) { d.slides[0].shapes[2].textStories[0].paragraphs[0].runs[0].style.underline = "sngl"; },
       "story story:slide:0:256:shape:2:0: unrecognized underline type sngl"},
  };
  for (const DeckCase& c : cases) {
    DeckSnapshot changed = restored;
    c.change(changed);
    EXPECT_EQ(failure_text(check_deck_values(changed, nullptr, &sources)), c.message) << c.name;
  }
}

}  // namespace
