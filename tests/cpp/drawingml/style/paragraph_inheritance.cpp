#include "drawingml/style/paragraph_inheritance.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::drawingml {
namespace {

model::ParagraphProperties aligned(const char* alignment) {
  model::ParagraphProperties p;
  p.alignment = alignment;
  return p;
}

model::ColorValue colour(const char* name) {
  model::ColorValue c;
  c.themeColor = name;
  return c;
}

model::ParagraphProperties coloured(const char* name) {
  model::ParagraphProperties p;
  p.defaultRun.emplace().color = colour(name);
  return p;
}

model::ParagraphProperties bulleted(model::Bullet bullet) {
  model::ParagraphProperties p;
  p.bullet = std::move(bullet);
  return p;
}

model::TextBody body_of(std::vector<model::ParagraphProperties> paragraphs) {
  model::TextBody body;
  for (auto& p : paragraphs) body.paragraphs.push_back({std::move(p), {}, {}});
  return body;
}

model::Placeholder placeholder(std::optional<std::string> type) { return {std::move(type), std::nullopt, {}, {}}; }

std::string alignment_of(const model::ParagraphProperties& p) { return p.alignment.value_or("-"); }

// A master whose style lists say which list they are.
model::SlideMaster master() {
  model::SlideMaster m;
  m.textStyles.title = {aligned("title")};
  m.textStyles.body = {aligned("body0"), aligned("body1")};
  m.textStyles.other = {aligned("other0"), aligned("other1")};
  return m;
}

TEST(ParagraphInheritance, MasterStyleByPlaceholderKind) {
  const model::SlideMaster m = master();
  struct Case {
    std::optional<model::Placeholder> placeholder;
    std::uint32_t level;
    const char* alignment;
  };
  const Case cases[] = {
      {placeholder("title"), 3, "title"},  // a short list falls back to its first entry
      {placeholder("ctrTitle"), 0, "title"},   {placeholder("body"), 1, "body1"},
      {placeholder("obj"), 0, "body0"},        {placeholder("subTitle"), 0, "body0"},
      {placeholder(std::nullopt), 1, "body1"}, {placeholder("pic"), 1, "other1"},
      {placeholder("dt"), 0, "other0"},        {std::nullopt, 0, "other0"},
  };
  for (const Case& c : cases) {
    ParagraphStyleSources sources;
    sources.master = &m;
    sources.placeholder = c.placeholder ? &*c.placeholder : nullptr;
    const auto p = resolve_inherited_paragraph_style(sources, 0, c.level, nullptr);
    EXPECT_EQ(alignment_of(p), c.alignment) << c.level;
  }
  EXPECT_EQ(alignment_of(resolve_inherited_paragraph_style({}, 0, 0, nullptr)), "-");
}

TEST(ParagraphInheritance, PresentationDefaultsOnlyForShapesThatAreNotPlaceholders) {
  model::SlideMaster m = master();
  m.textStyles.other[0].marginLeft = 10;
  m.textStyles.other[0].indent = 5;
  model::ParagraphProperties default_paragraph;
  default_paragraph.indent = 7;
  default_paragraph.marginLeft = 8;
  const std::vector<model::ParagraphProperties> levels = {aligned("r")};

  ParagraphStyleSources sources;
  sources.master = &m;
  sources.presentation_default_levels = levels;
  sources.presentation_default_paragraph = &default_paragraph;
  auto p = resolve_inherited_paragraph_style(sources, 0, 4, nullptr);
  EXPECT_EQ(alignment_of(p), "r");
  EXPECT_EQ(p.marginLeft, 8);
  EXPECT_EQ(p.indent, 7);

  const model::Placeholder body = placeholder("body");
  sources.placeholder = &body;
  p = resolve_inherited_paragraph_style(sources, 0, 0, nullptr);
  EXPECT_EQ(alignment_of(p), "body0");
  EXPECT_EQ(p.indent, std::nullopt);
}

TEST(ParagraphInheritance, StyleFontColourAndPlaceholderBodies) {
  model::SlideMaster m = master();
  m.textStyles.body[0].defaultRun.emplace().color = colour("tx1");
  const model::Placeholder body = placeholder("body");
  const model::ColorValue accent2 = colour("accent2");

  ParagraphStyleSources sources;
  sources.master = &m;
  sources.placeholder = &body;
  sources.style_font_color = &accent2;
  EXPECT_EQ(resolve_inherited_paragraph_style(sources, 0, 0, nullptr).defaultRun->color, accent2);

  model::TextBody layout_body = body_of({aligned("just")});
  layout_body.listStyle = {coloured("accent5")};
  sources.layout_placeholder_body = &layout_body;
  auto p = resolve_inherited_paragraph_style(sources, 0, 0, nullptr);
  EXPECT_EQ(p.defaultRun->color, colour("accent5"));
  EXPECT_EQ(alignment_of(p), "just");

  // Paragraph 2 of the slide: the layout body has no paragraph 2, so its
  // paragraph at the paragraph's level stands in, else nothing; a list style
  // entry does not fall back to another level.
  EXPECT_EQ(alignment_of(resolve_inherited_paragraph_style(sources, 2, 0, nullptr)), "just");
  p = resolve_inherited_paragraph_style(sources, 2, 1, nullptr);
  EXPECT_EQ(alignment_of(p), "body1");
  EXPECT_EQ(p.defaultRun->color, accent2);

  // Master placeholder, then layout placeholder, then the shape's own body;
  // each body's default list style, then its level, then its paragraph.
  model::TextBody master_body = body_of({aligned("master")});
  model::TextBody own_body = body_of({model::ParagraphProperties{}});
  own_body.defaultListStyle = aligned("own");
  sources.master_placeholder_body = &master_body;
  EXPECT_EQ(alignment_of(resolve_inherited_paragraph_style(sources, 0, 0, nullptr)), "just");
  sources.own_body = &own_body;
  EXPECT_EQ(alignment_of(resolve_inherited_paragraph_style(sources, 0, 0, nullptr)), "own");
  own_body.paragraphs[0].properties.alignment = "dist";
  EXPECT_EQ(alignment_of(resolve_inherited_paragraph_style(sources, 0, 0, nullptr)), "dist");
}

TEST(ParagraphInheritance, BulletRestart) {
  const model::Bullet inherited = model::BulletAutoNumber{"romanUcPeriod", 1, true};
  model::SlideMaster m = master();
  m.textStyles.body[0].bullet = inherited;
  const model::Placeholder body = placeholder("body");
  model::TextBody own =
      body_of({model::ParagraphProperties{}, bulleted(model::BulletAutoNumber{"arabicPlain", 3}),
               bulleted(model::BulletAutoNumber{"arabicPlain", 1, true}), bulleted(model::BulletCharacter{"-"})});
  ParagraphStyleSources sources;
  sources.master = &m;
  sources.placeholder = &body;
  sources.own_body = &own;

  struct Case {
    std::size_t paragraph;
    std::optional<model::Bullet> explicit_bullet;
    model::Bullet bullet;
  };
  const Case cases[] = {
      // No own auto-number bullet: the inherited one does not restart.
      {0, std::nullopt, model::BulletAutoNumber{"romanUcPeriod", 1, false}},
      {4, std::nullopt, model::BulletAutoNumber{"romanUcPeriod", 1, false}},
      {1, std::nullopt, model::BulletAutoNumber{"arabicPlain", 3, true}},
      {2, std::nullopt, model::BulletAutoNumber{"arabicPlain", 1, true}},
      {3, std::nullopt, model::BulletCharacter{"-"}},
      // An explicit auto-number bullet replaces it, restarting unless it starts at 1.
      {0, model::BulletAutoNumber{"alphaLcPeriod", 1, false}, model::BulletAutoNumber{"alphaLcPeriod", 1, false}},
      {0, model::BulletAutoNumber{"alphaLcPeriod", 5, false}, model::BulletAutoNumber{"alphaLcPeriod", 5, true}},
      {3, model::BulletAutoNumber{"alphaLcPeriod", 0, false}, model::BulletAutoNumber{"alphaLcPeriod", 0, true}},
      // Other explicit bullets leave the working bullet alone.
      {0, model::BulletCharacter{"*"}, model::BulletAutoNumber{"romanUcPeriod", 1, false}},
      {0, model::BulletNone{}, model::BulletAutoNumber{"romanUcPeriod", 1, false}},
  };
  for (const Case& c : cases) {
    const auto p =
        resolve_inherited_paragraph_style(sources, c.paragraph, 0, c.explicit_bullet ? &*c.explicit_bullet : nullptr);
    EXPECT_EQ(p.bullet, c.bullet) << c.paragraph;
  }
}

TEST(ParagraphInheritance, MergeOverlaysOnlyWhatIsSet) {
  model::ParagraphProperties target = aligned("l");
  target.level = 2;
  target.tabStops = std::vector<std::int64_t>{1, 2, 3};
  target.marginLeft = 100;
  target.defaultRun.emplace().bold = true;

  model::ParagraphProperties overlay = aligned("ctr");
  overlay.level = 5;
  overlay.tabStops = std::vector<std::int64_t>{9};
  overlay.rtl = false;
  model::RunProperties& run = overlay.defaultRun.emplace();
  run.fontSizePt = 18;
  run.hyperlinkRelationshipId = "rId1";
  run.effects.emplace();

  merge_text_style_level(target, overlay);
  model::ParagraphProperties expected = aligned("ctr");
  expected.level = 2;
  expected.tabStops = std::vector<std::int64_t>{9};
  expected.marginLeft = 100;
  expected.rtl = false;
  expected.defaultRun.emplace().bold = true;
  expected.defaultRun->fontSizePt = 18;
  EXPECT_EQ(target, expected);
}

}  // namespace
}  // namespace velmora::drawingml
