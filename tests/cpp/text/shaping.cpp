#include "text/shaping.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "test_fonts.hpp"
#include "text/unicode_properties.hpp"

namespace velmora::text {
namespace {

using testing::test_font;
using testing::TestFont;

using testing::must_register;

ShapingKey key_of(std::string text, FontId id = 0, float size = 16) {
  return ShapingKey{std::move(text), {}, id, std::bit_cast<std::uint32_t>(size)};
}

std::vector<ShapedGlyph> fake_glyphs(std::size_t count) {
  return std::vector<ShapedGlyph>(count, ShapedGlyph{7, 0, 1, 0, 0});
}

TEST(ShapeTextRun, ScalesTheShapersPositionsToPixels) {
  FontStore store;
  const FontId id = must_register(store, "DejaVu Sans", test_font(TestFont::DejaVuSans));
  // At 2048 pixels, the face's units per em, pixels are font units.
  auto a = shape_text_run(store, id, "A", {}, 2048);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->size(), 1u);
  EXPECT_EQ((*a)[0].glyph_id, *store.glyph_metrics(id, 'A')->glyph_id);
  EXPECT_EQ((*a)[0].x_advance, 1401);
  EXPECT_EQ((*shape_text_run(store, id, "A", {}, 1024))[0].x_advance, 700.5f);
  // The face's kerning pulls the period under the A.
  auto kerned = shape_text_run(store, id, "A.", {}, 2048);
  ASSERT_EQ(kerned->size(), 2u);
  EXPECT_LT((*kerned)[0].x_advance, 1401);
  EXPECT_EQ((*kerned)[1].cluster, 1u);
}

TEST(ShapeTextRun, TakesDirectionAndScriptFromTheText) {
  FontStore store;
  const FontId id = must_register(store, "Noto Sans Arabic", test_font(TestFont::NotoSansArabic));
  // "salam": right to left, so the glyphs come in visual order, last
  // character first, each joined form picked by the Arabic shaper.
  const std::string text = "\u0633\u0644\u0627\u0645";
  auto glyphs = shape_text_run(store, id, text, {}, 16);
  ASSERT_TRUE(glyphs);
  ASSERT_FALSE(glyphs->empty());
  EXPECT_EQ(glyphs->front().cluster, 6u);
  EXPECT_EQ(glyphs->back().cluster, 0u);
  EXPECT_NE(glyphs->back().glyph_id, *store.glyph_metrics(id, 0x0633)->glyph_id);  // initial form
}

TEST(ShapeTextRun, PassesFeaturesForTheWholeRun) {
  FontStore store;
  const FontId id = must_register(store, "Carlito", test_font(TestFont::Carlito));
  const OpenTypeFeature no_ligatures[] = {{{'l', 'i', 'g', 'a'}, 0}};
  EXPECT_EQ(shape_text_run(store, id, "fi", {}, 16)->size(), 1u);
  EXPECT_EQ(shape_text_run(store, id, "fi", no_ligatures, 16)->size(), 2u);
}

TEST(ShapeTextRun, RefusesUnknownFacesAndFacesTheShaperRejected) {
  FontStore store;
  const FontId id = must_register(store, "Wrapped", testing::wrap_as_woff(test_font(TestFont::DejaVuSans)));
  auto rejected = shape_text_run(store, id, "A", {}, 16);
  ASSERT_FALSE(rejected);
  EXPECT_EQ(rejected.error().display(), "font parse error: the shaper rejected the font bytes");
  auto unknown = shape_text_run(store, id + 1, "A", {}, 16);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().display(), "unknown FontId for this FontStore");
}

