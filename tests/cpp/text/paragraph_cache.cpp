#include "text/paragraph_cache.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "text/font_store.hpp"
#include "text/test_fonts.hpp"

namespace velmora::text {
namespace {

// A result whose entry counts for about `mebibytes` MiB.
std::shared_ptr<const ParagraphLayoutResult> result_of(double mebibytes, float height = 1) {
  auto result = std::make_shared<ParagraphLayoutResult>();
  result->content_height = height;
  TextLine line;
  GlyphRun run;
  run.glyphs.resize(static_cast<std::size_t>(mebibytes * 1048576 / sizeof(PositionedGlyph)));
  line.runs.push_back(std::move(run));
  result->lines.push_back(std::move(line));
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

TEST(ParagraphCache, HandsOutTheOfferedResultAndKeepsTheFirstEntryOfAKey) {
  ParagraphCache cache;
  EXPECT_FALSE(cache.lookup("a"));
  const auto first = result_of(0.001, 5);
  cache.offer("a", first);
  cache.offer("a", result_of(0.001, 7));
  EXPECT_EQ(cache.lookup("a"), first);
  EXPECT_EQ(cache.entry_count(), 1u);
}

TEST(ParagraphCache, KeepsKeysThatShareAllButOneByteApart) {
  // Keys of every length around the hash's 64-byte steps, each also with its
  // first, middle or last byte changed: all distinct, so each is its own entry.
  ParagraphCache cache;
  std::vector<std::string> keys;
  for (std::size_t length = 0; length <= 140; ++length) {
    const std::string key(length, 'k');
    keys.push_back(key);
    if (length == 0) continue;
    for (std::size_t at : std::set<std::size_t>{0, length / 2, length - 1}) {
      std::string changed = key;
      changed[at] = 'j';
      keys.push_back(changed);
    }
  }
  std::vector<std::shared_ptr<const ParagraphLayoutResult>> results;
  for (const std::string& key : keys) {
    results.push_back(result_of(0.0001, static_cast<float>(results.size())));
    cache.offer(key, results.back());
  }
  ASSERT_EQ(cache.entry_count(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(cache.lookup(std::string(keys[i])), results[i]) << i;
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
