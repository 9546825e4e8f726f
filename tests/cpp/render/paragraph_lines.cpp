#include "render/paragraph_lines.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <functional>
#include <string>
#include <vector>

#include "layout_fixture.hpp"
#include "render/layout_scratch.hpp"

namespace velmora::render {
namespace {

using namespace testing;
using text::TextLine;

class ParagraphLines : public ::testing::Test {
 protected:
  void SetUp() override { store_ = layout_store(); }

  text::ParagraphLayoutResult layout(const std::vector<ParagraphInput>& paragraphs, const TextBox& box,
                                     const drawingml::ParagraphStyleSources& sources = {},
                                     const LineLayoutOptions& options = {}) {
    return lay_out(*store_, prepare(*store_, paragraphs, sources), box, options);
  }

  std::unique_ptr<text::FontStore> store_;
};

// A paragraph setting on the own body of a single-paragraph text.
BodyFixture with(const model::ParagraphProperties& p, std::size_t paragraphs = 1) {
  BodyFixture fixture;
  for (std::size_t i = 0; i < paragraphs; ++i) fixture.properties(i, p);
  return fixture;
}

TEST_F(ParagraphLines, GivesAnEmptyParagraphOneEmptyLineAtTheStartMargin) {
  for (const char* alignment : {"l", "ctr", "r"}) {
    model::ParagraphProperties p;
    p.alignment = alignment;
    p.marginLeft = 95'250;  // 10 px
    p.indent = 190'500;
    const BodyFixture fixture = with(p, 2);
    const auto result = layout({paragraph({run("ab")}), paragraph({})}, {100, 50, 300, 200}, fixture.sources());
    ASSERT_EQ(result.lines.size(), 2u);
    const TextLine& empty = result.lines[1];
    EXPECT_TRUE(empty.runs.empty());
    EXPECT_EQ(empty.caret_stops, (std::vector<text::CaretStop>{{3, 110}})) << alignment;
    EXPECT_EQ(empty.x, 110);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.start, 3u);
    EXPECT_EQ(empty.end, 3u);
    EXPECT_FLOAT_EQ(empty.height, 24 * 1.2f);  // an 18-point line
    EXPECT_FLOAT_EQ(empty.y, result.lines[0].y + result.lines[0].height);
  }
}

TEST_F(ParagraphLines, SizesLinesByTheirSpacing) {
  // DejaVu Sans at 18 points (24 px) is 27.94 px tall, less than 1.2 x 24.
  struct Case {
    const char* name;
    std::optional<model::LineSpacing> spacing;
    double reduction;
    float height;
  };
  const Case cases[] = {
      {"single", model::LineSpacingPercent{1.0}, 0, 28.8f},
      {"none set", std::nullopt, 0, 28.8f},
      {"double", model::LineSpacingPercent{2.0}, 0, 57.6f},
      {"zero", model::LineSpacingPercent{0}, 0, 0},
      {"reduced", model::LineSpacingPercent{0.5}, 0.9, 0},
      {"reduced to 0.8", model::LineSpacingPercent{1.0}, 0.2, 23.04f},
      {"points ignore the reduction", model::LineSpacingPoints{30}, 0.9, 40},
  };
  for (const Case& c : cases) {
    model::ParagraphProperties p;
    p.lineSpacing = c.spacing;
    BodyFixture fixture = with(p);
    fixture.body.autofit = model::TextAutofitNormal{std::nullopt, c.reduction};
    const auto result = layout({paragraph({run("ab")})}, {0, 0, 500, 100}, fixture.sources());
    ASSERT_EQ(result.lines.size(), 1u);
    const TextLine& line = result.lines[0];
    EXPECT_NEAR(line.height, c.height, 1e-3) << c.name;
    EXPECT_NEAR(result.content_height, c.height, 1e-3) << c.name;
    if (c.height > 28) {
      // The room above the natural height is split: half over the ascent.
      const float ascent = 1901.0f / 2048 * 24;
      const float descent = 483.0f / 2048 * 24;
      EXPECT_NEAR(line.baseline, ascent + (c.height - ascent - descent) / 2, 1e-3) << c.name;
    }
  }
}

TEST_F(ParagraphLines, SpacesParagraphsAndTheBodyEndsOnlyWithTheFlag) {
  model::ParagraphProperties p;
  p.spaceBefore = model::LineSpacingPoints{6};    // 8 px
  p.spaceAfter = model::LineSpacingPercent{0.5};  // 0.5 x 1.2 x 24 px
  for (bool flag : {false, true}) {
    BodyFixture fixture = with(p, 2);
    fixture.body.spaceFirstLastPara = flag;
    const auto result = layout({paragraph({run("a")}), paragraph({run("b")})}, {0, 10, 500, 100}, fixture.sources());
    ASSERT_EQ(result.lines.size(), 2u);
    const float first_y = flag ? 18 : 10;
    EXPECT_FLOAT_EQ(result.lines[0].y, first_y);
    EXPECT_FLOAT_EQ(result.lines[1].y, first_y + 28.8f + 14.4f + 8);
    EXPECT_FLOAT_EQ(result.content_height, result.lines[1].y + 28.8f + (flag ? 14.4f : 0) - 10);
  }
}

TEST_F(ParagraphLines, JustifiesEveryLineButTheLastAndLinesEndingAtABreak) {
  const auto aligned = [&](const char* alignment, const std::string& text) {
    model::ParagraphProperties p;
    p.alignment = alignment;
    return layout({paragraph({run(text)})}, {0, 0, 200, 100}, with(p).sources());
  };
  const std::string text = "one two three four five six seven eight nine ten";
  const auto left = aligned("l", text);
  const auto justified = aligned("just", text);
  ASSERT_GE(left.lines.size(), 3u);
  ASSERT_EQ(justified.lines.size(), left.lines.size());
  for (std::size_t i = 0; i + 1 < left.lines.size(); ++i) {
    const TextLine& line = justified.lines[i];
    EXPECT_FLOAT_EQ(line.width, 200) << i;
    EXPECT_FLOAT_EQ(line.caret_stops.back().x, 200) << i;  // the trailing space has no width
    EXPECT_FLOAT_EQ(line.runs.back().x + line.runs.back().width, 200) << i;
  }
  EXPECT_LT(left.lines[0].width, 190);
  EXPECT_EQ(justified.lines.back(), left.lines.back());
  // The other justified alignments and single lines are never stretched, nor
  // is a line that ends at a line break.
  EXPECT_EQ(aligned("dist", text).lines, left.lines);
  EXPECT_EQ(aligned("just", "one two").lines, aligned("l", "one two").lines);
  const std::string broken = "one two\nthree four five six seven eight";
  EXPECT_EQ(aligned("just", broken).lines[0], aligned("l", broken).lines[0]);
}

TEST_F(ParagraphLines, LeavesTrailingSpacesOutOfTheWidthAndTheCentring) {
  model::ParagraphProperties p;
  p.alignment = "ctr";
  const auto spaced = layout({paragraph({run("ab    ")})}, {0, 0, 300, 100}, with(p).sources());
  const auto plain = layout({paragraph({run("ab")})}, {0, 0, 300, 100}, with(p).sources());
  const TextLine& line = spaced.lines[0];
  EXPECT_EQ(line.width, plain.lines[0].width);
  EXPECT_EQ(line.x, plain.lines[0].x);
  EXPECT_FLOAT_EQ(line.x, (300 - line.width) / 2);
  // The stops of the spaces sit at the line's right end.
  ASSERT_EQ(line.caret_stops.size(), 7u);
  for (std::size_t i = 2; i < 7; ++i) {
    EXPECT_EQ(line.caret_stops[i].position, i);
    EXPECT_EQ(line.caret_stops[i].x, line.x + line.width);
  }
}

TEST_F(ParagraphLines, NeverStartsACentredOrRightAlignedLineBeforeItsX) {
  for (const char* alignment : {"ctr", "r"}) {
    model::ParagraphProperties p;
    p.alignment = alignment;
    p.marginLeft = 95'250;
    // One pixel is left between the margins; every letter is wider.
    const auto result = layout({paragraph({run("Unbreakable")})}, {5, 0, 11, 100}, with(p).sources());
    ASSERT_EQ(result.lines.size(), 11u);
    for (const TextLine& line : result.lines) EXPECT_EQ(line.x, 15) << alignment;
  }
}

TEST_F(ParagraphLines, RaisesTheLineTopForASuperscript) {
  InputRun raised = run("2");
  raised.input.baseline_shift = 60;
  const auto plain = layout({paragraph({run("x")})}, {0, 0, 300, 100});
  const auto shifted = layout({paragraph({run("x"), raised})}, {0, 0, 300, 100});
  const TextLine& a = plain.lines[0];
  const TextLine& b = shifted.lines[0];
  // 60 % of 24 px raises the superscript by 14.4 px; at 58 % of the size its
  // ascent is 1901 / 2048 x 13.92 px.
  const float above = 14.4f + 1901.0f / 2048 * 24 * 0.58f - 1901.0f / 2048 * 24;
  EXPECT_NEAR(b.baseline - a.baseline, above, 1e-3);
  EXPECT_NEAR(b.height - a.height, above, 1e-3);
  ASSERT_EQ(b.runs.size(), 2u);
  EXPECT_FLOAT_EQ(b.runs[1].baseline_offset_px, 14.4f);
  EXPECT_FLOAT_EQ(b.runs[1].glyphs[0].y_offset, b.baseline - 14.4f);
  EXPECT_FLOAT_EQ(b.runs[0].glyphs[0].y_offset, b.baseline);
}

TEST_F(ParagraphLines, DrawsTheBulletBeforeTheFirstLineWithoutMovingIt) {
  model::ParagraphProperties p;
  p.marginLeft = 285'750;  // 30 px
  p.indent = -190'500;     // -20 px
  p.bullet = model::BulletCharacter{"\u2022"};
  const auto bulleted = layout({paragraph({run("ab")})}, {0, 0, 300, 100}, with(p).sources());
  const TextLine& line = bulleted.lines[0];
  ASSERT_EQ(line.runs.size(), 2u);
  EXPECT_EQ(line.runs[0].text, "\u2022");
  EXPECT_EQ(line.runs[0].x, 10);
  EXPECT_EQ(line.runs[0].start, 0u);
  EXPECT_EQ(line.runs[0].end, 0u);
  EXPECT_EQ(line.runs[0].glyphs[0].cluster, 0u);
  EXPECT_EQ(line.x, 30);  // a paragraph with bullet text has no first-line indent
  EXPECT_EQ(line.caret_stops.front().x, 30);

  // A label of spaces is not drawn, and still takes the indent away.
  TextBodyLayout spaced = prepare(*store_, {paragraph({run("ab")})}, with(p).sources());
  spaced.paragraphs[0].bullet_text = "  ";
  const auto spaces = lay_out(*store_, spaced, {0, 0, 300, 100});
  ASSERT_EQ(spaces.lines[0].runs.size(), 1u);
  EXPECT_EQ(spaces.lines[0].x, 30);

  p.bullet = model::BulletNone{};
  const auto hanging = layout({paragraph({run("ab")})}, {0, 0, 300, 100}, with(p).sources());
  EXPECT_EQ(hanging.lines[0].x, 10);
}

TEST_F(ParagraphLines, StartsTheTextAfterABulletWiderThanItsRoomAtTheNextDefaultTabStop) {
  struct Case {
    const char* name;
    std::int64_t margin_left, indent;
    std::optional<std::int64_t> tab_size;
    std::string text;
    float bullet_x, text_x;
  };
  // The box starts at x 5; tab stops count from there. The bullet is about
  // 11 px wide.
  const std::vector<Case> cases = {
      {"no margin: the first default stop", 0, 0, {}, "ab", 5, 101},
      {"no margin, stops every 24 px", 0, 0, 228'600, "ab", 5, 29},
      {"a hanging indent narrower than the bullet", 95'250, -95'250, 228'600, "ab", 5, 29},
      {"a hanging indent wide enough: unchanged", 285'750, -190'500, {}, "ab", 15, 35},
      {"a bullet past a stop moves to the next one", 190'500, 0, 190'500, "ab", 25, 45},
  };
  for (const Case& c : cases) {
    model::ParagraphProperties p;
    p.marginLeft = c.margin_left;
    p.indent = c.indent;
    p.defaultTabSize = c.tab_size;
    p.bullet = model::BulletCharacter{"\u2022"};
    const auto result = layout({paragraph({run(c.text)})}, {5, 0, 300, 100}, with(p).sources());
    const TextLine& line = result.lines[0];
    ASSERT_EQ(line.runs.size(), 2u) << c.name;
    EXPECT_EQ(line.runs[0].x, c.bullet_x) << c.name;
    EXPECT_GT(line.runs[0].width, 8) << c.name;
    EXPECT_EQ(line.runs[1].x, c.text_x) << c.name;
    EXPECT_EQ(line.x, c.text_x) << c.name;
    EXPECT_EQ(line.caret_stops.front().x, c.text_x) << c.name;
  }

  // Only the first line moves; it wraps in the room left to it.
  model::ParagraphProperties p;
  p.bullet = model::BulletCharacter{"\u2022"};
  const auto wrapped = layout({paragraph({run("abc abc abc abc")})}, {5, 0, 150, 100}, with(p).sources());
  ASSERT_GE(wrapped.lines.size(), 2u);
  EXPECT_EQ(wrapped.lines[0].x, 101);
  EXPECT_LE(wrapped.lines[0].width, 54);
  EXPECT_EQ(wrapped.lines[1].x, 5);
  // A centred first line keeps its place.
  model::ParagraphProperties centred = p;
  centred.alignment = "ctr";
  const auto centre = layout({paragraph({run("ab")})}, {5, 0, 300, 100}, with(centred).sources());
  EXPECT_FLOAT_EQ(centre.lines[0].x, 5 + (300 - centre.lines[0].width) / 2);
  // A paragraph that starts with a line feed draws no bullet and keeps its
  // first line in place.
  const auto broken = layout({paragraph({run("\nab")})}, {5, 0, 300, 100}, with(p).sources());
  EXPECT_EQ(broken.lines[0].x, 5);
  EXPECT_EQ(broken.lines[1].x, 5);
}

TEST_F(ParagraphLines, JoinsClustersOfOneStyleAndDirectionIntoRuns) {
  InputRun bold = run("cd");
  bold.input.bold = true;
  const auto result =
      layout({paragraph({run("ab"), run("\u05D0\u05D1 "), run("ef"), bold, run("gh", 12)})}, {0, 0, 500, 100});
  std::vector<std::string> texts;
  for (const auto& r : result.lines[0].runs) texts.push_back(r.text);
  // The space is neutral and joins the Hebrew before it; bold and size split.
  EXPECT_EQ(texts, (std::vector<std::string>{"ab", "\u05D0\u05D1 ", "ef", "cd", "gh"}));
  const auto& runs = result.lines[0].runs;
  for (std::size_t i = 1; i < runs.size(); ++i) EXPECT_FLOAT_EQ(runs[i].x, runs[i - 1].x + runs[i - 1].width);
  EXPECT_FLOAT_EQ(runs[4].font_size_px, 16);
  EXPECT_TRUE(runs[3].bold);
}

TEST_F(ParagraphLines, PlacesEveryGlyphOfAClusterOnTheLinePen) {
  // q with a combining acute accent is one cluster of two glyphs between
  // clusters of one glyph each.
  const auto result = layout({paragraph({run("aq\u0301b")})}, {20, 0, 500, 100});
  ASSERT_EQ(result.lines.size(), 1u);
  ASSERT_EQ(result.lines[0].runs.size(), 1u);
  const auto& glyphs = result.lines[0].runs[0].glyphs;
  ASSERT_EQ(glyphs.size(), 4u);
  EXPECT_EQ(glyphs[0].x, 20);
  const std::uint32_t clusters[] = {0, 1, 1, 3};
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    EXPECT_EQ(glyphs[i].cluster, clusters[i]) << i;
    if (i > 0) {
      EXPECT_FLOAT_EQ(glyphs[i].x, glyphs[i - 1].x + glyphs[i - 1].advance) << i;
    }
  }
}

TEST_F(ParagraphLines, MirrorsRightToLeftLinesAroundLeftToRightIslands) {
  model::ParagraphProperties rtl;
  rtl.rtl = true;
  const auto ltr_result = layout({paragraph({run("abc")})}, {0, 0, 300, 100});
  const auto latin = layout({paragraph({run("abc")})}, {0, 0, 300, 100}, with(rtl).sources());
  // A line of Latin letters is one island: order and place are kept.
  EXPECT_EQ(latin.lines[0].runs, ltr_result.lines[0].runs);
  EXPECT_EQ(latin.lines[0].caret_stops, ltr_result.lines[0].caret_stops);

  const auto hebrew = layout({paragraph({run("\u05D0\u05D1\u05D2 abc")})}, {0, 0, 300, 100}, with(rtl).sources());
  const TextLine& line = hebrew.lines[0];
  ASSERT_EQ(line.runs.size(), 2u);
  const text::GlyphRun& mirrored = line.runs[0];
  const text::GlyphRun& island = line.runs[1];
  // The first Hebrew character ends up at the right, the Latin island on
  // the left of the line, in reading order.
  ASSERT_EQ(mirrored.glyphs.size(), 4u);
  EXPECT_EQ(mirrored.glyphs[0].cluster, 0u);
  EXPECT_FLOAT_EQ(mirrored.glyphs[0].x + mirrored.glyphs[0].advance, line.x + line.width);
  for (std::size_t i = 1; i < mirrored.glyphs.size(); ++i) EXPECT_LT(mirrored.glyphs[i].x, mirrored.glyphs[i - 1].x);
  EXPECT_FLOAT_EQ(island.x, line.x);
  EXPECT_LT(island.glyphs[0].x, island.glyphs[1].x);
  EXPECT_FLOAT_EQ(mirrored.x, line.x + island.width);
  // Stops in the island move with it; the others are mirrored.
  EXPECT_EQ(line.caret_stops.front().x, line.x + line.width);
  EXPECT_EQ(line.caret_stops.back().position, 7u);
  EXPECT_FLOAT_EQ(line.caret_stops.back().x, island.x + island.width);
}

TEST_F(ParagraphLines, ServesRepeatedLayoutsFromTheCache) {
  const TextBodyLayout body = prepare(*store_, {paragraph({run("Cached text that wraps over lines")})});
  const auto first = lay_out(*store_, body, {0, 0, 120, 100});
  EXPECT_EQ(store_->paragraph_cache().entry_count(), 1u);
  EXPECT_EQ(lay_out(*store_, body, {0, 0, 120, 100}), first);
  EXPECT_EQ(lay_out(*store_, body, {0, 0, 120, 999}), first);  // the height is no input of the lines
  EXPECT_EQ(store_->paragraph_cache().entry_count(), 1u);
  lay_out(*store_, body, {0, 0, 121, 100});
  LineLayoutOptions scaled;
  scaled.font_scale = 0.5f;
  lay_out(*store_, body, {0, 0, 120, 100}, scaled);
  EXPECT_EQ(store_->paragraph_cache().entry_count(), 3u);

  ASSERT_TRUE(store_->register_font("Extra", test_font(TestFont::DejaVuSansMono), false, false));
  EXPECT_EQ(store_->paragraph_cache().entry_count(), 0u);
  EXPECT_EQ(lay_out(*store_, body, {0, 0, 120, 100}), first);
  EXPECT_EQ(store_->paragraph_cache().entry_count(), 1u);
}

TEST_F(ParagraphLines, MissesTheCacheWhenAnyOneInputDiffers) {
  // Later runs repeat the styles of earlier ones. Every changed copy is laid
  // out in the same store, so each must differ from the original and from
  // every other copy; laid out again, each copy is answered by its entry.
  const TextBodyLayout base =
      prepare(*store_, {paragraph({run("Alpha "), run("beta", 14, "Liberation Sans"), run(" gamma")}),
                        paragraph({run("delta "), run("epsilon", 14, "Liberation Sans")})});
  struct Case {
    const char* name;
    std::function<void(TextBodyLayout&)> change;
  };
  const auto first = [](TextBodyLayout& b) -> LayoutParagraph& { return b.paragraphs[0]; };
  const auto last_run = [](TextBodyLayout& b) -> LayoutRun& { return b.paragraphs[1].runs.back(); };
  const auto last_style = [](TextBodyLayout& b) -> text::ResolvedRunStyle& {
    return own_style(b.paragraphs[1], b.paragraphs[1].runs.size() - 1);
  };
  const std::vector<Case> cases = {
      {"one text byte", [&](auto& b) { last_run(b).text[3] = 'x'; }},
      {"the last run's colour", [&](auto& b) { last_style(b).color = "#000001"; }},
      {"the last run's family text", [&](auto& b) { last_style(b).family = "Liberation Sanz"; }},
      {"the last run's face family", [&](auto& b) { last_style(b).face.family = "Liberation Sanz"; }},
      {"the last run's bold", [&](auto& b) { last_style(b).bold = true; }},
      {"the last run's caps", [&](auto& b) { last_style(b).caps = 2; }},
      {"the last run's line size", [&](auto& b) { last_style(b).line_size += 1; }},
      {"the sign of a zero offset", [&](auto& b) { last_style(b).baseline_offset = -0.0f; }},
      {"the first run's style, which the third repeats", [&](auto& b) { own_style(first(b), 0).underline = true; }},
      {"the second run's style made the first's", [&](auto& b) { first(b).runs[1].style = first(b).runs[0].style; }},
      {"the third run's style made the second's", [&](auto& b) { first(b).runs[2].style = first(b).runs[1].style; }},
      {"a byte moved to the next run",
       [&](auto& b) {
         first(b).runs[0].text = "Alpha";
         first(b).runs[1].text = " beta";
         first(b).runs[1].start -= 1;
       }},
      {"a run's start", [&](auto& b) { first(b).runs[2].start += 1; }},
      {"a tab stop", [&](auto& b) { first(b).tab_stops.push_back(50); }},
      {"line spacing in percent", [&](auto& b) { first(b).line_spacing = model::LineSpacingPercent{1}; }},
      {"line spacing in points", [&](auto& b) { first(b).line_spacing = model::LineSpacingPoints{1}; }},
      {"space after", [&](auto& b) { first(b).space_after = model::LineSpacingPoints{1}; }},
      {"the level", [&](auto& b) { first(b).level = 1; }},
      {"right to left", [&](auto& b) { first(b).rtl = true; }},
      {"the space setting", [&](auto& b) { b.space_first_last = true; }},
      {"a bullet",
       [&](auto& b) {
         first(b).bullet_text = "-";
         first(b).bullet_style = first(b).style_of(first(b).runs[0]);
       }},
      {"the paragraphs' order", [&](auto& b) { std::swap(b.paragraphs[0], b.paragraphs[1]); }},
  };
  const TextBox box{0, 0, 300, 200};
  auto original = layout_paragraph_lines(*store_, base, box, {});
  ASSERT_TRUE(original);
  std::vector<std::shared_ptr<const text::ParagraphLayoutResult>> results;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    TextBodyLayout changed = base;
    cases[i].change(changed);
    auto result = layout_paragraph_lines(*store_, changed, box, {});
    ASSERT_TRUE(result) << cases[i].name;
    EXPECT_EQ(store_->paragraph_cache().entry_count(), i + 2) << cases[i].name;
    results.push_back(*result);
  }
  EXPECT_EQ(*layout_paragraph_lines(*store_, TextBodyLayout(base), box, {}), *original);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    TextBodyLayout changed = base;
    cases[i].change(changed);
    EXPECT_EQ(*layout_paragraph_lines(*store_, changed, box, {}), results[i]) << cases[i].name;
  }
  EXPECT_EQ(store_->paragraph_cache().entry_count(), cases.size() + 1);
}

