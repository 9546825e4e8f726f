// Exact search over one paragraph: overlapping occurrences and UTF-16 offsets.
#include "edit/requests/search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace velmora::edit::requests;

namespace {

std::vector<std::uint32_t> occurrences(std::string_view needle, std::string_view paragraph, std::uint32_t start = 0) {
  std::vector<std::uint32_t> found;
  search_paragraph(needle, utf16_length(needle), paragraph, start, utf16_length(paragraph), [&](std::uint32_t at) {
    found.push_back(at);
    return true;
  });
  return found;
}

}  // namespace

TEST(TextSearch, FindsOverlappingOccurrencesAtUtf16Offsets) {
  struct Case {
    std::string needle;
    std::string paragraph;
    std::uint32_t start;
    std::vector<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"aa", "aaa", 0, {0, 1}},
      {"aba", "ababa", 0, {0, 2}},
      {"aa", "aaaa", 10, {10, 11, 12}},
      {"Text", "text", 0, {}},
      {"b", "\U0001F600b\U0001F600b", 5, {7, 10}},
      {"\U0001F600", "x\U0001F600\U0001F600", 0, {1, 3}},
      {"a\nb", "a\nb", 0, {0}},
      {"\xEF\xBF\xBD", "a\xEF\xBF\xBD", 0, {1}},
      {"long needle", "short", 0, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(occurrences(c.needle, c.paragraph, c.start), c.expected) << c.needle;
}

TEST(TextSearch, CursorMovesOneCharacterPastEachMatch) {
  TextSearch search = prepare_text_search("\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9");
  EXPECT_EQ(find_next_match(search), 0u);
  EXPECT_EQ(search.cursor, 2u);
  EXPECT_EQ(find_next_match(search), 2u);
  EXPECT_EQ(find_next_match(search), std::nullopt);
  TextSearch empty = prepare_text_search("", "abc");
  EXPECT_EQ(find_next_match(empty), std::nullopt);
}

TEST(TextSearch, LongNeedleOverLongParagraphIsLinear) {
  const std::string paragraph(1000000, 'a');
  const std::string needle = std::string(500000, 'a') + "b";
  EXPECT_TRUE(occurrences(needle, paragraph).empty());
}
