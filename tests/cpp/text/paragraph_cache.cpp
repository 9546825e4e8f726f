#include "text/paragraph_cache.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "text/font_store.hpp"
#include "text/test_fonts.hpp"

namespace velmora::text {
namespace {

// A result whose entry counts for about `mebibytes` MiB.
ParagraphLayoutResult result_of(double mebibytes, float height = 1) {
  ParagraphLayoutResult result;
  result.content_height = height;
  TextLine line;
  GlyphRun run;
  run.glyphs.resize(static_cast<std::size_t>(mebibytes * 1048576 / sizeof(PositionedGlyph)));
  line.runs.push_back(std::move(run));
  result.lines.push_back(std::move(line));
  return result;
}

TEST(ParagraphCache, CountsTheKeyTwiceAndEveryRecord) {
  TextLine line;
  line.caret_stops.resize(3);
  GlyphRun run;
  run.text = "abc";
  run.font_family = "DejaVu Sans";
  run.color = "#000000";
  run.glyphs.resize(2);
  line.runs.push_back(run);
  EXPECT_EQ(
      ParagraphCache::entry_size("12345", {line}),
      10 + sizeof(TextLine) + 3 * sizeof(CaretStop) + sizeof(GlyphRun) + 3 + 11 + 7 + 2 * sizeof(PositionedGlyph));
}

TEST(ParagraphCache, ReturnsCopiesAndKeepsTheFirstEntryOfAKey) {
  ParagraphCache cache;
  EXPECT_FALSE(cache.lookup("a"));
  cache.offer("a", result_of(0.001, 5));
  cache.offer("a", result_of(0.001, 7));
  auto hit = cache.lookup("a");
  ASSERT_TRUE(hit);
  EXPECT_EQ(*hit, result_of(0.001, 5));
  EXPECT_EQ(cache.entry_count(), 1u);
}

TEST(ParagraphCache, GivesBackEveryFieldOfEveryLineAndRun) {
  ParagraphLayoutResult stored;
  stored.content_height = 41.5f;
  for (std::uint32_t l = 0; l < 3; ++l) {
    TextLine line{{}, {{l, 1.5f}, {l + 2, -0.0f}}, 1, 2, 3, 4, 5, l, l + 9};
    for (std::uint32_t r = 0; r < l; ++r) {
      GlyphRun run{"run " + std::to_string(r),
                   "Noto Sans Hebrew",
                   "#1F2E3D",
                   {},
                   r,
                   r + 4,
                   7,
                   8,
                   9,
                   10,
                   11,
                   3,
                   r == 0,
                   r == 1,
                   true};
      run.glyphs = {{5, r, 0.25f, 6, 0.5f, -1}, {6, r + 1, 6.25f, 7, 0, 2}};
      line.runs.push_back(std::move(run));
    }
    stored.lines.push_back(std::move(line));
  }
  stored.lines.emplace_back();  // an empty line: no runs, no caret stops
  ParagraphCache cache;
  cache.offer("k", stored);
  const auto hit = cache.lookup("k");
  ASSERT_TRUE(hit);
  EXPECT_EQ(*hit, stored);
  EXPECT_TRUE(std::signbit(hit->lines[0].caret_stops[1].x));
}

TEST(ParagraphCache, NeverStoresAnEntryOverTheBudget) {
  ParagraphCache cache;
  cache.offer("big", result_of(16.01));
  EXPECT_FALSE(cache.lookup("big"));
  EXPECT_EQ(cache.stored_size(), 0u);
}

TEST(ParagraphCache, EvictsOldestFirstWhateverWasUsed) {
  ParagraphCache cache;
  cache.offer("a", result_of(6));
  cache.offer("b", result_of(6));
  ASSERT_TRUE(cache.lookup("a"));  // a hit does not refresh a
  cache.offer("c", result_of(6));
  EXPECT_FALSE(cache.lookup("a"));
  EXPECT_TRUE(cache.lookup("b"));
  EXPECT_TRUE(cache.lookup("c"));
  EXPECT_LE(cache.stored_size(), ParagraphCache::budget);

  // An entry near the budget pushes out every older one and stays itself.
  cache.offer("d", result_of(15.9));
  EXPECT_FALSE(cache.lookup("b"));
  EXPECT_FALSE(cache.lookup("c"));
  EXPECT_TRUE(cache.lookup("d"));
  EXPECT_EQ(cache.entry_count(), 1u);
}

TEST(ParagraphCache, RegisteringAFaceEmptiesTheStoresCache) {
  FontStore store;
  ASSERT_TRUE(store.register_font("DejaVu Sans", testing::test_font(testing::TestFont::DejaVuSans), false, false));
  store.paragraph_cache().offer("a", result_of(0.001));
  ASSERT_EQ(store.paragraph_cache().entry_count(), 1u);
  ASSERT_TRUE(
      store.register_font("Liberation Sans", testing::test_font(testing::TestFont::LiberationSans), false, false));
  EXPECT_EQ(store.paragraph_cache().entry_count(), 0u);
  EXPECT_EQ(store.paragraph_cache().stored_size(), 0u);
}

}  // namespace
}  // namespace velmora::text