TEST(ShapingCache, KeepsRunsUpToTheEntryTextLimit) {
  FontStore store;
  const FontId id = must_register(store, "DejaVu Sans", test_font(TestFont::DejaVuSans));
  const ShapingCache& cache = store.shaping_cache();
  ASSERT_TRUE(shape_text_run(store, id, std::string(65'536, 'a'), {}, 16));
  EXPECT_EQ(cache.current.entries.size(), 1u);
  EXPECT_EQ(cache.current.key_bytes, 65'536u);
  EXPECT_EQ(cache.current.glyphs, 65'536u);
  ASSERT_TRUE(shape_text_run(store, id, std::string(65'537, 'a'), {}, 16));
  EXPECT_EQ(cache.current.entries.size(), 1u);

  // The size is part of the key by its bits.
  ASSERT_TRUE(shape_text_run(store, id, "a", {}, 16.0f));
  ASSERT_TRUE(shape_text_run(store, id, "a", {}, std::nextafter(16.0f, 17.0f)));
  EXPECT_EQ(cache.current.entries.size(), 3u);
}

TEST(ShapingCache, AnswersFromTheCacheAndPromotesThePreviousGeneration) {
  FontStore store;
  const FontId id = must_register(store, "DejaVu Sans", test_font(TestFont::DejaVuSans));
  ShapingCache& cache = store.shaping_cache();
  for (int i = 0; i < 4096; ++i) insert_shaping_cache(cache, key_of("run " + std::to_string(i), id), fake_glyphs(1));
  EXPECT_EQ(cache.current.entries.size(), 4096u);
  EXPECT_TRUE(cache.previous.entries.empty());

  insert_shaping_cache(cache, key_of("run 4096", id), fake_glyphs(1));
  EXPECT_EQ(cache.current.entries.size(), 1u);
  EXPECT_EQ(cache.previous.entries.size(), 4096u);

  // The stored glyphs, not a new shaping, answer the lookup.
  auto promoted = shape_text_run(store, id, "run 17", {}, 16);
  ASSERT_TRUE(promoted);
  EXPECT_EQ(*promoted, fake_glyphs(1));
  EXPECT_EQ(cache.current.entries.size(), 2u);
  EXPECT_EQ(cache.previous.entries.size(), 4095u);
  EXPECT_EQ(cache.previous.glyphs, 4095u);
  EXPECT_EQ(shape_text_run(store, id, "run 4096", {}, 16), fake_glyphs(1));
}

TEST(ShapingCache, RollsOverBeforeAnEntryWouldPassTheGenerationBounds) {
  struct Case {
    const char* name;
    std::size_t entries_before;  // each of text_bytes and glyphs
    std::size_t text_bytes;
    std::size_t glyphs;
    std::size_t last_text_bytes;
    std::size_t last_glyphs;
    bool rolls_over;
  };
  // 8 entries of 125,000 glyphs make 1,000,000; 128 texts of 65,536 bytes
  // make 8,388,608 key bytes.
  const Case cases[] = {
      {"glyphs at the bound", 7, 8, 125'000, 8, 125'000, false},
      {"glyphs past the bound", 7, 8, 125'000, 8, 125'001, true},
      {"key bytes at the bound", 127, 65'536, 1, 65'536, 1, false},
      {"key bytes past the bound", 127, 65'536, 1, 65'537, 1, true},
  };
  for (const Case& c : cases) {
    ShapingCache cache;
    for (std::size_t i = 0; i < c.entries_before; ++i) {
      insert_shaping_cache(cache, key_of(std::string(c.text_bytes, 'a'), 0, static_cast<float>(i)),
                           fake_glyphs(c.glyphs));
    }
    insert_shaping_cache(cache, key_of(std::string(c.last_text_bytes, 'b')), fake_glyphs(c.last_glyphs));
    EXPECT_EQ(cache.previous.entries.size(), c.rolls_over ? c.entries_before : 0u) << c.name;
    EXPECT_EQ(cache.current.entries.size(), c.rolls_over ? 1u : c.entries_before + 1) << c.name;
  }
}

TEST(ShapingCache, ReplacesAnEqualKeyAndKeepsCountsExact) {
  ShapingCache cache;
  ShapingKey key = key_of("abc");
  key.features.push_back({{'l', 'i', 'g', 'a'}, 0});
  insert_shaping_cache(cache, key, fake_glyphs(3));
  insert_shaping_cache(cache, key, fake_glyphs(5));
  EXPECT_EQ(cache.current.entries.size(), 1u);
  EXPECT_EQ(cache.current.key_bytes, 11u);
  EXPECT_EQ(cache.current.glyphs, 5u);
  EXPECT_EQ(take_shaping_cache_entry(cache.current, key), fake_glyphs(5));
  EXPECT_EQ(cache.current.key_bytes, 0u);
  EXPECT_EQ(cache.current.glyphs, 0u);
  EXPECT_EQ(take_shaping_cache_entry(cache.current, key), std::nullopt);
}

// A style in a registered face at a size in points.
ResolvedRunStyle style_in(const FontStore& store, FontId id, float size_pt, float spacing_pt = 0) {
  ResolvedRunStyle style;
  const RegisteredFace* face = nullptr;
  for (const auto& [key, record] : store.families()) {
    if (record.font_id == id) face = &record;
  }
  style.face = *face;
  style.family = face->family;
  style.size = size_pt;
  style.line_size = size_pt;
  style.letter_spacing = spacing_pt;
  return style;
}

ShapedClusters clusters_of(const FontStore& store, const ResolvedRunStyle& style, std::string_view text,
                           const BreakTable& breaks = {}, std::uint32_t run_start = 0, float font_scale = 1,
                           bool classify_directions = true) {
  ShapedClusters out;
  ShapingSegment segment{store, text, style, run_start, text, breaks, 3, 0, 0, font_scale, classify_directions};
  auto done = shape_run_glyphs(segment, out);
  if (!done) throw std::runtime_error(done.error().display());
  return out;
}

TEST(ShapeRunGlyphs, CutsTheRunIntoClustersWithUtf16StoryOffsets) {
  FontStore store;
  const FontId id = must_register(store, "DejaVu Sans", test_font(TestFont::DejaVuSans));
  const ResolvedRunStyle style = style_in(store, id, 12);
  // q with a combining acute accent (no precomposed form exists), a
  // character outside the BMP, then b.
  const std::string text = "q\u0301\U0001F600b";
  const BreakTable breaks{{7, false}, {8, true}};
  const ShapedClusters shaped = clusters_of(store, style, text, breaks, 10);
  const auto& clusters = shaped.clusters;
  ASSERT_EQ(clusters.size(), 3u);
  struct Expected {
    std::string text;
    std::uint32_t start, end;
    bool break_after, mandatory;
  };
  const Expected expected[] = {
      {"q\u0301", 10, 12, false, false},
      {"\U0001F600", 12, 14, true, false},
      {"b", 14, 15, true, true},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    const ShapedCluster& c = clusters[i];
    EXPECT_EQ(c.text, expected[i].text);
    EXPECT_EQ(c.start, expected[i].start);
    EXPECT_EQ(c.end, expected[i].end);
    EXPECT_EQ(c.break_after, expected[i].break_after);
    EXPECT_EQ(c.mandatory, expected[i].mandatory);
    EXPECT_EQ(c.run_index, 3u);
    EXPECT_FALSE(c.tab);
    EXPECT_EQ(*c.style, style);
    ASSERT_FALSE(shaped.glyphs_of(c).empty());
    EXPECT_EQ(shaped.glyphs_of(c)[0].cluster, c.start);
    EXPECT_EQ(shaped.glyphs_of(c)[0].x, 0);
  }
  // The accent is a second glyph of the first cluster, placed after the pen.
  const auto first = shaped.glyphs_of(clusters[0]);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1].x, first[0].advance);
  EXPECT_EQ(clusters[0].width, first[0].advance + first[1].advance);
  EXPECT_TRUE(clusters_of(store, style, "").clusters.empty());
}

TEST(ShapeRunGlyphs, PutsRightToLeftGlyphsInTextOrderKeepingEachClustersOwnOrder) {
  // The shaper gives right-to-left glyphs last cluster first: letters of a
  // glyph each, letters with points (a cluster of several glyphs) and a
  // lam-alef ligature (a glyph over two characters). The clusters come in
  // text order, each with its glyphs in the order the shaper gave them.
  FontStore store;
  const FontId hebrew = must_register(store, "Noto Sans Hebrew", test_font(TestFont::NotoSansHebrew));
  const FontId arabic = must_register(store, "Noto Sans Arabic", test_font(TestFont::NotoSansArabic));
  const struct {
    FontId face;
    std::string text;
    std::vector<std::string> clusters;
  } cases[] = {
      {hebrew, "\u05E9\u05DC\u05D5\u05DD", {"\u05E9", "\u05DC", "\u05D5", "\u05DD"}},
      {hebrew,
       "\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD",
       {"\u05E9\u05B8\u05C1", "\u05DC", "\u05D5\u05B9", "\u05DD"}},
      {arabic, "\u0633\u0644\u0627\u0645", {"\u0633", "\u0644\u0627", "\u0645"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ResolvedRunStyle style = style_in(store, c.face, 16);
    const ShapedClusters shaped = clusters_of(store, style, c.text);
    auto shaper = shape_text_run(store, c.face, c.text, {}, 16 * 96.0f / 72.0f);
    ASSERT_TRUE(shaper);
    ASSERT_EQ(shaped.clusters.size(), c.clusters.size());
    std::size_t at = 0;  // byte offset of the cluster in the text
    for (std::size_t i = 0; i < c.clusters.size(); ++i) {
      const ShapedCluster& cluster = shaped.clusters[i];
      EXPECT_EQ(cluster.text, c.clusters[i]) << i;
      std::vector<std::uint32_t> expected;
      for (const ShapedGlyph& g : *shaper) {
        if (g.cluster == at) expected.push_back(g.glyph_id);
      }
      std::vector<std::uint32_t> got;
      for (const PositionedGlyph& g : shaped.glyphs_of(cluster)) got.push_back(g.glyph_id);
      EXPECT_EQ(got, expected) << i;
      at += cluster.text.size();
    }
  }
}

// UTF-16 units of a text as the shaper decodes it: each malformed sequence
// reads as one U+FFFD.
std::uint32_t units_decoded(std::string_view text) {
  std::uint32_t units = 0;
  for (std::size_t i = 0; i < text.size();) units += next_code_point(text, i) > 0xFFFF ? 2 : 1;
  return units;
}

TEST(ShapeRunGlyphs, CountsUtf16OffsetsOverEveryKindOfByteSequence) {
  FontStore store;
  const FontId id = must_register(store, "DejaVu Sans", test_font(TestFont::DejaVuSans));
  const ResolvedRunStyle style = style_in(store, id, 12);
  // Well-formed sequences of every length at the edges of their ranges, and
  // malformed ones: a lone continuation byte, an overlong form, an encoded
  // surrogate and a sequence cut short by the end of the text.
  const std::string texts[] = {
      "a\u00E9\u0800\uD7FF\uE000\uFFFD\U00010000z",
      "a\x80"
      "b",
      "a\xE0\x80\x80"
      "b",
      "a\xED\xA0\x80"
      "b",
      "a\xC3",
      "\xE3\x81",
      "\xF0\x9F\x98\x80\xE3\x81\x82\xC3\xA9",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    const ShapedClusters shaped = clusters_of(store, style, text, {}, 5);
    ASSERT_FALSE(shaped.clusters.empty());
    std::uint32_t at = 5;
    for (const ShapedCluster& c : shaped.clusters) {
      EXPECT_EQ(c.start, at);
      EXPECT_EQ(c.end - c.start, units_decoded(c.text));
      at = c.end;
    }
    EXPECT_EQ(at, 5 + units_decoded(text));
  }
}

TEST(ShapeRunGlyphs, ClassesEachClusterByItsTextOnlyWhenAskedTo) {
  FontStore store;
  const FontId id = must_register(store, "DejaVu Sans", test_font(TestFont::DejaVuSans));
  const ResolvedRunStyle style = style_in(store, id, 12);
  // ASCII and other text with a glyph per character, and clusters of two
  // glyphs (a combining accent), with letters, digits, Hebrew and neutral
  // punctuation among them.
  const std::string texts[] = {
      "ab 12, (c)!",
      "שלום 2024 דף,",
      "x éא 、日 .",
      "q́ אָ - 7",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    for (const bool classify : {true, false}) {
      const ShapedClusters shaped = clusters_of(store, style, text, {}, 0, 1, classify);
      ASSERT_FALSE(shaped.clusters.empty());
      for (const ShapedCluster& c : shaped.clusters) {
        EXPECT_EQ(c.direction, classify ? text_direction_class(c.text) : DirectionClass::Neutral) << c.text;
      }
    }
  }
}

TEST(ShapeRunGlyphs, LetterSpacingNeverMakesAClusterNarrowerThanNothing) {
  FontStore store;
  const FontId id = must_register(store, "DejaVu Sans", test_font(TestFont::DejaVuSans));
  // A period at 12 pt (16 px) is 651 / 2048 x 16 = 5.09 px wide; at 9 pt, 3.81 px.
  struct Case {
    float size_pt, spacing_pt;
    float spacing_px, width_px;
  };
  const float wide = 651.0f / 2048.0f * 16.0f;
  const float narrow = 651.0f / 2048.0f * 12.0f;
  const Case cases[] = {
      {12, -3.75f, -5, wide - 5},
      {9, -3.75f, -narrow, 0},
      {9, 1.5f, 2, narrow + 2},
  };
  for (const Case& c : cases) {
    const auto clusters = clusters_of(store, style_in(store, id, c.size_pt, c.spacing_pt), ".").clusters;
    ASSERT_EQ(clusters.size(), 1u);
    EXPECT_FLOAT_EQ(clusters[0].spacing, c.spacing_px) << c.size_pt << " " << c.spacing_pt;
    EXPECT_FLOAT_EQ(clusters[0].width, c.width_px) << c.size_pt << " " << c.spacing_pt;
  }
}

TEST(ShapeRunGlyphs, SpacingAndWidthOverridesTurnLigaturesOff) {
  FontStore store;
  const FontId carlito = must_register(store, "Carlito", test_font(TestFont::Carlito));
  EXPECT_EQ(clusters_of(store, style_in(store, carlito, 12), "fi").clusters.size(), 1u);
  EXPECT_EQ(clusters_of(store, style_in(store, carlito, 12, 0.5f), "fi").clusters.size(), 2u);
  const FontId consolas = must_register(store, "Consolas", test_font(TestFont::Carlito));
  ASSERT_NE(store.find_family("consolas", false, false)->width_override, nullptr);
  EXPECT_EQ(clusters_of(store, style_in(store, consolas, 12), "fi").clusters.size(), 2u);
}

TEST(ShapeRunGlyphs, MeasuresWithTheWidthOverrideWhereTheRowHasEveryCharacter) {
  FontStore store;
  const FontId id = must_register(store, "Consolas", test_font(TestFont::DejaVuSans));
  const ResolvedRunStyle style = style_in(store, id, 12);  // 16 px
  const ShapedClusters a = clusters_of(store, style, "A");
  EXPECT_FLOAT_EQ(a.clusters[0].width, 0.55f * 16);
  EXPECT_FLOAT_EQ(a.glyphs[0].advance, 1401.0f / 2048 * 16);            // the glyph keeps its own
  const ShapedClusters a_macron = clusters_of(store, style, "\u0100");  // not in the row
  EXPECT_FLOAT_EQ(a_macron.clusters[0].width, a_macron.glyphs[0].advance);
}

TEST(ShapeRunGlyphs, SetsAutofitTextInWholePoints) {
  FontStore store;
  const FontId id = must_register(store, "DejaVu Sans", test_font(TestFont::DejaVuSans));
  // 18 pt at 0.5 is 9 pt, 12 px; 11 pt at 0.5 rounds 5.5 up to 6 pt, 8 px;
  // 1 pt at 0.1 stays 1 pt.
  const std::pair<float, float> cases[][2] = {{{18, 0.5f}, {12, 0}}, {{11, 0.5f}, {8, 0}}, {{1, 0.1f}, {4.0f / 3, 0}}};
  for (const auto& c : cases) {
    const float size_pt = c[0].first;
    const float scale = c[0].second;
    const float size_px = c[1].first;
    const auto clusters = clusters_of(store, style_in(store, id, size_pt), "A", {}, 0, scale).clusters;
    EXPECT_FLOAT_EQ(clusters[0].width, 1401.0f / 2048 * size_px) << size_pt << " at " << scale;
  }
}

TEST(ShapeRunGlyphs, ReportsShapingFailuresAsFontErrors) {
  FontStore store;
  const FontId id = must_register(store, "Wrapped", testing::wrap_as_woff(test_font(TestFont::DejaVuSans)));
  ShapedClusters out;
  const ResolvedRunStyle style = style_in(store, id, 12);
  const BreakTable breaks;
  auto failed = shape_run_glyphs({store, "A", style, 0, "A", breaks, 0, 0, 0, 1}, out);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().display(), "font error: font parse error: the shaper rejected the font bytes");
  EXPECT_TRUE(out.clusters.empty());
}

}  // namespace
}  // namespace velmora::text
