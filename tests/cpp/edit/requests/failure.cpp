// Request refusals: the message cap, the target echo cap, quoting in messages,
// the byte budget and the failure answer's shape.
#include "edit/requests/failure.hpp"

#include <gtest/gtest.h>

#include <string>

#include "edit/requests/export_failure.hpp"

using namespace velmora;
using namespace velmora::edit::requests;

namespace {

std::string repeat(std::string_view piece, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

const std::string kEllipsis = "\xE2\x80\xA6";

}  // namespace

TEST(BatchFailure, MessagesAreCutAfter512Characters) {
  struct Case {
    std::string message;
    std::string expected;
  };
  const std::string multibyte = repeat("a\xC3\xA9\xF0\x9F\x98\x80", 200);  // 600 characters
  const Case cases[] = {
      {repeat("m", 512), repeat("m", 512)},
      {repeat("m", 513), repeat("m", 512) + kEllipsis},
      {multibyte, repeat("a\xC3\xA9\xF0\x9F\x98\x80", 170) + "a\xC3\xA9" + kEllipsis},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(make_batch_failure(c.message, BatchFailureCode::invalid_step, nullptr).message, c.expected);
    EXPECT_EQ(make_batch_failure_str(BatchFailureCode::invalid_step, c.message, nullptr).message, c.expected);
  }
}

TEST(BatchFailure, TargetEchoIsKeptUpTo65536Bytes) {
  // {"kind":"slide","slideId":"…"} is 30 bytes around the id.
  const std::string overhead = R"({"kind":"slide","slideId":""})";
  for (const std::size_t total : {std::size_t{65536}, std::size_t{65537}}) {
    const EditTarget target = SlideTarget{std::string(total - overhead.size(), 's')};
    ASSERT_EQ(edit_target_to_json_value(target).to_json().size(), total);
    const BatchFailure f = make_batch_failure(repeat("m", 600), BatchFailureCode::missing_target, &target);
    EXPECT_EQ(f.target.has_value(), total == 65536) << total;
    EXPECT_EQ(f.message, repeat("m", 512) + kEllipsis);
    EXPECT_EQ(f.code, BatchFailureCode::missing_target);
  }
}

TEST(BatchFailure, QuotesUserTextForMessages) {
  const std::pair<std::string, std::string> cases[] = {
      {repeat("a", 64), "\"" + repeat("a", 64) + "\""},
      {repeat("a", 65), "\"" + repeat("a", 64) + "\"" + kEllipsis},
      {repeat("a", 70), "\"" + repeat("a", 64) + "\"" + kEllipsis},
      {std::string("a\nb\t\"c\\d'\0e\r", 12), R"("a\nb\t\"c\\d'\0e\r")"},
      // Zero-width space (format), no-break space (space separator), a
      // combining acute accent, a private-use character and U+2028.
      {"x\u200By\u00A0z\u0301\uE000\u2028", R"("x\u{200b}y\u{a0}z\u{301}\u{e000}\u{2028}")"},
      {"caf\u00E9 \U0001F600 \u4E2D", "\"caf\u00E9 \U0001F600 \u4E2D\""},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(quote_for_message(text), quoted);
}

TEST(BatchFailure, ByteBudgetChargesUntilEmpty) {
  JsonByteBudget budget{10};
  EXPECT_TRUE(json::reserve_json_bytes(budget, 4));
  EXPECT_TRUE(json::reserve_json_bytes(budget, 6));
  EXPECT_EQ(budget.remaining, 0);
  const auto over = json::reserve_json_bytes(budget, 1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "over budget");
  EXPECT_TRUE(json::reserve_json_bytes(budget, 0));
  EXPECT_EQ(budget.remaining, 0);
}

TEST(BatchFailure, AnswerLeavesOutAbsentMembersAndSortsKeys) {
  const EditTarget range = TextRange{"slide:1:256", "s", "story:s:0", 2, 5};
  BatchFailure step =
      make_batch_failure_str(BatchFailureCode::overlapping_steps, "step 1 conflicts with step 0", &range);
  step.stepIndex = 1;
  step.conflictingStepIndex = 0;
  EXPECT_EQ(
      failed_batch_answer({step, "v-1"}),
      R"({"failure":{"code":"overlapping-steps","conflictingStepIndex":0,"message":"step 1 conflicts with step 0",)"
      R"("stepIndex":1,"target":{"end":5,"kind":"range","shapeId":"s","slideId":"slide:1:256","start":2,)"
      R"("storyId":"story:s:0"}},"ok":false,"version":"v-1"})");
  EXPECT_EQ(failed_batch_answer(make_limit_failure("v-2", "a batch holds at most 128 steps")),
            R"({"failure":{"code":"limit-exceeded","message":"a batch holds at most 128 steps"},"ok":false,)"
            R"("version":"v-2"})");
  const EditTarget search = SearchTarget{{"sl", "sh", "st"}, "x"};
  EXPECT_EQ(edit_target_to_json_value(search).to_json(),
            R"({"kind":"search","text":"x","within":{"shapeId":"sh","slideId":"sl","storyId":"st"}})");
  EXPECT_EQ(text_range_to_json_value(std::get<TextRange>(range)).to_json(),
            R"({"end":5,"shapeId":"s","slideId":"slide:1:256","start":2,"storyId":"story:s:0"})");
}

TEST(ExportFailure, WritesCodeMessageAndTarget) {
  const ExportFailure options{ExportFailureCode::invalid_options, std::nullopt, "maxBytes must be at least 1024"};
  EXPECT_EQ(export_failure_answer_to_json_value(options, "v-3").to_json(),
            R"({"failure":{"code":"invalid-options","message":"maxBytes must be at least 1024","target":null},)"
            R"("version":"v-3"})");
  EXPECT_EQ(export_failure_display(options), "invalid-options: maxBytes must be at least 1024");
  const ExportFailure bare{std::nullopt, std::nullopt, "the deck cannot be read"};
  EXPECT_EQ(export_failure_display(bare), "the deck cannot be read");
  const TextRange range{"sl", "sh", "st", 0, 3};
  EXPECT_EQ(text_range_to_json_value(range, "range").to_json(),
            R"({"end":3,"kind":"range","shapeId":"sh","slideId":"sl","start":0,"storyId":"st"})");
}
