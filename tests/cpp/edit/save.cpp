// Saving a session: the refusals before anything is written, and the source
// snapshot an unedited deck is compared with.
#include "edit/save.hpp"

#include <gtest/gtest.h>

#include "deck_fixture.hpp"
#include "edit/digest.hpp"
#include "edit/reader.hpp"
#include "edit/save_deck_plan.hpp"
#include "edit/schema.hpp"
#include "edit/shape_edits.hpp"
#include "edit/slide_edits.hpp"
#include "edit/source_records.hpp"
#include "edit/text_edits.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/writer/package_writer.hpp"
#include "sample_decks.hpp"

using namespace velmora;
using namespace velmora::edit;

namespace {

// A session on the first sample deck with text, and the id of its first story.
// The deck found is remembered: later calls open it alone, without loading
// again the decks before it that hold no text.
std::pair<SessionPtr, std::string> sample_session_with_text() {
  static std::optional<std::filesystem::path> found;
  for (const auto& path : found ? std::vector{*found} : test::sample_deck_paths()) {
    const auto bytes = test::read_file_bytes(path);
    auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
    if (!package) continue;
    auto session = open_deck_session(std::move(*package), sha256_hex(bytes), 1);
    if (!session) continue;
    auto deck = read_deck_snapshot((*session)->document, *(*session)->package);
    if (!deck) continue;
    for (const auto& slide : deck->slides)
      for (const auto& shape : slide.shapes)
        if (!shape.textStories.empty()) {
          found = path;
          return {std::move(*session), shape.textStories[0].id};
        }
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

// The package writer's refusal reaches the caller as the deck's Write error,
// carrying the writer's message.
TEST(SaveDeck, AWriterRefusalIsAWriteError) {
  const auto bytes = test::read_file_bytes(test::sample_deck_paths().front());
  auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
  ASSERT_TRUE(package);
  package->presentation.slides.back().id = 2147483647;  // no slide id is left for a new slide
  auto session = open_deck_session(std::move(*package), sha256_hex(bytes), 1);
  ASSERT_TRUE(session);
  ASSERT_TRUE(edit_insert_slide(**session, EditOrigin::local, 0, std::nullopt));
  auto saved = save_deck_to_pptx(**session);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind, DeckErrorKind::Write);
  EXPECT_EQ(saved.error().text, "could not write ppt/presentation.xml: the slide id space is exhausted");
  EXPECT_EQ(saved.error().display(),
            "could not write PPTX: could not write ppt/presentation.xml: the slide id space is exhausted");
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
      if (c.baselines) {
        ASSERT_TRUE(meta.insert_str(txn, "baselinesPendingSource", *c.baselines));
      }
      if (c.spacing) {
        ASSERT_TRUE(meta.insert_str(txn, "spacingPendingSource", *c.spacing));
      }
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

// The save from whole-deck snapshots of the session and of its source: the
// bytes a slide-by-slide save must give.
std::vector<std::uint8_t> whole_deck_save(const DeckSession& session) {
  auto current = read_deck_snapshot(session.document, *session.package);
  auto baseline = source_deck_snapshot(*session.package);
  EXPECT_TRUE(current && baseline);
  if (!current || !baseline) return {};
  if (*current == *baseline)
    return pptx::writer::package_to_bytes(*session.package).value_or(std::vector<std::uint8_t>{});
  const auto source = pptx::writer::source_package_of(*session.package);
  auto plan = write_deck_to_package(*current, *baseline, source);
  EXPECT_TRUE(plan) << plan.error().display();
  if (!plan) return {};
  return pptx::writer::write_pptx(source, *plan).value_or(std::vector<std::uint8_t>{});
}

TEST(SaveDeck, SlideBySlideSavesWhatWholeDeckSnapshotsSave) {
  using Edit = std::function<void(DeckSession&, const DeckSnapshot&)>;
  const auto first_story = [](const DeckSnapshot& deck) -> std::string {
    for (const auto& slide : deck.slides)
      for (const auto& shape : slide.shapes)
        if (!shape.textStories.empty()) return shape.textStories[0].id;
    return {};
  };
  const std::vector<std::pair<std::string, Edit>> edits = {
      {"none", [](DeckSession&, const DeckSnapshot&) {}},
      {"typed",
       [&](DeckSession& s, const DeckSnapshot& d) {
         const std::string story = first_story(d);
         if (!story.empty()) {
           ASSERT_TRUE(edit_insert_text(s, EditOrigin::local, story, 0, "x", TextStyle{}));
         }
       }},
      {"last slide first",
       [](DeckSession& s, const DeckSnapshot& d) {
         ASSERT_TRUE(edit_move_slide(s, EditOrigin::local, d.slides.back().id, 0));
       }},
      {"first slide removed, a shape of the last moved",
       [](DeckSession& s, const DeckSnapshot& d) {
         ASSERT_TRUE(edit_delete_slide(s, EditOrigin::local, d.slides.front().id));
         const SlideSnapshot& last = d.slides.back();
         if (last.shapes.empty()) return;
         // Some shapes refuse a move (no usable size); the save is compared
         // either way.
         const ShapeSnapshot& shape = last.shapes.back();
         (void)edit_set_shape_rect(s, EditOrigin::local, last.id, shape.id,
                                   Rect{shape.x + 12700, shape.y, shape.width, shape.height});
       }},
      {"slide added",
       [](DeckSession& s, const DeckSnapshot& d) {
         ASSERT_TRUE(
             edit_insert_slide(s, EditOrigin::local, static_cast<std::uint32_t>(d.slides.size()), std::nullopt));
       }},
  };
  std::size_t saved_decks = 0;
  for (const auto& path : test::sample_deck_paths()) {
    const auto bytes = test::read_file_bytes(path);
    for (const auto& [label, edit] : edits) {
      SCOPED_TRACE(path.filename().string() + ": " + label);
      auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
      ASSERT_TRUE(package);
      auto session = open_deck_session(std::move(*package), sha256_hex(bytes), 1);
      ASSERT_TRUE(session);
      auto deck = read_deck_snapshot((*session)->document, *(*session)->package);
      ASSERT_TRUE(deck);
      if (deck->slides.size() < 2) break;
      edit(**session, *deck);
      auto saved = save_deck_to_pptx(**session);
      ASSERT_TRUE(saved) << saved.error().display();
      EXPECT_TRUE(*saved == whole_deck_save(**session));
      ++saved_decks;
    }
  }
  EXPECT_GT(saved_decks, 0u);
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
