#include "raster/font/glyph_outline.hpp"

#include <gtest/gtest.h>

#include "raster/font/glyph_draw.hpp"
#include "raster/raster_support.hpp"

namespace velmora::raster {
namespace {

constexpr const char* dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::uint32_t glyph_of(const text::FontStore& store, text::FontId id, char32_t c) {
  return *store.glyph_metrics(id, c)->glyph_id;
}

TEST(GlyphOutlineCache, ReadsOncePerGlyphUntilEvicted) {
  test::RenderBench bench;
  const text::FontId face = bench.register_face(dejavu);
  GlyphOutlineCache& cache = bench.glyphs;
  const std::uint32_t a = glyph_of(bench.fonts, face, U'a');
  ASSERT_TRUE(cache.outline(bench.fonts, face, a));
  ASSERT_TRUE(cache.outline(bench.fonts, face, a));
  EXPECT_EQ(cache.font_reads(), 1u);
  // 8,192 other glyphs push it out (DejaVu Sans has well over 5,000 glyphs;
  // unknown face ids are not counted, so take glyphs of two registrations).
  const text::FontId second = bench.register_face(dejavu);
  const auto glyph_count =
      static_cast<std::uint32_t>(hb_face_get_glyph_count(hb_font_get_face(bench.fonts.face(face)->shaper_font())));
  std::uint32_t inserted = 0;
  for (text::FontId id : {face, second}) {
    for (std::uint32_t g = 0; g < glyph_count && inserted < GlyphOutlineCache::capacity; ++g) {
      if (id == face && g == a) continue;
      ASSERT_TRUE(cache.outline(bench.fonts, id, g));
      ++inserted;
    }
  }
  EXPECT_EQ(inserted, GlyphOutlineCache::capacity);
  EXPECT_EQ(cache.size(), GlyphOutlineCache::capacity);
  const auto reads = cache.font_reads();
  ASSERT_TRUE(cache.outline(bench.fonts, face, a));
  EXPECT_EQ(cache.font_reads(), reads + 1);
}

TEST(GlyphOutlineCache, SpacesUnknownFacesAndBounds) {
  test::RenderBench bench;
  const text::FontId face = bench.register_face(dejavu);
  auto space = bench.glyphs.outline(bench.fonts, face, glyph_of(bench.fonts, face, U' '));
  ASSERT_TRUE(space);
  EXPECT_FALSE((*space)->outline);
  EXPECT_EQ((*space)->units_per_em, 2048);
  EXPECT_EQ(bench.glyphs.outline(bench.fonts, 7, 1).error().message, "unknown FontId for this FontStore");
  EXPECT_EQ(bench.glyphs.outline(bench.fonts, face, 65'536).error().message,
            "glyph id 65536 exceeds the font outline range");
  EXPECT_EQ(bench.glyphs.outline(bench.fonts, face, 65'000).error().message,
            "glyph id 65000 out of range for this font");
  // Once filled from one store, the cache refuses another.
  text::FontStore other;
  EXPECT_EQ(bench.glyphs.outline(other, 0, 1).error().message, "glyph cache is bound to another font store");
}

render::DisplayItem text_box(float x, float y, float w, float h, bool overflow, text::GlyphRun run, float baseline) {
  render::TextBoxItem box;
  box.x = x;
  box.y = y;
  box.w = w;
  box.h = h;
  box.overflow = overflow;
  text::TextLine line;
  line.baseline = baseline;
  line.runs = {std::move(run)};
  box.lines = {std::move(line)};
  return {box};
}

TEST(TextBoxes, GlyphsClipUnderlineAndFailures) {
  test::RenderBench bench;
  const text::FontId face = bench.register_face(dejavu);
  text::GlyphRun run;
  run.font_id = face;
  run.font_size_px = 20;
  run.color = "#000000";
  run.glyphs = {{glyph_of(bench.fonts, face, U'H'), 0, 2, 0, 0, 18}};
  // The glyph reaches x = 2 .. ~15 and y = 3.5 .. 18; the box ends at x = 8.
  auto clipped = bench.render(test::slide(30, 30, {text_box(0, 0, 8, 30, false, run, 18)}));
  auto open = bench.render(test::slide(30, 30, {text_box(0, 0, 8, 30, true, run, 18)}));
  ASSERT_TRUE(clipped && open);
  auto ink = [](const test::Rendered& out, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = x0; x < x1; ++x) n += out.at(x, y)[0] < 128;
    return n;
  };
  EXPECT_GT(ink(*clipped, 0, 8), 10);
  EXPECT_EQ(ink(*clipped, 9, 30), 0);
  EXPECT_GT(ink(*open, 9, 30), 10);

  // A run without glyphs still draws its underline: from baseline + 1.6 down
  // by 1 (11.6 .. 12.6).
  text::GlyphRun underlined = run;
  underlined.glyphs.clear();
  underlined.underline = true;
  underlined.x = 2;
  underlined.width = 20;
  auto line = bench.render(test::slide(30, 30, {text_box(0, 0, 30, 30, false, underlined, 10)}));
  ASSERT_TRUE(line);
  EXPECT_LT(line->at(10, 12)[0], 128);
  EXPECT_LT(line->at(10, 11)[0], 255);
  EXPECT_EQ(line->at(10, 13)[0], 255);
  EXPECT_EQ(line->at(1, 12)[0], 255);

  text::GlyphRun zero = underlined;
  zero.font_size_px = 0;
  EXPECT_EQ(bench.render(test::slide(30, 30, {text_box(0, 0, 30, 30, false, zero, 10)})).error(),
            "run font size must be finite and positive");
  text::GlyphRun far = run;
  far.glyphs[0].y_offset = std::numeric_limits<float>::infinity();
  EXPECT_EQ(bench.render(test::slide(30, 30, {text_box(0, 0, 30, 30, false, far, 10)})).error(),
            "glyph position must be finite");
  text::GlyphRun unknown = run;
  unknown.font_id = 9;
  EXPECT_EQ(bench.render(test::slide(30, 30, {text_box(0, 0, 30, 30, false, unknown, 10)})).error(),
            "unknown FontId for this FontStore");
  // A negative width hides the box unless it overflows.
  auto hidden = bench.render(test::slide(30, 30, {text_box(20, 0, -5, 30, false, run, 18)}));
  ASSERT_TRUE(hidden);
  EXPECT_EQ(ink(*hidden, 0, 30), 0);
}

TEST(PlaceholderLabels, CentredOnTheBox) {
  test::RenderBench bench;
  const text::FontId face = bench.register_face(dejavu);
  const text::FontFace& f = *bench.fonts.face(face);
  render::PlaceholderItem item;
  item.w = 200;
  item.h = 100;
  item.label = "Title";
  auto out = bench.render(test::slide(200, 100, {{item}}));
  ASSERT_TRUE(out);
  // The ink of "Title" spans the centre column; its baseline sits at
  // 50 + (ascender + descender) x 6 / units per em.
  const double baseline = 50 + (f.ascender() + f.descender()) * 6.0 / f.units_per_em();
  int top = 100, bottom = -1, left = 200, right = -1;
  for (int y = 2; y < 98; ++y) {
    for (int x = 2; x < 198; ++x) {
      if (out->at(x, y)[0] < 200) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  }
  EXPECT_NEAR(bottom + 1, baseline, 1.0);
  EXPECT_NEAR((left + right + 1) / 2.0, 100, 2.0);
  // The dashed outline is there; without a face, only it.
  EXPECT_LT(out->at(2, 0)[0], 230);
  test::RenderBench no_face;
  auto bare = no_face.render(test::slide(200, 100, {{item}}));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->at(100, 50), (test::Rgba{255, 255, 255, 255}));
  EXPECT_LT(bare->at(2, 0)[0], 230);
}

}  // namespace
}  // namespace velmora::raster