TEST_F(ParagraphLines, LaysOutRunsAlikeWhetherTheyShareAStyleOrHoldEqualCopies) {
  // The prepared runs share styles; the copy gives every run one of its
  // own, equal to the shared one: the same input, answered by one entry and
  // laid out alike when not cached.
  const TextBodyLayout shared =
      prepare(*store_, {paragraph({run("Alpha "), run("beta", 14, "Liberation Sans"), run(" gamma"), run("delta")}),
                        paragraph({run("x "), run("y")})});
  ASSERT_LT(shared.paragraphs[0].styles.size(), shared.paragraphs[0].runs.size());
  TextBodyLayout copied = shared;
  for (LayoutParagraph& p : copied.paragraphs) {
    for (std::size_t r = 0; r < p.runs.size(); ++r) own_style(p, r);
  }
  const TextBox box{0, 0, 120, 200};
  auto first = layout_paragraph_lines(*store_, shared, box, {});
  auto second = layout_paragraph_lines(*store_, copied, box, {});
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
  EXPECT_EQ(store_->paragraph_cache().entry_count(), 1u);
  store_->paragraph_cache().clear();
  auto fresh = layout_paragraph_lines(*store_, copied, box, {});
  ASSERT_TRUE(fresh);
  EXPECT_EQ(**fresh, **first);
}

