// The batch entries on the fixture deck: refusals answered byte for byte in
// the order they are tested, a batch that changes nothing, and validation
// leaving the deck, its version and its undo history as they were.
#include "edit/requests/batch.hpp"

#include <gtest/gtest.h>

#include <string>

#include "fixture_decks.hpp"
#include "json/reader.hpp"

using namespace velmora;
using namespace velmora::edit;
using namespace velmora::edit::requests;

namespace {

const std::string kBatchSlide = "slide:0:256";
const std::string kText = kBatchSlide + ":shape:0";

std::string batch_range(std::uint32_t start, std::uint32_t end) {
  return R"({"kind":"range","slideId":")" + kBatchSlide + R"(","shapeId":")" + kText + R"(","storyId":"story:)" +
         kText + R"(:0","start":)" + std::to_string(start) + R"(,"end":)" + std::to_string(end) + "}";
}
std::string batch_insert(std::uint32_t at, const std::string& text) {
  return R"({"op":"insertText","target":)" + batch_range(at, at) + R"(,"at":"start","text":")" + text + R"("})";
}
std::string batch_request(const std::string& version, const std::vector<std::string>& steps,
                          const std::string& history = "separate") {
  std::string text = R"({"expectVersion":")" + version + R"(","history":")" + history + R"(","steps":[)";
  for (std::size_t i = 0; i < steps.size(); ++i) text += (i ? "," : "") + steps[i];
  return text + "]}";
}
std::string failure(const std::string& version, const std::string& code, const std::string& message,
                    const std::string& extra = "") {
  return R"({"failure":{"code":")" + code + R"(","message":")" + message + "\"" + extra +
         R"(},"ok":false,"version":")" + version + "\"}";
}

struct Batch {
  SessionPtr session =
      request_test::open_fixture(deck_test::one_slide_package({deck_test::text_shape(2, std::string(200, 'a'))}));
  std::string version() const { return version_token(*session); }
  std::string validate(const std::string& text) {
    auto a = validate_edits_json(*session, text);
    return a ? *a : "<error>";
  }
  std::string apply(const std::string& text) {
    auto a = apply_edits_json(*session, text);
    return a ? a->text : "<error>";
  }
};

}  // namespace

TEST(BatchEntries, RefusalsAreAnsweredInTheOrderTheyAreTested) {
  Batch b;
  const std::string v = b.version();
  std::vector<std::string> empty_inserts;
  for (std::uint32_t i = 0; i < 129; ++i) empty_inserts.push_back(batch_insert(i, ""));
  const std::vector<std::string> steps128(empty_inserts.begin(), empty_inserts.end() - 1);
  const std::string units = std::string(1048576 - 2, 'b') + "\\uD83D\\uDE00";
  const std::string stale = failure(v, "stale-version", "the deck changed since the expected version was read");
  const std::string missing_step1 = R"(,"stepIndex":1,"target":{"kind":"slide","slideId":"nope"})";
  const std::pair<std::string, std::string> cases[] = {
      {batch_request("stale", empty_inserts), failure(v, "limit-exceeded", "a batch holds at most 128 steps")},
      {batch_request("stale", {batch_insert(0, units)}), stale},
      {batch_request("stale", {batch_insert(0, units + "b")}),
       failure(v, "limit-exceeded", "a batch inserts at most 1048576 UTF-16 units")},
      {batch_request("stale", {R"({"op":"setSlideNotes","target":{"slideId":"nope"},"text":"n"})"}), stale},
      {batch_request(v, {batch_insert(3, ""), R"({"op":"setSlideNotes","target":{"slideId":"nope"},"text":"n"})",
                         batch_insert(3, "")}),
       failure(v, "missing-target", R"(slide \"nope\" was not found)", missing_step1)},
      {"{" + std::string(16777216, ' '),
       failure(v, "limit-exceeded", "a request holds at most 16777216 bytes of JSON")},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(b.validate(text), expected) << text.substr(0, 120);
    EXPECT_EQ(b.apply(text), expected) << text.substr(0, 120);
  }
  const std::string planned = b.validate(batch_request(v, steps128));
  EXPECT_EQ(planned.substr(0, planned.find("\"previews\"")), R"({"baseVersion":")" + v + R"(","ok":true,)");
  EXPECT_TRUE(planned.ends_with(R"("wouldApply":false})"));
  EXPECT_EQ(b.version(), v);
}

