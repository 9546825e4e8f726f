#include "pptx/model/text_spans.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "text_test_support.hpp"

using namespace velmora::pptx::model;
using namespace text_test;

namespace {

std::int64_t span_bytes(const ParagraphSpan& span) {
  json::Budget budget{1 << 20};
  EXPECT_TRUE(json::measure_json(budget, span).has_value());
  return (1 << 20) - budget.remaining;
}

std::int64_t field_bytes(const FieldSpan& span) {
  json::Budget budget{1 << 20};
  EXPECT_TRUE(json::measure_json(budget, span).has_value());
  return (1 << 20) - budget.remaining;
}

TEST(ParagraphSpanMeasure, ChargesEveryMember) {
  EXPECT_EQ(span_bytes(ParagraphSpan{"para:1:0", 0, 5, {}, {}, true}), 88);
  EXPECT_EQ(span_bytes(ParagraphSpan{"", 0, 0, {}, {}, false}), 81);
  EXPECT_EQ(span_bytes(ParagraphSpan{"", 0, 0, {}, {}, true}), 80);
  // The charge is the length of the compact text.
  const ParagraphSpan full{"para:3:12", 40, 97, {44, 60}, {{41, 43, "slidenum"}, {50, 52, std::nullopt}}, true};
  EXPECT_EQ(json::to_json(full),
            R"({"paragraphId":"para:3:12","start":40,"end":97,"lineBreaks":[44,60],"fields":[{"start":41,"end":43,)"
            R"("fieldType":"slidenum"},{"start":50,"end":52}],"editable":true})");
  EXPECT_EQ(span_bytes(full), static_cast<std::int64_t>(json::to_json(full).size()));
}

TEST(ParagraphSpanMeasure, BudgetBoundaryAtEveryPiece) {
  const ParagraphSpan span{"p\"1", 7, 4294967295u, {9, 10}, {{3, 7, "datetime1"}}, false};
  const std::int64_t size = span_bytes(span);
  json::Budget exact{size};
  ASSERT_TRUE(json::measure_json(exact, span).has_value());
  EXPECT_EQ(exact.remaining, 0);
  for (std::int64_t budget = 0; budget < size; ++budget) {
    json::Budget b{budget};
    auto r = json::measure_json(b, span);
    ASSERT_FALSE(r.has_value()) << budget;
    EXPECT_EQ(r.error().message, "over budget");
    EXPECT_LE(b.remaining, budget);
  }
}

TEST(ParagraphSpanMeasure, PieceSizes) {
  const ParagraphSpan base{"", 0, 0, {}, {}, true};
  // Offsets 9 and 10 cost one and two digits plus the comma between them.
  ParagraphSpan breaks = base;
  breaks.lineBreaks = {9, 10};
  EXPECT_EQ(span_bytes(breaks) - span_bytes(base), 4);
  ParagraphSpan widest = base;
  widest.lineBreaks = {4294967295u};
  EXPECT_EQ(span_bytes(widest) - span_bytes(base), 10);

  // Escapes in the id: quote and backslash 2 bytes, U+0001 six, others their UTF-8 length.
  const struct {
    const char* id;
    std::int64_t bytes;
  } ids[] = {{"\"", 2}, {"\\", 2}, {"\x01", 6}, {"\xC3\xA9", 2}, {"\xE2\x82\xAC", 3}, {"a", 1}};
  for (const auto& c : ids) {
    ParagraphSpan s = base;
    s.paragraphId = c.id;
    EXPECT_EQ(span_bytes(s) - span_bytes(base), c.bytes) << c.id;
  }
}

TEST(FieldSpanMeasure, TypeOnlyWhenPresent) {
  EXPECT_EQ(field_bytes(FieldSpan{3, 7, std::nullopt}), 19);
  EXPECT_EQ(field_bytes(FieldSpan{3, 7, "slidenum"}), 19 + 23);
  EXPECT_EQ(json::to_json(FieldSpan{3, 7, std::nullopt}), R"({"start":3,"end":7})");

  json::Budget budget{1 << 20};
  json::Measurer m(budget);
  m.begin_object();
  m.plain_key("fields");
  json::write_value(m, std::vector<FieldSpan>{FieldSpan{1, 2, "x"}});
  m.end_object();
  ASSERT_TRUE(m.result().has_value());
  EXPECT_EQ((1 << 20) - budget.remaining,
            static_cast<std::int64_t>(std::string(R"({"fields":[{"start":1,"end":2,"fieldType":"x"}]})").size()));
}

// The runs member of a paragraph snapshot, each run measured by its owner's
// measurer (here: a run is a bare string).
TEST(RunsEntryMeasure, CommaKeyBracketsAndEachRun) {
  const std::vector<std::string> runs{"ab", "c\"d"};
  auto measure_run = [](json::Measurer& m, const std::string& run) { m.string(run); };
  json::Budget budget{1 << 20};
  json::Measurer m(budget);
  m.begin_object();
  m.plain_key("id");
  m.string("x");
  measure_runs_entry(m, runs, measure_run);
  m.end_object();
  ASSERT_TRUE(m.result().has_value());
  EXPECT_EQ((1 << 20) - budget.remaining,
            static_cast<std::int64_t>(std::string(R"({"id":"x","runs":["ab","c\"d"]})").size()));

  json::Budget tight{20};
  json::Measurer short_m(tight);
  short_m.begin_object();
  short_m.plain_key("id");
  short_m.string("x");
  measure_runs_entry(short_m, runs, measure_run);
  short_m.end_object();
  ASSERT_FALSE(short_m.result().has_value());
  EXPECT_EQ(short_m.result().error().message, "over budget");
}

}  // namespace