TEST_F(ParagraphLines, TellsApartRunsByWhichEarlierStylesTheyRepeat) {
  // Sizes of one-letter runs: a style returns right after itself, after
  // another, after more styles than the key looks back over, or not at all;
  // styles go round in one order and then in another.
  std::vector<std::vector<double>> cases = {{10, 11},
                                            {11, 10},
                                            {10, 10},
                                            {10, 11, 10},
                                            {10, 11, 11},
                                            {10, 10, 11},
                                            {10, 11, 12, 10, 11, 12},
                                            {10, 11, 12, 10, 12, 11},
                                            {10, 10, 10, 11, 11, 10},
                                            {10, 11, 11, 11, 10, 10}};
  for (std::vector<double> last : {std::vector<double>{10}, {11}, {21}, {10, 11, 10, 11}}) {
    std::vector<double> many;
    for (double size = 10; size < 21; ++size) many.push_back(size);
    many.insert(many.end(), last.begin(), last.end());
    cases.push_back(std::move(many));
  }
  const auto body_of = [&](const std::vector<double>& sizes) {
    std::vector<InputRun> runs;
    for (double size : sizes) runs.push_back(run("a", size));
    return prepare(*store_, {paragraph(std::move(runs))});
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    lay_out(*store_, body_of(cases[i]), {0, 0, 300, 200});
    EXPECT_EQ(store_->paragraph_cache().entry_count(), i + 1) << i;
  }
  for (const auto& sizes : cases) lay_out(*store_, body_of(sizes), {0, 0, 300, 200});
  EXPECT_EQ(store_->paragraph_cache().entry_count(), cases.size());
}

