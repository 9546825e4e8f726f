#include "text/line_break.hpp"

#include <gtest/gtest.h>
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <cstdint>
#include <memory>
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

TEST(BreakTable, HoldsTheFirstOpportunityListedAtAPositionAndNoneBeyond) {
  const BreakTable table{{2, false}, {5, true}, {5, false}, {2, true}};
  struct Case {
    std::uint64_t position;
    std::uint8_t flag;
  };
  const Case cases[] = {
      {0, BreakTable::kNone},
      {2, BreakTable::kAllowed},
      {3, BreakTable::kNone},
      {5, BreakTable::kMandatory},
      {6, BreakTable::kNone},  // past the table
      {~std::uint64_t{0}, BreakTable::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(table.at(c.position), c.flag) << c.position;
  EXPECT_EQ(BreakTable{}.at(0), BreakTable::kNone);
}

TEST(FindLineBreaks, RefillsATableFromTextToText) {
  // The table is emptied for each text: nothing of a longer text before it
  // is left.
  BreakTable table;
  find_line_breaks("aa bb cc dd", table);
  find_line_breaks("ab c", table);
  EXPECT_EQ(table.size(), 5u);
  EXPECT_EQ(table.at(3), BreakTable::kAllowed);
  EXPECT_EQ(table.at(4), BreakTable::kMandatory);
  EXPECT_EQ(table.at(6), BreakTable::kNone);
  find_line_breaks("", table);
  EXPECT_EQ(table.size(), 0u);
}

// The line iterator's own opportunities, filtered as the engine filters them.
std::vector<BreakOpportunity> iterator_opportunities(icu::BreakIterator& iterator, const std::string& text) {
  std::vector<BreakOpportunity> out;
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<std::int64_t>(text.size()), &status);
  iterator.setText(utext, status);
  for (std::int32_t p = iterator.next(); p != icu::BreakIterator::DONE; p = iterator.next()) {
    const auto position = static_cast<std::size_t>(p);
    const std::int32_t rule = iterator.getRuleStatus();
    if (position < text.size() && allow_line_break(text, position)) {
      out.push_back({position, rule >= UBRK_LINE_HARD && rule < UBRK_LINE_HARD_LIMIT});
    }
  }
  utext_close(utext);
  out.push_back({text.size(), true});
  return out;
}

bool hyphen_digit_break(const std::string& text, std::size_t position) {
  const bool after_hyphen =
      (position >= 1 && text[position - 1] == '-') || (position >= 3 && text.compare(position - 3, 3, "\u2010") == 0);
  return after_hyphen && position < text.size() && text[position] >= '0' && text[position] <= '9';
}

TEST(LineBreakOpportunities, AgreeWithTheLineIteratorOnGeneratedTexts) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> iterator(icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status));
  ASSERT_TRUE(U_SUCCESS(status));
  // Letters of several scripts, digits, spaces, brackets narrow and wide,
  // quotes, separators, hyphens, kana small and large, ideographs, and a few
  // characters of rarer classes (tab, no-break space, combining accent).
  const std::vector<std::string> alphabet = {
      "a",      "Z",      "\u00E9", "\u05D0", "\u05E9", "0",      "7",      " ",         " ",      "(",      ")",
      "[",      "]",      "{",      "}",      "\u300C", "\u300D", "\uFF08", "\uFF09",    "\"",     "'",      "\u00AB",
      "\u00BB", ",",      ".",      ":",      ";",      "!",      "?",      "/",         "-",      "\u2010", "\u3001",
      "\u3002", "\u65E5", "\u672C", "\u3042", "\u3041", "\u30AB", "\u30A1", "\u30FC",    "\u3005", "%",      "$",
      "\u00A3", "\t",     "\u00A0", "\u0301", "\u2026", "\u4E00", "\uAC00", "\U00020000"};
  std::uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    const std::uint32_t length = 1 + next() % 12;
    // Most texts keep to a few characters so that every pair meets often.
    const std::uint32_t spread = n % 3 == 0 ? static_cast<std::uint32_t>(alphabet.size()) : 6;
    const std::uint32_t offset = next() % alphabet.size();
    for (std::uint32_t i = 0; i < length; ++i) text += alphabet[(offset + next() % spread) % alphabet.size()];

    const std::vector<BreakOpportunity> expected = iterator_opportunities(*iterator, text);
    std::vector<BreakOpportunity> found = line_break_opportunities(text);
    std::erase_if(found, [&](const BreakOpportunity& o) {
      return hyphen_digit_break(text, o.position) && std::find(expected.begin(), expected.end(), o) == expected.end();
    });
    ASSERT_EQ(found, expected) << "\"" << text << "\"";
  }
}

}  // namespace
}  // namespace velmora::text
