// Story projections and target resolution over a small hand-built deck: a
// text shape whose first paragraph holds a field, a group with a child, an
// astral-plane story, a deep group chain, and a second slide.
#include "edit/requests/projection.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/requests/search.hpp"

using namespace velmora;
using namespace velmora::edit;
using namespace velmora::edit::requests;
namespace model = velmora::pptx::model;

namespace {

constexpr std::string_view kProjectionSlide = "slide:1:256";

StorySnapshot projection_story(std::string id, const std::vector<std::vector<std::string>>& paragraphs) {
  StorySnapshot s;
  s.id = std::move(id);
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    ParagraphSnapshot p;
    p.id = "para:" + s.id + ":" + std::to_string(i);
    for (const std::string& text : paragraphs[i]) {
      p.runs.push_back({text, {}});
      s.length += utf16_length(text);
    }
    s.length += 1;
    s.paragraphs.push_back(std::move(p));
  }
  return s;
}

ShapeSnapshot projected_shape(std::string id, std::uint32_t source_id, std::vector<StorySnapshot> stories = {},
                              std::vector<ShapeSnapshot> children = {}) {
  ShapeSnapshot s;
  s.id = std::move(id);
  s.sourceId = source_id;
  s.textStories = std::move(stories);
  s.children = std::move(children);
  s.kind = s.children.empty() ? ShapeKind::shape : ShapeKind::group;
  return s;
}

model::TextRun run(std::string text, bool field = false) {
  model::TextRun r;
  r.text = std::move(text);
  if (field) r.fieldType = "datetime";
  return r;
}

struct ProjectedDeck {
  DeckSnapshot deck;
  model::PptxPackage package;

  ProjectedDeck() {
    const std::string text_shape = std::string(kProjectionSlide) + ":shape:0";
    const std::string group = std::string(kProjectionSlide) + ":shape:1";
    SlideSnapshot slide;
    slide.id = kProjectionSlide;
    slide.sourcePartPath = "ppt/slides/slide1.xml";
    slide.shapes.push_back(projected_shape(
        text_shape, 2, {projection_story("story:" + text_shape + ":0", {{"Date: ", "12/1", " end"}, {"aa", "a"}})}));
    slide.shapes.push_back(projected_shape(
        group, 3, {},
        {projected_shape(group + ".0", 4, {projection_story("story:" + group + ".0:0", {{"child text"}})})}));
    slide.shapes.push_back(
        projected_shape("astral", 0, {projection_story("story:astral", {{"\U0001F600x\U0001F600"}})}));
    ShapeSnapshot deep = projected_shape("deep33", 0);
    for (int level = 32; level >= 1; --level) deep = projected_shape("deep" + std::to_string(level), 0, {}, {deep});
    slide.shapes.push_back(deep);
    deck.slides.push_back(slide);
    SlideSnapshot other;
    other.id = "slide:1:257";
    other.shapes.push_back(projected_shape("elsewhere", 0));
    deck.slides.push_back(other);

    model::Shape source;
    source.common.id = 2;
    model::TextBody body;
    model::TextParagraph first;
    first.runs = {run("Date: "), run("12/1", true), run(" end")};
    model::TextParagraph second;
    second.runs = {run("aaa")};
    body.paragraphs = {first, second};
    source.text = body;
    model::Slide package_slide;
    package_slide.partPath = "ppt/slides/slide1.xml";
    package_slide.shapes.push_back(source);
    package.slides.push_back(package_slide);
  }
};

std::string text_shape_id() { return std::string(kProjectionSlide) + ":shape:0"; }
std::string text_story_id() { return "story:" + text_shape_id() + ":0"; }

}  // namespace

TEST(StoryProjection, JoinsParagraphsAndCarriesFieldsFromTheSource) {
  ProjectedDeck d;
  const DeckIndex index(d.deck.slides, d.package);
  const EditTarget echo = SlideTarget{std::string(kProjectionSlide)};
  auto projection =
      resolve_story_target(index, {std::string(kProjectionSlide), text_shape_id(), text_story_id()}, echo);
  ASSERT_TRUE(projection) << projection.error().message;
  EXPECT_EQ(projection->text8, "Date: 12/1 end\naaa");
  EXPECT_EQ(projection->text.size() + 1, projection->story->length);
  ASSERT_EQ(projection->paragraphs.size(), 2u);
  const ParagraphProjection& first = projection->paragraphs[0];
  EXPECT_EQ(first.paragraphId, "para:" + text_story_id() + ":0");
  EXPECT_EQ(first.start, 0u);
  EXPECT_EQ(first.end, 14u);
  EXPECT_EQ(first.fields, (std::vector<FieldSpan>{{"datetime", 6, 10}}));
  EXPECT_TRUE(first.editable);
  EXPECT_EQ(projection->paragraphs[1].start, 15u);
  EXPECT_TRUE(projection->paragraphs[1].fields.empty());
}

