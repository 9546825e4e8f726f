#include "text/line_break.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::text {
namespace {

std::vector<std::uint64_t> positions(std::string_view text) {
  std::vector<std::uint64_t> out;
  for (const BreakOpportunity& o : line_break_opportunities(text)) out.push_back(o.position);
  return out;
}

bool has_break(std::string_view text, std::uint64_t position) {
  for (const BreakOpportunity& o : line_break_opportunities(text)) {
    if (o.position == position) return true;
  }
  return false;
}

TEST(AllowLineBreak, ForbidsBreaksAfterOpeningAndBeforeClosingCharacters) {
  struct Case {
    std::string text;
    std::size_t position;
    bool allowed;
  };
  const Case cases[] = {
      {"a(b", 2, false},      // after an opening parenthesis
      {"a)b", 1, false},      // before a closing one
      {"\u300Cx", 3, false},  // after a corner bracket
      {"x\u300D", 1, false},  // before its closing partner
      {"\u00A3"
       "5",
       2, false},              // after a pound sign
      {"a\u30A1", 1, false},   // before a small katakana
      {"a\u30FC", 1, false},   // before the prolonged sound mark
      {"a\u3041", 1, true},    // small hiragana are not in the set
      {"a b", 2, true},        //
      {"(", 0, true},          // the start and the end always may
      {"(", 1, true},          //
      {"a\u2028)", 4, false},  // a mandatory break before ")" too
  };
  for (const Case& c : cases) EXPECT_EQ(allow_line_break(c.text, c.position), c.allowed) << c.text << " " << c.position;
}

TEST(LineBreakOpportunities, FiltersTheUnicodeBreaksAndEndsMandatory) {
  // Spaces give breaks after them; the closing parenthesis keeps the word
  // before it; the end of the text is mandatory.
  EXPECT_EQ(positions("ab (cd) ef"), (std::vector<std::uint64_t>{3, 8, 10}));
  const auto all = line_break_opportunities("one\ntwo");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], (BreakOpportunity{4, true}));
  EXPECT_EQ(all[1], (BreakOpportunity{7, true}));
  EXPECT_TRUE(line_break_opportunities("").empty());

  // Katakana: no line starts with a small letter or the sound mark.
  const std::string katakana = "\u30AB\u30A1\u30AB\u30FC\u30AB";  // カァカーカ
  EXPECT_FALSE(has_break(katakana, 3));
  EXPECT_FALSE(has_break(katakana, 9));
  EXPECT_TRUE(has_break(katakana, 6));

  // The Unicode rules make the line separator a mandatory break; before ")"
  // it is dropped.
  EXPECT_FALSE(has_break("a\u2028)b", 4));
  EXPECT_TRUE(has_break("a\u2028b", 4));
}

TEST(LineBreakOpportunities, BreaksAfterAHyphenBetweenAWordAndADigit) {
  struct Case {
    std::string text;
    std::uint64_t position;
    bool expected;
  };
  const Case cases[] = {
      {"2019-2020", 5, true}, {"A-1", 2, true}, {"\u05D0-1", 3, true},  // a Hebrew letter is alphabetic
      {"a--1", 3, false},                                               // after another hyphen
      {"a--1", 2, false},     {"-1", 1, false},                         // at the start
      {"a-b", 2, true},                                                 // the Unicode rules already break here
      {"a- 1", 2, false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_break(c.text, c.position), c.expected) << c.text << " " << c.position;
  const auto years = line_break_opportunities("2019-2020");
  ASSERT_EQ(years.size(), 2u);
  EXPECT_FALSE(years[0].mandatory);
}

}  // namespace
}  // namespace velmora::text
