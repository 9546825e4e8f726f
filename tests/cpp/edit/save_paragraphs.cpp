// Saving a story: which paragraphs stay as the source has them, which are
// rewritten, and how run styles become run properties.
#include "edit/save_paragraphs.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;
using namespace velmora::edit;

namespace {

ParagraphSnapshot paragraph(std::string id, std::string text) {
  ParagraphSnapshot p;
  p.id = std::move(id);
  p.runs.push_back({std::move(text), {}});
  return p;
}

// A story "s" read from a five-paragraph source body.
StorySnapshot source_story() {
  StorySnapshot story{"s", 0, {}};
  for (int i = 0; i < 5; ++i)
    story.paragraphs.push_back(paragraph("para:s:" + std::to_string(i), "p" + std::to_string(i)));
  return story;
}

TEST(SaveParagraphs, OnlyTheEditedParagraphIsRewritten) {
  const StorySnapshot source = source_story();
  StorySnapshot current = source;
  current.paragraphs[2].runs[0].text = "edited";
  auto patches = write_story_paragraphs(current, source);
  ASSERT_TRUE(patches);
  ASSERT_EQ(patches->size(), 5u);
  for (std::size_t i = 0; i < 5; ++i) {
    const auto& p = (*patches)[i];
    EXPECT_EQ(p.sourceIndex, i);
    EXPECT_EQ(p.changed, i == 2) << i;
    EXPECT_FALSE(p.propertiesChanged) << i;
    EXPECT_EQ(p.runs.size(), i == 2 ? 1u : 0u) << i;
  }
  EXPECT_EQ((*patches)[2].runs[0].text, "edited");
}

TEST(SaveParagraphs, WhatDecidesTheSourceIndexAndThePropertiesFlag) {
  struct Case {
    const char* name;
    std::function<void(StorySnapshot&)> edit;
    std::optional<std::size_t> sourceIndex;
    bool propertiesChanged;
  };
  const std::vector<Case> cases = {
      {"inserted by an edit", [](StorySnapshot& s) { s.paragraphs[1].id = "para:7:3"; }, std::nullopt, true},
      {"alignment changed", [](StorySnapshot& s) { s.paragraphs[1].alignment = "ctr"; }, 1, true},
      {"level changed", [](StorySnapshot& s) { s.paragraphs[1].level = 2; }, 1, true},
      {"bullet removed", [](StorySnapshot& s) { s.paragraphs[1].bulletJson.reset(); }, 1, true},
      {"plus sign in the index", [](StorySnapshot& s) { s.paragraphs[1].id = "para:s:+1"; }, 1, true},
      {"index overflows", [](StorySnapshot& s) { s.paragraphs[1].id = "para:s:18446744073709551616"; }, std::nullopt,
       true},
      {"index of another story", [](StorySnapshot& s) { s.paragraphs[1].id = "para:t:1"; }, std::nullopt, true},
  };
  StorySnapshot source = source_story();
  source.paragraphs[1].bulletJson = R"({"type":"none"})";
  for (const Case& c : cases) {
    StorySnapshot current = source;
    c.edit(current);
    auto patches = write_story_paragraphs(current, source);
    ASSERT_TRUE(patches) << c.name;
    const auto& p = (*patches)[1];
    EXPECT_EQ(p.sourceIndex, c.sourceIndex) << c.name;
    EXPECT_TRUE(p.changed) << c.name;
    EXPECT_EQ(p.propertiesChanged, c.propertiesChanged) << c.name;
    EXPECT_EQ(p.alignment, current.paragraphs[1].alignment) << c.name;
    EXPECT_EQ(p.level, current.paragraphs[1].level) << c.name;
    ASSERT_EQ(p.runs.size(), 1u) << c.name;
    EXPECT_EQ(p.runs[0].text, "p1") << c.name;
  }
}

TEST(SaveParagraphs, ANewStoryIsRewrittenWholeWithIndexesFromItsIds) {
  StorySnapshot story{"story:new:0", 0, {paragraph("para:story:new:0:0", "a"), paragraph("para:9:1", "b")}};
  auto patches = write_story_paragraphs(story, std::nullopt);
  ASSERT_TRUE(patches);
  ASSERT_EQ(patches->size(), 2u);
  EXPECT_EQ((*patches)[0].sourceIndex, 0u);
  EXPECT_EQ((*patches)[1].sourceIndex, std::nullopt);
  for (const auto& p : *patches) {
    EXPECT_TRUE(p.changed);
    EXPECT_TRUE(p.propertiesChanged);
  }
}

TEST(SaveParagraphs, BulletJsonIsReadAndABadOneFailsTheStory) {
  StorySnapshot story{"s", 0, {paragraph("para:s:0", "a")}};
  story.paragraphs[0].bulletJson = R"({"type":"none"})";
  auto good = write_story_paragraphs(story, std::nullopt);
  ASSERT_TRUE(good);
  ASSERT_TRUE((*good)[0].bullet);
  EXPECT_TRUE(std::holds_alternative<pptx::model::BulletNone>(*(*good)[0].bullet));

  story.paragraphs[0].bulletJson = "{";
  auto bad = write_story_paragraphs(story, std::nullopt);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, DeckErrorKind::JsonBoundary);
  EXPECT_TRUE(bad.error().display().starts_with("JSON boundary error: ")) << bad.error().display();
}

TEST(SaveParagraphs, RunStylesBecomeRunProperties) {
  struct Case {
    std::optional<std::string> color;
    std::optional<std::string> rgb;
  };
  const std::vector<Case> cases = {
      {"#a1b2c3", "A1B2C3"}, {"00ff00", "00FF00"}, {"#", ""}, {"", ""}, {std::nullopt, std::nullopt}};
  for (const Case& c : cases) {
    TextStyle style;
    style.color = c.color;
    style.bold = true;
    style.fontSizePt = 10.5;
    style.caps = pptx::model::TextCaps::small;
    const auto properties = run_properties_of(style);
    ASSERT_EQ(properties.color.has_value(), c.rgb.has_value());
    if (c.rgb) {
      pptx::model::ColorValue expected;
      expected.rgb = c.rgb;
      EXPECT_EQ(*properties.color, expected);
    }
    EXPECT_EQ(properties.bold, true);
    EXPECT_EQ(properties.fontSizePt, 10.5);
    EXPECT_EQ(properties.caps, pptx::model::TextCaps::small);
    EXPECT_FALSE(properties.language);
  }
}

}  // namespace