TEST_F(ParagraphLines, NeverStoresAResultOverTheCacheBudget) {
  std::string words;
  while (words.size() < 800'000) words += "abcdefg ";
  const TextBodyLayout body = prepare(*store_, {paragraph({run(words)})});
  const auto result = lay_out(*store_, body, {0, 0, 2000, 100});
  EXPECT_GT(text::ParagraphCache::entry_size("", result.lines), text::ParagraphCache::budget);
  EXPECT_EQ(store_->paragraph_cache().entry_count(), 0u);
}

TEST_F(ParagraphLines, FailsOnceTheSlidesLineBudgetIsPassed) {
  const TextBodyLayout body = prepare(*store_, {paragraph({run("a b c d e f")}), paragraph({})});
  LineLayoutOptions options;
  options.line_budget = 7;
  EXPECT_EQ(lay_out(*store_, body, {0, 0, 1, 100}, options).lines.size(), 7u);
  for (int pass = 0; pass < 2; ++pass) {  // laid out, then from the cache
    options.line_budget = 6;
    auto failed = layout_paragraph_lines(*store_, body, {0, 0, 1, 100}, options);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().display(), "render resource limit exceeded: more than 100000 text lines");
  }
  options.word_art_vertical = true;
  options.line_budget = 5;
  EXPECT_FALSE(layout_paragraph_lines(*store_, body, {0, 0, 1, 100}, options));
}

