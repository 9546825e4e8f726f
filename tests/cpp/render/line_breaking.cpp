#include "render/line_breaking.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "layout_fixture.hpp"
#include "render/glyph_runs.hpp"

namespace velmora::render {
namespace {

using namespace testing;
using text::ShapedCluster;

struct Piece {
  const char* text;
  float width;
  bool break_after = false;
  bool mandatory = false;
  float spacing = 0;
};

std::vector<ShapedCluster> clusters_of(const std::vector<Piece>& pieces) {
  std::vector<ShapedCluster> out;
  for (const Piece& p : pieces) {
    ShapedCluster c;
    c.text = p.text;
    c.width = p.width;
    c.spacing = p.spacing;
    c.break_after = p.break_after || p.mandatory;
    c.mandatory = p.mandatory;
    c.tab = c.text == "\t";
    c.glyph_count = c.tab || c.text == "\n" ? 0 : 1;
    out.push_back(c);
  }
  return out;
}

TEST(FitLines, EndsLinesGreedilyAtOpportunitiesMandatoryBreaksAndOverflow) {
  struct Case {
    const char* name;
    std::vector<Piece> pieces;
    float limit;
    float first_line_offset;
    std::vector<LineRange> expected;
  };
  const Case cases[] = {
      {"a long word breaks before the first cluster that does not fit",
       {{"a", 10}, {"a", 10}, {"a", 10}, {"a", 10}, {"a", 10}},
       25,
       0,
       {{0, 2}, {2, 4}, {4, 5}}},
      {"a cluster wider than the line gets a line of its own", {{"w", 30}, {"w", 30}}, 25, 0, {{0, 1}, {1, 2}}},
      {"back to the last opportunity",
       {{"a", 10}, {"b", 10}, {" ", 5, true}, {"c", 10}, {"d", 10}},
       30,
       0,
       {{0, 3}, {3, 5}}},
      {"trailing spaces hang past the width",
       {{"a", 20}, {" ", 5, true}, {" ", 5, true}, {" ", 5, true}, {"b", 20}},
       22,
       0,
       {{0, 4}, {4, 5}}},
      {"mandatory breaks end lines without wrapping",
       {{"a", 10}, {" ", 5, true}, {"b", 10}, {"\n", 0, true, true}, {"c", 10}},
       1'000'000,
       0,
       {{0, 4}, {4, 5}}},
      {"a closing line feed gets its own line", {{"a", 10}, {"\n", 0, true, true}}, 100, 0, {{0, 1}, {1, 2}}},
      {"a lone line feed", {{"\n", 0, true, true}}, 100, 0, {{0, 1}}},
      {"the spacing of the last cluster does not count",
       {{"a", 12, false, false, 4}, {"b", 12, false, false, 4}},
       20,
       0,
       {{0, 2}}},
      {"the first line is shortened by its offset",
       {{"a", 10}, {" ", 5, true}, {"b", 10}, {" ", 5, true}, {"c", 10}},
       30,
       15,
       {{0, 2}, {2, 5}}},
      {"the last opportunity of the line wins over the overflow",
       {{"a", 10, true}, {"b", 10}, {"c", 10}, {"d", 10}},
       25,
       0,
       {{0, 1}, {1, 3}, {3, 4}}},
  };
  for (const Case& c : cases) {
    std::vector<ShapedCluster> clusters = clusters_of(c.pieces);
    LineFit fit;
    fit.line_limit = c.limit;
    fit.first_line_offset = c.first_line_offset;
    EXPECT_EQ(fit_lines(clusters, fit), c.expected) << c.name;
  }
}

TEST(FitLines, SetsTabWidthsToTheNextStop) {
  const float stops[] = {48, 96};
  struct Case {
    const char* name;
    float before;  // the width of the text before the tab
    float left_margin;
    float limit;
    std::span<const float> stops;
    float expected;
  };
  const Case cases[] = {
      {"to the first stop", 14, 0, 1000, stops, 34},
      {"right after a stop goes to the next", 48.005f, 0, 1000, stops, 96 - 48.005f},
      {"past the stops, to the next multiple of the default size", 100, 0, 1000, stops, 92},
      {"the margin counts in the position", 14, 10, 1000, stops, 24},
      {"never past the line's right edge", 40, 0, 45, stops, 5},
      {"at the right edge", 45, 0, 45, stops, 0},
      {"no stops", 10, 0, 1000, {}, 86},
  };
  for (const Case& c : cases) {
    std::vector<ShapedCluster> clusters = clusters_of({{"x", c.before}, {"\t", 0, true}, {"y", 1}});
    LineFit fit;
    fit.line_limit = c.limit;
    fit.left_margin = c.left_margin;
    fit.tab_stops = c.stops;
    fit.default_tab_size = 96;
    fit_lines(clusters, fit);
    EXPECT_FLOAT_EQ(clusters[1].width, c.expected) << c.name;
  }
}

TEST(FitLines, StopsOnceMoreLinesThanAllowedAreMade) {
  std::vector<ShapedCluster> clusters = clusters_of(std::vector<Piece>(100, {"w", 30}));
  LineFit fit;
  fit.line_limit = 1;
  fit.max_lines = 10;
  EXPECT_EQ(fit_lines(clusters, fit).size(), 11u);
  EXPECT_EQ(word_art_lines(clusters, 10).size(), 11u);
}

TEST(WordArtLines, PutsEveryGlyphClusterOnALineOfItsOwn) {
  const auto store = layout_store();
  const TextBodyLayout body = prepare(*store, {paragraph({run("ab c\td\n")})});
  auto shaped = break_lines(*store, body.paragraphs[0].styles, body.paragraphs[0].runs, 1);
  ASSERT_TRUE(shaped);
  EXPECT_EQ(word_art_lines(shaped->clusters, SIZE_MAX),
            (std::vector<LineRange>{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {5, 6}}));
}

TEST(BreakLines, CutsRunsAtTabsAndLineFeedsWithStoryOffsets) {
  const auto store = layout_store();
  const TextBodyLayout body = prepare(*store, {paragraph({run("a\tb"), run("\U0001D400 c\nd")})});
  auto shaped = break_lines(*store, body.paragraphs[0].styles, body.paragraphs[0].runs, 1);
  ASSERT_TRUE(shaped);
  struct Expected {
    std::string text;
    std::uint32_t start, end;
    bool break_after, mandatory, tab;
    std::uint32_t run;
  };
  const Expected expected[] = {
      {"a", 0, 1, false, false, false, 0}, {"\t", 1, 2, true, false, true, 0},
      {"b", 2, 3, false, false, false, 0}, {"\U0001D400", 3, 5, false, false, false, 1},
      {" ", 5, 6, true, false, false, 1},  {"c", 6, 7, false, false, false, 1},
      {"\n", 7, 8, true, true, false, 1},  {"d", 8, 9, true, true, false, 1},
  };
  ASSERT_EQ(shaped->clusters.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const ShapedCluster& c = shaped->clusters[i];
    EXPECT_EQ(c.text, expected[i].text) << i;
    EXPECT_EQ(c.start, expected[i].start) << i;
    EXPECT_EQ(c.end, expected[i].end) << i;
    EXPECT_EQ(c.break_after, expected[i].break_after) << i;
    EXPECT_EQ(c.mandatory, expected[i].mandatory) << i;
    EXPECT_EQ(c.tab, expected[i].tab) << i;
    EXPECT_EQ(c.run_index, expected[i].run) << i;
    EXPECT_EQ(c.style, &body.paragraphs[0].style_of(body.paragraphs[0].runs[c.run_index])) << i;
    EXPECT_EQ(shaped->glyphs_of(c).empty(), c.text == "\t" || c.text == "\n") << i;
  }
}

TEST(BreakLines, UniformStretchesGiveTheGlyphRunsOfAWalkOverEveryCluster) {
  // Glyph runs of every stretch of clusters, with the stretches the cut
  // recorded and without any: the same runs, so a stretch taken at once
  // joins exactly what the walk would join. The paragraphs mix directions
  // within and across runs, start runs with neutral spaces, put tabs and
  // line feeds between clusters, and clamp negative letter spacing.
  const auto store = layout_store();
  InputRun tight = run("a\u200Bb c", 18);
  tight.input.letter_spacing = -1.5;
  InputRun crushed = run("crushed", 18);
  crushed.input.letter_spacing = -20;
  const struct {
    const char* name;
    std::vector<InputRun> runs;
    bool uniform;  // whether some stretch is recorded
  } cases[] = {
      {"latin runs", {run("lorem ipsum "), run("dolor"), run(" sit", 14, "Liberation Sans")}, true},
      {"directions across runs",
       {run("\u05E9\u05DC\u05D5\u05DD "), run(" abc "), run("\u05E2\u05D5\u05DC\u05DD")},
       true},
      {"directions within a run", {run("abc \u05E9\u05DC\u05D5\u05DD def 12")}, false},
      {"controls", {run("ab\tcd\nef gh")}, true},
      {"clamped spacing", {tight, crushed}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TextBodyLayout body = prepare(*store, {paragraph(c.runs)});
    auto shaped = break_lines(*store, body.paragraphs[0].styles, body.paragraphs[0].runs, 1);
    ASSERT_TRUE(shaped);
    EXPECT_EQ(!shaped->stretches.empty(), c.uniform);
    text::ShapedClusters walked = *shaped;
    walked.stretches.clear();
    const std::size_t n = shaped->clusters.size();
    for (std::size_t first = 0; first < n; ++first) {
      for (std::size_t end = first + 1; end <= n; ++end) {
        const auto runs_of = [&](const text::ShapedClusters& s) {
          return build_glyph_runs(s, std::span(s.clusters).subspan(first, end - first), {}, 5, 20, 1);
        };
        EXPECT_EQ(runs_of(*shaped), runs_of(walked)) << first << ".." << end;
      }
    }
  }
}

TEST(BreakLines, ReportsShapingFailuresAsFontErrors) {
  const auto store = layout_store();
  TextBodyLayout body = prepare(*store, {paragraph({run("a")})});
  own_style(body.paragraphs[0], 0).face.font_id = 99;
  auto shaped = break_lines(*store, body.paragraphs[0].styles, body.paragraphs[0].runs, 1);
  ASSERT_FALSE(shaped);
  EXPECT_EQ(shaped.error().display(), "font error: unknown FontId for this FontStore");
}

}  // namespace
}  // namespace velmora::render
