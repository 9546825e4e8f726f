// Saving a session: the refusals before anything is written, and the source
// snapshot an unedited deck is compared with.
#include "edit/save.hpp"

#include <gtest/gtest.h>

#include "deck_fixture.hpp"
#include "edit/digest.hpp"
#include "edit/reader.hpp"
#include "edit/schema.hpp"
#include "edit/text_edits.hpp"
#include "pptx/package/loader.hpp"
#include "sample_decks.hpp"

using namespace velmora;
using namespace velmora::edit;

namespace {

// A session on the first sample deck with text, and the id of its first story.
std::pair<SessionPtr, std::string> sample_session_with_text() {
  for (const auto& path : test::sample_deck_paths()) {
    const auto bytes = test::read_file_bytes(path);
    auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
    if (!package) continue;
    auto session = open_deck_session(std::move(*package), sha256_hex(bytes), 1);
    if (!session) continue;
    auto deck = read_deck_snapshot((*session)->document, *(*session)->package);
    if (!deck) continue;
    for (const auto& slide : deck->slides)
      for (const auto& shape : slide.shapes)
        if (!shape.textStories.empty()) return {std::move(*session), shape.textStories[0].id};
  }
  return {};
}

TEST(SaveDeck, ASessionWithoutSourceBytesCannotSave) {
  auto session = open_deck_session(deck_test::one_slide_package(), std::string(64, '0'), 1);
  ASSERT_TRUE(session);
  auto saved = save_deck_to_pptx(**session);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().display(),
            "could not write PPTX: this session carries no source file bytes; open it from the file, or from the "
            "update plus the source file, to save");
}

TEST(SaveDeck, PendingSourceRunsRefuseTheSave) {
  struct Case {
    std::optional<std::string> baselines;
    std::optional<std::string> spacing;
    std::optional<std::string> refused;  // the attribute named, or a save
  };
  // Client 1 typed one character at clock 0; client 1's clock 50 and client 77
  // name nothing.
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, std::nullopt},
      {R"({"a":[[1,50]],"b":[[77,0]]})", R"( {} )", std::nullopt},
      {R"({"b":[[77,0]],"a":[[1,0]]})", std::nullopt, "baseline"},
      {std::nullopt, R"({"a":[[1,0]]})", "spacing"},
      {R"({"a":[[1,0]]})", R"({"a":[[1,0]]})", "baseline"},
      {"not json", std::nullopt, "baseline"},
      {R"({"a":[[1,0,2]]})", std::nullopt, "baseline"},
      {R"({"a":[[1]]})", std::nullopt, "baseline"},
      {R"({"a":[[-1,0]]})", std::nullopt, "baseline"},
      {R"({"a":[[1.5,0]]})", std::nullopt, "baseline"},
      {R"({"a":[[1,4294967296]]})", std::nullopt, "baseline"},
      {R"({"a":[]} x)", std::nullopt, "baseline"},
  };
  for (const Case& c : cases) {
    auto [session, story] = sample_session_with_text();
    ASSERT_TRUE(session);
    ASSERT_TRUE(edit_insert_text(*session, EditOrigin::local, story, 0, "x", TextStyle{}));
    deck_test::edit(session->document, [&](crdt::WriteTransaction& txn) {
      auto meta = deck_test::root(txn, kMetaRoot);
      if (c.baselines) ASSERT_TRUE(meta.insert_str(txn, "baselinesPendingSource", *c.baselines));
      if (c.spacing) ASSERT_TRUE(meta.insert_str(txn, "spacingPendingSource", *c.spacing));
    });
    auto saved = save_deck_to_pptx(*session);
    const std::string label = c.baselines.value_or("-") + " / " + c.spacing.value_or("-");
    if (!c.refused) {
      EXPECT_TRUE(saved) << label << ": " << saved.error().display();
      continue;
    }
    ASSERT_FALSE(saved) << label;
    EXPECT_EQ(saved.error().display(), "could not write PPTX: run " + *c.refused +
                                           " could not be recovered from the source file for some restored text, "
                                           "and saving now would drop it")
        << label;
  }
}

TEST(SourceDeckSnapshot, SlideReferencesAndSizes) {
  auto package = deck_test::one_slide_package();
  auto ok = source_deck_snapshot(package);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->slides[0].id, "slide:0:256");
  EXPECT_EQ(ok->widthEmu, 9144000);

  struct Case {
    std::function<void(pptx::model::PptxPackage&)> edit;
    std::string message;
  };
  const std::vector<Case> cases = {
      {[](auto& p) { p.slides.push_back(p.slides[0]); }, "invalid deck state: missing slide reference for slide 1"},
      {[](auto& p) { p.presentation.widthEmu = 1'000'000'000'000'001; },
       "invalid deck state: invalid integer widthEmu"},
      {[](auto& p) { p.presentation.heightEmu = -1'000'000'000'000'001; },
       "invalid deck state: invalid integer heightEmu"},
  };
  for (const Case& c : cases) {
    auto p = deck_test::one_slide_package();
    c.edit(p);
    auto snapshot = source_deck_snapshot(p);
    ASSERT_FALSE(snapshot) << c.message;
    EXPECT_EQ(snapshot.error().display(), c.message);
  }
  package.presentation.widthEmu = 1'000'000'000'000'000;
  EXPECT_TRUE(source_deck_snapshot(package));
}

TEST(SourceDeckSnapshot, CommentsAreFilteredLinkedAndSorted) {
  auto package = deck_test::one_slide_package();
  package.commentFlavor = pptx::model::CommentFlavor::modern;
  package.commentAuthors.push_back({"a1", "Ann", "A", std::nullopt, std::nullopt, std::nullopt, std::nullopt});
  auto add = [&](std::string id, std::optional<std::string> parent, std::optional<std::string> created,
                 std::string part = "ppt/slides/slide1.xml") {
    pptx::model::Comment c;
    c.authorId = id == "4" ? "nobody" : "a1";
    c.status = id == "2" ? std::optional<std::string>("resolved") : std::nullopt;
    c.id = std::move(id);
    c.slidePartPath = std::move(part);
    c.parentId = std::move(parent);
    c.created = std::move(created);
    package.comments.push_back(c);
  };
  add("1", std::nullopt, "2024-02");
  add("2", "1", "2024-01");                               // a reply to a top-level comment
  add("3", "2", std::nullopt);                            // a reply to a reply loses its link
  add("4", "9", "2024-03");                               // a parent that is not there
  add("5", std::nullopt, "2024-01", "ppt/slides/x.xml");  // not on a slide of the deck
  auto deck = source_deck_snapshot(package);
  ASSERT_TRUE(deck);
  EXPECT_EQ(deck->commentFlavor, pptx::model::CommentFlavor::modern);
  ASSERT_EQ(deck->comments.size(), 4u);
  std::vector<std::string> ids;
  for (const auto& c : deck->comments) ids.push_back(c.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"comment:2:3", "comment:1:2", "comment:0:1", "comment:3:4"}));
  EXPECT_EQ(deck->comments[0].parentId, std::nullopt);
  EXPECT_EQ(deck->comments[1].parentId, "comment:0:1");
  EXPECT_TRUE(deck->comments[1].resolved);
  EXPECT_EQ(deck->comments[1].author, "Ann");
  EXPECT_EQ(deck->comments[3].parentId, std::nullopt);
  EXPECT_EQ(deck->comments[3].author, "");
  EXPECT_EQ(deck->comments[0].slideId, "slide:0:256");
}

}  // namespace