TEST(BatchEntries, ABatchThatChangesNothingAppliesNothing) {
  Batch b;
  const std::string v = b.version();
  const std::string text =
      batch_request(v, {batch_insert(5, ""), R"({"op":"deleteText","target":)" + batch_range(7, 7) + "}"});
  const std::string target5 = R"({"end":5,"kind":"range","shapeId":")" + kText + R"(","slideId":")" + kBatchSlide +
                              R"(","start":5,"storyId":"story:)" + kText + R"(:0"})";
  const std::string target7 = R"({"end":7,"kind":"range","shapeId":")" + kText + R"(","slideId":")" + kBatchSlide +
                              R"(","start":7,"storyId":"story:)" + kText + R"(:0"})";
  EXPECT_EQ(b.validate(text), R"({"baseVersion":")" + v + R"(","ok":true,"previews":[{"stepIndex":0,"target":)" +
                                  target5 + R"(,"wouldChange":false},{"stepIndex":1,"target":)" + target7 +
                                  R"(,"wouldChange":false}],"wouldApply":false})");
  auto applied = apply_edits_json(*b.session, text);
  ASSERT_TRUE(applied);
  EXPECT_FALSE(applied->applied);
  EXPECT_EQ(applied->text, R"({"applied":false,"baseVersion":")" + v +
                               R"(","changedSlides":[],"changedStories":[],"ok":true,"receipts":[{"changed":false,)"
                               R"("stepIndex":0,"target":)" +
                               target5 + R"(},{"changed":false,"stepIndex":1,"target":)" + target7 +
                               R"(}],"source":"host","version":")" + v + R"("})");
  EXPECT_EQ(b.version(), v);
  auto undone = undo_step(*b.session);
  ASSERT_TRUE(undone);
  EXPECT_FALSE(*undone);
}

TEST(BatchEntries, UnreadableRequestsAreReaderErrors) {
  Batch b;
  auto error = validate_edits_json(*b.session, "{\"expectVersion\":\"v\",\n \"steps\": [1]}");
  ASSERT_FALSE(error);
  EXPECT_EQ(std::get<json::Error>(error.error()).display(),
            "invalid type: integer `1`, expected internally tagged enum EditStep at line 2 column 12");
  auto applied = apply_edits_json(*b.session, "[");
  ASSERT_FALSE(applied);
  EXPECT_EQ(std::get<json::Error>(applied.error()).display(), "EOF while parsing a list at line 1 column 1");
}

namespace {

std::string story_text(DeckSession& session, const std::string& shape_index) {
  auto read = read_content_json(session, "{}");
  auto content = json::parse_content(*read);
  const json::Value value = json::value_from_content(*content);
  for (const json::Value& story : value.find("stories")->as_array())
    if (story.find("shapeId")->as_string() == kBatchSlide + ":shape:" + shape_index)
      return story.find("text")->as_string();
  return "<none>";
}

std::string field_range(std::uint32_t at) {
  return R"({"kind":"range","slideId":")" + kBatchSlide + R"(","shapeId":")" + kText + R"(","storyId":"story:)" +
         kText + R"(:0","start":)" + std::to_string(at) + R"(,"end":)" + std::to_string(at) + "}";
}

}  // namespace