TEST_F(ParagraphLines, ReportsUnknownFacesAsFontErrorsAndCachesNothing) {
  TextBodyLayout body = prepare(*store_, {paragraph({})});
  own_style(body.paragraphs[0], 0).face.font_id = 77;
  auto failed = layout_paragraph_lines(*store_, body, {0, 0, 100, 100}, {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "font error: unknown FontId for this FontStore");
  EXPECT_EQ(store_->paragraph_cache().entry_count(), 0u);
}

TEST_F(ParagraphLines, LaysOutLongParagraphsWindowByWindowAsInOnePass) {
  // Windows of a few clusters put a window edge at every place of these
  // paragraphs: before, inside and after words, tabs, line feeds, ligatures,
  // marks and line ends. Each layout gets a fresh store, so that none is
  // answered by the cache.
  InputRun spaced = run("spaced letters", 14, "Liberation Sans");
  spaced.input.letter_spacing = 2;
  InputRun bold = run("bold office ");
  bold.input.bold = true;
  model::ParagraphProperties justified;
  justified.alignment = "just";
  justified.indent = 285'750;  // 30 px
  model::ParagraphProperties bulleted_rtl;
  bulleted_rtl.rtl = true;
  bulleted_rtl.marginLeft = 190'500;
  bulleted_rtl.bullet = model::BulletCharacter{"\u2022"};
  struct Case {
    const char* name;
    std::vector<ParagraphInput> paragraphs;
    BodyFixture fixture;
    float width;
    LineLayoutOptions options;
  };
  LineLayoutOptions unwrapped;
  unwrapped.wrap = false;
  LineLayoutOptions budget;
  budget.line_budget = 9;
  LineLayoutOptions scaled;
  scaled.font_scale = 0.6f;
  const std::string words = "lorem ipsum dolor sit amet, consectetur adipiscing elit 2019-2020 (quis) nostrud";
  const Case cases[] = {
      {"words wrap", {paragraph({run(words)})}, {}, 120, {}},
      {"a word longer than the line", {paragraph({run("abcdefghijklmnopqrstuvwxyz")})}, {}, 50, {}},
      {"tabs, line feeds and a closing line feed", {paragraph({run("a\tbc\td ef\n\ngh ij\n")})}, {}, 80, {}},
      {"a line feed alone", {paragraph({run("\n")}), paragraph({run("ab")})}, {}, 80, {}},
      {"justified with a first-line indent", {paragraph({run(words), run(words)})}, with(justified), 150, {}},
      {"styles, spacing, ligatures and marks",
       {paragraph({run("affluent q\u0301 "), bold, spaced, run("\u65E5\u672C\u8A9E\u3002", 12, "IPAGothic")})},
       {},
       90,
       {}},
      {"right to left with a bullet",
       {paragraph({run("\u05E9\u05DC\u05D5\u05DD abc \u05E2\u05D5\u05DC\u05DD 2024 ", 18, "Noto Sans Hebrew"),
                   run("def ghi")})},
       with(bulleted_rtl),
       110,
       {}},
      {"no wrapping", {paragraph({run(words + "\n" + words)})}, {}, 50, unwrapped},
      {"autofit scale", {paragraph({run(words)})}, {}, 100, scaled},
      {"the line budget", {paragraph({run(words)}), paragraph({run(words)})}, {}, 60, budget},
  };
  const auto lay_out_in = [](const Case& c, std::size_t window) {
    const auto store = layout_store();
    LineLayoutOptions options = c.options;
    options.cluster_window = window;
    return layout_paragraph_lines(*store, prepare(*store, c.paragraphs, c.fixture.sources()), {5, 7, c.width, 100},
                                  options);
  };
  for (const Case& c : cases) {
    const auto whole = lay_out_in(c, SIZE_MAX);
    for (std::size_t window : {1, 2, 3, 5, 8, 13, 21, 40}) {
      const auto windowed = lay_out_in(c, window);
      ASSERT_EQ(windowed.has_value(), whole.has_value()) << c.name << ", window " << window;
      if (whole) {
        EXPECT_EQ(**windowed, **whole) << c.name << ", window " << window;
      } else {
        EXPECT_EQ(windowed.error().display(), whole.error().display()) << c.name << ", window " << window;
      }
    }
  }
  EXPECT_FALSE(lay_out_in(cases[9], SIZE_MAX));  // the budget is passed
}

TEST_F(ParagraphLines, ShapesRunsLongerThanACacheEntryWindowByWindowAsWhole) {
  // Runs past the shaping cache's entry size are shaped in windows of text
  // (64 bytes and more here) that end where the shaper allows a break: across
  // kerning pairs, ligatures, marks, letter spacing and scripts, the lines are
  // those of shaping every run whole.
  const auto repeated = [](std::string phrase, std::string prefix = "") {
    while (prefix.size() <= text::ShapingCache::max_text_bytes) prefix += phrase;
    return prefix;
  };
  InputRun spaced = run(repeated("AVATAR To Wa Yo office 1-2 "), 14, "Liberation Sans");
  spaced.input.letter_spacing = -1.5;
  struct Case {
    const char* name;
    std::vector<InputRun> runs;
  };
  const Case cases[] = {
      {"kerning, ligatures and marks",
       {run(repeated("AVATAR To Wa Yo office affluent q\u0301 2019-2020 (quis) ") + "\tend\n")}},
      {"letter spacing", {spaced}},
      {"Japanese",
       {run(repeated("\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3002\u30C6\u30B9\u30C8\u30FC"), 18, "IPAGothic")}},
      {"a first window without a script's letter", {run(repeated("word ", std::string(100, '7')))}},
      {"right to left", {run(repeated("\u05E9\u05DC\u05D5\u05DD abc 2024 "), 18, "Noto Sans Hebrew")}},
  };
  for (const Case& c : cases) {
    const auto lay_out_in = [&](std::size_t window) {
      const auto store = layout_store();
      LineLayoutOptions options;
      options.cluster_window = window;
      return lay_out(*store, prepare(*store, {paragraph(c.runs)}), {0, 0, 300, 100}, options);
    };
    const auto whole = lay_out_in(SIZE_MAX);
    for (std::size_t window : {1, 13, 100}) EXPECT_EQ(lay_out_in(window), whole) << c.name << ", window " << window;
  }
}

// One run of 4 MiB: words of six letters and a space.
std::vector<ParagraphInput> four_mebibytes() {
  std::string text;
  text.reserve(4'194'304);
  while (text.size() + 7 <= 4'194'304) text += "lorem ";
  text.resize(4'194'304, 'x');
  return {paragraph({run(std::move(text), 12)})};
}

TEST_F(ParagraphLines, LaysOutFourMebibytesInAWideBox) {
  // Its time is reported by the text layout benchmark ("latin_4mib_wide").
  const TextBodyLayout body = prepare(*store_, four_mebibytes());
  const auto result = lay_out(*store_, body, {0, 0, 100'000, 100});
  EXPECT_GT(result.lines.size(), 100u);
  EXPECT_LT(result.lines.size(), kMaxTextLines);
}

TEST_F(ParagraphLines, FailsFourMebibytesInAOnePixelBoxWithBoundedMemory) {
  const TextBodyLayout body = prepare(*store_, four_mebibytes());
  auto failed = layout_paragraph_lines(*store_, body, {0, 0, 1, 100}, {});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "render resource limit exceeded: more than 100000 text lines");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::cout << "peak resident memory: " << usage.ru_maxrss / 1024 << " MiB\n";
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LT(usage.ru_maxrss, 600 * 1024);  // kilobytes
#endif
}

TEST_F(ParagraphLines, LaysOutAlikeInRoomKeptFromBodyToBodyAsInFreshRoom) {
  // One room serves every body in turn, the large ones between the others:
  // nothing one layout leaves in it changes the next. Each fresh layout gets
  // its own store, so that none is answered by the cache.
  model::ParagraphProperties bulleted_rtl;
  bulleted_rtl.rtl = true;
  bulleted_rtl.bullet = model::BulletCharacter{"\u2022"};
  model::ParagraphProperties justified;
  justified.alignment = "just";
  std::string large;
  while (large.size() < 200'000) large += "wrapping words\t";
  const std::string words = "lorem ipsum dolor sit amet, consectetur adipiscing elit";
  struct Case {
    std::vector<ParagraphInput> paragraphs;
    BodyFixture fixture;
    std::size_t window;
  };
  const Case cases[] = {
      {{paragraph({run("\u05E9\u05DC\u05D5\u05DD abc \u05E2\u05D5\u05DC\u05DD", 18, "Noto Sans Hebrew")})},
       with(bulleted_rtl),
       SIZE_MAX},
      {{paragraph({run(large)})}, {}, SIZE_MAX},
      {{paragraph({run(words), run(words)}), paragraph({run("a\tb\nc")})}, with(justified, 2), SIZE_MAX},
      {{paragraph({run(large)})}, {}, 64},
      {{paragraph({run("\u05D0\u05D1 abc \u05D2")})}, with(bulleted_rtl), SIZE_MAX},
  };
  const auto store = layout_store();
  LayoutScratch kept;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    LineLayoutOptions options;
    options.cluster_window = c.window;
    const TextBox box{5, 7, 150, 100};
    const auto in_kept =
        layout_paragraph_lines(*store, prepare(*store, c.paragraphs, c.fixture.sources()), box, options, kept);
    const auto fresh_store = layout_store();
    const auto in_fresh =
        layout_paragraph_lines(*fresh_store, prepare(*fresh_store, c.paragraphs, c.fixture.sources()), box, options);
    ASSERT_TRUE(in_kept && in_fresh) << "body " << i;
    EXPECT_EQ(**in_kept, **in_fresh) << "body " << i;
  }
}

TEST_F(ParagraphLines, GivesBackTheRoomALargeParagraphTookAndKeepsASmallOnes) {
  std::string large;
  while (large.size() < 300'000) large += "ab cd\t";
  LineLayoutOptions whole;
  whole.cluster_window = SIZE_MAX;  // every cluster of the paragraph at once
  LayoutScratch scratch;
  ASSERT_TRUE(
      layout_paragraph_lines(*store_, prepare(*store_, {paragraph({run(large)})}), {0, 0, 300, 100}, whole, scratch));
  EXPECT_LE(scratch.clusters.clusters.capacity(), 65'536u);
  EXPECT_LE(scratch.clusters.glyphs.capacity(), 65'536u);
  EXPECT_LE(scratch.breaking.breaks.capacity(), 65'536u);
  EXPECT_LE(scratch.breaking.joined.capacity(), 65'536u);
  EXPECT_LE(scratch.breaking.pieces.capacity(), 4'096u);
  EXPECT_LE(scratch.key.buffer.capacity(), 65'536u);
  // Right-to-left text comes from the shaper in reverse order: its glyphs are
  // turned round in the shaper's room.
  std::string hebrew;
  while (hebrew.size() < 160'000) hebrew += "\u05E9\u05DC\u05D5\u05DD ";
  ASSERT_TRUE(layout_paragraph_lines(*store_, prepare(*store_, {paragraph({run(hebrew, 18, "Noto Sans Hebrew")})}),
                                     {0, 0, 300, 100}, whole, scratch));
  EXPECT_LE(scratch.breaking.shaping.reordered.capacity(), 65'536u);

  ASSERT_TRUE(layout_paragraph_lines(*store_, prepare(*store_, {paragraph({run("small\tbody")})}), {0, 0, 300, 100}, {},
                                     scratch));
  EXPECT_GT(scratch.clusters.clusters.capacity(), 0u);
  EXPECT_GT(scratch.breaking.pieces.capacity(), 0u);
  EXPECT_GT(scratch.key.buffer.capacity(), 0u);
  ASSERT_TRUE(layout_paragraph_lines(*store_,
                                     prepare(*store_, {paragraph({run("\u05D0\u05D1", 18, "Noto Sans Hebrew")})}),
                                     {0, 0, 300, 100}, {}, scratch));
  EXPECT_GT(scratch.breaking.shaping.reordered.capacity(), 0u);
}

}  // namespace
}  // namespace velmora::render
