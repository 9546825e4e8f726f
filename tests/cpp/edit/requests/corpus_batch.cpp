// One batch over every sample deck: a "·" at the end of each editable first
// paragraph applies as one undo step, and undoing it gives back the deck's
// first read answer (all but its version).
#include <gtest/gtest.h>

#include <string>

#include "../deck_fixture.hpp"
#include "edit/digest.hpp"
#include "edit/requests/batch.hpp"
#include "edit/requests/request.hpp"
#include "json/reader.hpp"
#include "pptx/package/loader.hpp"
#include "sample_decks.hpp"

using namespace velmora;
using namespace velmora::edit;
using namespace velmora::edit::requests;

namespace {

std::string quoted_value(const json::Value& v) { return v.to_json(); }

// An insert of "·" at the end of every editable first paragraph, at most
// `kMaxBatchSteps` of them.
std::vector<std::string> end_inserts(const json::Value& read) {
  std::vector<std::string> steps;
  for (const json::Value& story : read.find("stories")->as_array()) {
    const auto& paragraphs = story.find("paragraphs")->as_array();
    if (paragraphs.empty() || !paragraphs[0].find("editable")->as_bool()) continue;
    if (steps.size() == kMaxBatchSteps) break;
    const std::string end = paragraphs[0].find("end")->to_json();
    steps.push_back(R"({"op":"insertText","target":{"kind":"range","slideId":)" + quoted_value(*story.find("slideId")) +
                    R"(,"shapeId":)" + quoted_value(*story.find("shapeId")) + R"(,"storyId":)" +
                    quoted_value(*story.find("storyId")) + R"(,"start":)" + end + R"(,"end":)" + end +
                    R"(},"at":"end","text":"·"})");
  }
  return steps;
}

}  // namespace

TEST(CorpusBatch, EndInsertsApplyAndOneUndoRestoresTheRead) {
  std::size_t decks_edited = 0;
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = test::read_file_bytes(path);
    auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
    ASSERT_TRUE(package);
    auto opened = open_deck_session(std::move(*package), sha256_hex(bytes), 1);
    ASSERT_TRUE(opened);
    DeckSession& session = **opened;

    const json::Value before = deck_test::read_without_version(session);
    const std::vector<std::string> steps = end_inserts(before);
    if (steps.empty()) continue;
    std::string request = R"({"expectVersion":")" + version_token(session) + R"(","steps":[)";
    for (std::size_t i = 0; i < steps.size(); ++i) request += (i ? "," : "") + steps[i];
    request += "]}";

    auto applied = apply_edits_json(session, request);
    ASSERT_TRUE(applied);
    ASSERT_TRUE(applied->applied) << applied->text.substr(0, 400);
    const json::Value edited = deck_test::read_without_version(session);
    EXPECT_NE(edited.to_json(), before.to_json());

    auto undone = undo_step(session);
    ASSERT_TRUE(undone);
    EXPECT_TRUE(*undone);
    EXPECT_EQ(deck_test::read_without_version(session).to_json(), before.to_json());
    ++decks_edited;
  }
  EXPECT_GT(decks_edited, 0u);
}