TEST(StoryProjection, FieldsCarryOverOnlyWhileUntouched) {
  model::TextParagraph source;
  source.runs = {run("ab"), run("FF", true), run("cd")};
  model::TextParagraph empty_field;
  empty_field.runs = {run("ab"), run("", true), run("cd")};
  model::TextParagraph plain;
  plain.runs = {run("ab"), run("cd")};
  struct Case {
    const model::TextParagraph* source;
    std::string current;
    std::optional<std::vector<ByteSpan>> expected;
  };
  const Case cases[] = {
      {&source, "abFFcd", std::vector<ByteSpan>{{"datetime", 2, 4}}},
      {&source, "XYabFFcd", std::vector<ByteSpan>{{"datetime", 4, 6}}},
      {&source, "abFFcdZ", std::vector<ByteSpan>{{"datetime", 2, 4}}},
      {&source, "abFFd", std::vector<ByteSpan>{{"datetime", 2, 4}}},
      {&source, "abFXcd", std::nullopt},
      {&source, "XabFFcdY", std::nullopt},
      {&empty_field, "abcd", std::vector<ByteSpan>{{"datetime", 2, 2}}},
      {&plain, "abcd", std::vector<ByteSpan>{}},
      {&plain, "something else", std::vector<ByteSpan>{}},
  };
  for (const Case& c : cases) EXPECT_EQ(carry_source_fields(*c.source, c.current), c.expected) << c.current;

  EXPECT_EQ(common_affix_lengths("h\xC3\xA9llo", "h\xC3\xA8llo").prefix, 1u);
  EXPECT_EQ(common_affix_lengths("abc", "abcd").suffix, 0u);
}

TEST(StoryProjection, EditedParagraphsLoseTheirFieldsOrEditability) {
  ProjectedDeck d;
  auto& paragraph = d.deck.slides[0].shapes[0].textStories[0].paragraphs[0];
  auto& story = d.deck.slides[0].shapes[0].textStories[0];
  // Text inserted before the field: the span moves and the paragraph stays editable.
  paragraph.runs[0].text = "Today's date: ";
  story.length += 8;
  {
    const DeckIndex index(d.deck.slides, d.package);
    auto p = project_story_text(index, d.deck.slides[0], d.deck.slides[0].shapes[0], story);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->paragraphs[0].fields, (std::vector<FieldSpan>{{"datetime", 14, 18}}));
    EXPECT_TRUE(p->paragraphs[0].editable);
  }
  // The field's own text changed: no spans, not editable.
  paragraph.runs[1].text = "12/2";
  {
    const DeckIndex index(d.deck.slides, d.package);
    auto p = project_story_text(index, d.deck.slides[0], d.deck.slides[0].shapes[0], story);
    ASSERT_TRUE(p);
    EXPECT_TRUE(p->paragraphs[0].fields.empty());
    EXPECT_FALSE(p->paragraphs[0].editable);
  }
  // A length that the paragraphs do not explain cannot be addressed.
  story.length += 1;
  const DeckIndex index(d.deck.slides, d.package);
  auto broken = project_story_text(index, d.deck.slides[0], d.deck.slides[0].shapes[0], story);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "story \"" + text_story_id() + "\" holds content its text projection cannot address");
}

TEST(StoryProjection, ParagraphsTouchingARange) {
  StoryProjection p;
  p.paragraphs.resize(2);
  p.paragraphs[0].start = 0;
  p.paragraphs[0].end = 3;
  p.paragraphs[0].paragraphId = "a";
  p.paragraphs[1].start = 4;
  p.paragraphs[1].end = 6;
  p.paragraphs[1].paragraphId = "b";
  const auto ids = [&](std::uint32_t start, std::uint32_t end) {
    std::string out;
    for (const ParagraphProjection* q : paragraphs_touching_range(p, start, end)) out += q->paragraphId;
    return out;
  };
  EXPECT_EQ(ids(3, 3), "a");
  EXPECT_EQ(ids(4, 4), "b");
  EXPECT_EQ(ids(3, 4), "a");
  EXPECT_EQ(ids(3, 5), "ab");
  EXPECT_EQ(ids(0, 6), "ab");
  EXPECT_EQ(ids(6, 6), "b");
}