TEST(BatchEntries, AppliedReceiptsShiftAndHistoryDecidesUndo) {
  for (const std::string history : {"separate", "none"}) {
    Batch b;
    const std::string v = b.version();
    auto applied =
        apply_edits_json(*b.session, batch_request(v, {batch_insert(2, "a"), batch_insert(7, "b")}, history));
    ASSERT_TRUE(applied);
    EXPECT_TRUE(applied->applied);
    const std::string after = b.version();
    EXPECT_NE(after, v);
    const std::string story = "story:" + kText + ":0";
    EXPECT_EQ(applied->text, R"({"applied":true,"baseVersion":")" + v + R"(","changedSlides":[")" + kBatchSlide +
                                 R"("],"changedStories":[")" + story + R"("],"ok":true,"receipts":[)" +
                                 R"({"changed":true,"stepIndex":0,"target":{"end":3,"kind":"range","shapeId":")" +
                                 kText + R"(","slideId":")" + kBatchSlide + R"(","start":2,"storyId":")" + story +
                                 R"("}},{"changed":true,"stepIndex":1,"target":{"end":9,"kind":"range","shapeId":")" +
                                 kText + R"(","slideId":")" + kBatchSlide + R"(","start":8,"storyId":")" + story +
                                 R"("}}],"source":"host","version":")" + after + R"("})");
    EXPECT_EQ(story_text(*b.session, "0"), std::string(8, 'a') + "b" + std::string(193, 'a'));
    auto undone = undo_step(*b.session);
    ASSERT_TRUE(undone);
    EXPECT_EQ(*undone, history == "separate") << history;
    EXPECT_EQ(story_text(*b.session, "0"),
              history == "separate" ? std::string(200, 'a') : std::string(8, 'a') + "b" + std::string(193, 'a'));
  }
}

TEST(BatchEntries, ValidationStagesButCommitsNothing) {
  Batch b;
  const std::string v = b.version();
  const std::string answer = b.validate(batch_request(v, {batch_insert(2, "x"), batch_insert(5, "")}));
  EXPECT_NE(answer.find(R"("wouldChange":true},{"stepIndex":1)"), std::string::npos) << answer;
  EXPECT_TRUE(answer.ends_with(R"("wouldChange":false}],"wouldApply":true})")) << answer;
  EXPECT_EQ(b.version(), v);
  EXPECT_EQ(story_text(*b.session, "0"), std::string(200, 'a'));
  auto undone = undo_step(*b.session);
  ASSERT_TRUE(undone);
  EXPECT_FALSE(*undone);
}

TEST(BatchEntries, AFieldLostAtStagingIsRefusedAndTheDeckKept) {
  SessionPtr session = request_test::open_fixture();
  const std::string v = version_token(*session);
  const std::string text =
      batch_request(v, {R"({"op":"insertText","target":)" + field_range(6) + R"(,"at":"start","text":"X"})",
                        R"({"op":"insertText","target":)" + field_range(10) + R"(,"at":"start","text":"Y"})"});
  auto applied = apply_edits_json(*session, text);
  ASSERT_TRUE(applied);
  EXPECT_FALSE(applied->applied);
  EXPECT_EQ(applied->text,
            failure(v, "unsupported",
                    R"(saving would turn a field of paragraph \"para:story:)" + kText + R"(:0:0\" into plain text)",
                    R"(,"stepIndex":0,"target":{"end":6,"kind":"range","shapeId":")" + kText + R"(","slideId":")" +
                        kBatchSlide + R"(","start":6,"storyId":"story:)" + kText + R"(:0"})"));
  EXPECT_EQ(version_token(*session), v);
  EXPECT_EQ(story_text(*session, "0"), "Date: 12/1 end\nsecond");
  // Either insert alone keeps the field whole.
  auto one = apply_edits_json(*session, batch_request(v, {R"({"op":"insertText","target":)" + field_range(6) +
                                                          R"(,"at":"start","text":"X"})"}));
  ASSERT_TRUE(one);
  EXPECT_TRUE(one->applied) << one->text;
}
