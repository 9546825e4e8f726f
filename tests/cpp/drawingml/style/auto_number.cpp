#include "drawingml/style/auto_number.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace velmora::drawingml {
namespace {

using pptx::model::Bullet;
using pptx::model::BulletAutoNumber;
using pptx::model::BulletCharacter;

Bullet number(const char* scheme, std::uint32_t start_at = 0, bool restart = false) {
  return BulletAutoNumber{scheme, start_at, restart};
}

// The label text, "number n" for a number counted without text, "bullet c"
// for a character bullet, "-" for no label.
std::string shown(const AutoNumberLabel& label) {
  if (const auto* n = std::get_if<NumberedLabel>(&label)) return n->text;
  if (const auto* n = std::get_if<NumberOnlyLabel>(&label))
    return std::string("number ").append(std::to_string(n->number));
  if (const auto* c = std::get_if<CharacterLabel>(&label)) return std::string("bullet ").append(c->text);
  return "-";
}

struct Paragraph {
  std::optional<Bullet> bullet;
  std::uint32_t level = 0;
  bool has_text = true;
};

TEST(AutoNumber, LabelsOfParagraphSequences) {
  const Bullet arabic = number("arabicPeriod");
  const Bullet alpha = number("alphaLcParenR");
  struct Case {
    const char* what;
    std::vector<Paragraph> paragraphs;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"an empty paragraph neither counts nor resets",
       {{arabic}, {arabic}, {arabic, 0, false}, {arabic}},
       {"1.", "2.", "-", "3."}},
      {"a shallower paragraph restarts the deeper level",
       {{arabic}, {alpha, 1}, {alpha, 1}, {arabic}, {alpha, 1}},
       {"1.", "a)", "b)", "2.", "a)"}},
      {"a character bullet restarts its level",
       {{arabic}, {BulletCharacter{"\xE2\x80\xA2"}}, {arabic}},
       {"1.", "bullet \xE2\x80\xA2", "1."}},
      {"a paragraph without a bullet restarts its level", {{arabic}, {std::nullopt}, {arabic}}, {"1.", "-", "1."}},
      {"white-space characters are no label",
       {{BulletCharacter{" "}}, {BulletCharacter{"\xE3\x80\x80"}}, {BulletCharacter{""}}, {pptx::model::BulletNone{}}},
       {"-", "-", "-", "-"}},
      {"start values", {{number("arabicPlain", 0)}, {number("arabicPlain", 40000, true)}}, {"1", "32767"}},
      {"a restart to another start jumps", {{arabic}, {number("arabicPeriod", 5, true)}}, {"1.", "5."}},
      {"without restart the count goes on", {{arabic}, {number("arabicPeriod", 5)}}, {"1.", "2."}},
      {"levels past 8 count on level 8", {{arabic, 8}, {arabic, 12}}, {"1.", "2."}},
      {"schemes",
       {{number("alphaUcParenBoth", 28)},
        {number("romanUcPeriod", 1994, true)},
        {number("romanLcPlain", 4, true)},
        {number("alphaLcPeriod", 52, true)},
        {number("romanLcParenR", 9, true)}},
       {"(AB)", "MCMXCIV.", "iv", "az.", "ix)"}},
      {"unrendered schemes are still counted",
       {{number("arabicDbPeriod")}, {number("arabicDbPeriod")}, {number("Plain", 3, true)}, {number("ArabicPeriod")}},
       {"number 1", "number 2", "number 3", "number 4"}},
  };
  for (const Case& c : cases) {
    AutoNumberCounters counters;
    std::vector<std::string> labels;
    for (const Paragraph& p : c.paragraphs)
      labels.push_back(shown(next_auto_number_label(counters, p.bullet, p.level, p.has_text)));
    EXPECT_EQ(labels, c.labels) << c.what;
  }
}

TEST(AutoNumber, CountersAtTheirLimits) {
  AutoNumberCounters counters;
  counters.current[0] = 52766;
  counters.start[0] = 1;
  const std::optional<Bullet> arabic = number("arabicPeriod");
  EXPECT_EQ(next_auto_number_label(counters, arabic, 0, true), AutoNumberLabel(NumberedLabel{"52767.", 52767}));
  EXPECT_EQ(next_auto_number_label(counters, arabic, 0, true), AutoNumberLabel(NumberedLabel{"52767.", 52767}));
  EXPECT_EQ(counters.current[0], 52768u);

  counters.current[0] = std::numeric_limits<std::uint32_t>::max();
  next_auto_number_label(counters, arabic, 0, true);
  EXPECT_EQ(counters.current[0], std::numeric_limits<std::uint32_t>::max());
}

TEST(AutoNumber, LetterAndRomanDigits) {
  const std::pair<std::uint32_t, const char*> letters[] = {{1, "a"},   {26, "z"},  {27, "aa"},  {28, "ab"},
                                                           {52, "az"}, {53, "ba"}, {702, "zz"}, {703, "aaa"}};
  for (const auto& [n, text] : letters) EXPECT_EQ(alpha_number_label(n, false), text) << n;
  EXPECT_EQ(alpha_number_label(703, true), "AAA");

  const std::pair<std::uint32_t, const char*> numerals[] = {
      {1, "i"}, {4, "iv"}, {9, "ix"}, {14, "xiv"}, {40, "xl"}, {1994, "mcmxciv"}, {3999, "mmmcmxcix"}, {5000, "mmmmm"}};
  for (const auto& [n, text] : numerals) EXPECT_EQ(roman_number_label(n, false), text) << n;
  EXPECT_EQ(roman_number_label(1994, true), "MCMXCIV");
}

}  // namespace
}  // namespace velmora::drawingml