TEST(TargetResolution, RefusesWithCodeAndMessage) {
  ProjectedDeck d;
  const DeckIndex index(d.deck.slides, d.package);
  const std::string slide(kProjectionSlide);
  const std::string group = slide + ":shape:1";
  struct Case {
    TextTarget target;
    BatchFailureCode code;
    std::string message;
  };
  const Case cases[] = {
      {TextRange{"nope", "x", "y", 0, 0}, BatchFailureCode::missing_target, R"(slide "nope" was not found)"},
      {TextRange{slide, "elsewhere", "y", 0, 0}, BatchFailureCode::invalid_step,
       R"(shape "elsewhere" belongs to slide "slide:1:257", not "slide:1:256")"},
      {TextRange{slide, "ghost", "y", 0, 0}, BatchFailureCode::missing_target, R"(shape "ghost" was not found)"},
      {TextRange{slide, "deep33", "y", 0, 0}, BatchFailureCode::limit_exceeded,
       "shapes nested deeper than 32 levels are not addressable"},
      {TextRange{slide, group, "story:" + group + ".0:0", 0, 0}, BatchFailureCode::invalid_step,
       "story \"story:" + group + ".0:0\" belongs to shape \"" + group + ".0\", not \"" + group + "\""},
      {TextRange{slide, group, "story:none", 0, 0}, BatchFailureCode::missing_target,
       R"(story "story:none" was not found)"},
      {TextRange{slide, text_shape_id(), text_story_id(), 3, 2}, BatchFailureCode::invalid_step,
       "range end 2 precedes its start 3"},
      {TextRange{slide, text_shape_id(), text_story_id(), 0, 19}, BatchFailureCode::invalid_step,
       "offset 19 exceeds the story's text length 18"},
      {TextRange{slide, "astral", "story:astral", 1, 2}, BatchFailureCode::invalid_step,
       "range offsets must not split a surrogate pair"},
      {TextRange{slide, "astral", "story:astral", 0, 4}, BatchFailureCode::invalid_step,
       "range offsets must not split a surrogate pair"},
      {SearchTarget{{slide, text_shape_id(), text_story_id()}, ""}, BatchFailureCode::invalid_step,
       "search text must not be empty"},
      {SearchTarget{{slide, text_shape_id(), text_story_id()}, "aa"}, BatchFailureCode::ambiguous_target,
       R"(search text "aa" occurs more than once)"},
      {SearchTarget{{slide, text_shape_id(), text_story_id()}, "end\naa"}, BatchFailureCode::missing_target,
       R"(search text "end\naa" was not found)"},
  };
  for (const Case& c : cases) {
    const EditTarget echo = std::visit([](const auto& t) { return EditTarget(t); }, c.target.as_variant());
    auto resolved = resolve_text_target(index, c.target, echo);
    ASSERT_FALSE(resolved) << c.message;
    EXPECT_EQ(resolved.error().code, c.code) << c.message;
    EXPECT_EQ(resolved.error().message, c.message);
    EXPECT_EQ(resolved.error().target, echo);
  }
}

TEST(TargetResolution, ResolvesRangesAndSearches) {
  ProjectedDeck d;
  const DeckIndex index(d.deck.slides, d.package);
  const std::string slide(kProjectionSlide);
  const EditTarget echo = SlideTarget{slide};
  auto end = resolve_text_target(index, TextRange{slide, text_shape_id(), text_story_id(), 18, 18}, echo);
  ASSERT_TRUE(end);
  EXPECT_EQ(end->start, 18u);
  auto astral = resolve_text_target(index, SearchTarget{{slide, "astral", "story:astral"}, "x"}, echo);
  ASSERT_TRUE(astral);
  EXPECT_EQ(astral->start, 2u);
  EXPECT_EQ(astral->end, 3u);
  auto date = resolve_text_target(index, SearchTarget{{slide, text_shape_id(), text_story_id()}, "12/1"}, echo);
  ASSERT_TRUE(date);
  EXPECT_EQ(date->start, 6u);
  auto nested = resolve_shape_target(index, {slide, slide + ":shape:1.0"}, echo);
  ASSERT_TRUE(nested);
  EXPECT_FALSE(nested->topLevel);
  auto deep = resolve_shape_target(index, {slide, "deep32"}, echo);
  ASSERT_TRUE(deep);
}
