// Every sample deck opens into a session: its snapshot has the package's
// slides under their ids, the package's top-level shapes, one story per table
// cell row by row, a scratch copy hydrated from the cached update reads
// the same snapshot, and the document holds what a bootstrap document writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "edit/bootstrap.hpp"
#include "edit/digest.hpp"
#include "edit/reader.hpp"
#include "edit/schema.hpp"
#include "edit/session.hpp"
#include "pptx/package/loader.hpp"
#include "sample_decks.hpp"

using namespace velmora;
using namespace velmora::edit;

namespace {

// The story ids a graphic frame's table gives, row by row.
std::vector<std::string> cell_stories(const std::string& shape_id, const pptx::model::GraphicFrameData& data) {
  std::vector<std::string> ids;
  if (const auto* table = std::get_if<pptx::model::Table>(&data)) {
    for (std::size_t r = 0; r < table->rows.size(); ++r) {
      for (std::size_t c = 0; c < table->rows[r].cells.size(); ++c) ids.push_back(cell_story_id(shape_id, r, c));
    }
  }
  return ids;
}

}  // namespace

TEST(DeckCorpus, EverySampleDeckOpensAndReadsBack) {
  const std::vector<std::filesystem::path> decks = test::sample_deck_paths();
  ASSERT_FALSE(decks.empty());
  std::size_t tables = 0;
  for (const auto& path : decks) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = test::read_file_bytes(path);
    auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
    ASSERT_TRUE(package);
    const pptx::model::PptxPackage expected = *package;
    // The host's open: the fingerprint and the package JSON are made when
    // first read, here by the state update compared below.
    auto session = open_source_deck_session(std::move(*package), 1);
    ASSERT_TRUE(session) << session.error().display();
    DeckSession& live = **session;
    auto deck = read_deck_snapshot(live.document, *live.package);
    ASSERT_TRUE(deck) << deck.error().display();
    EXPECT_EQ(deck->widthEmu, expected.presentation.widthEmu);
    ASSERT_EQ(deck->slides.size(), expected.slides.size());
    for (std::size_t i = 0; i < expected.slides.size(); ++i) {
      const SlideSnapshot& slide = deck->slides[i];
      EXPECT_EQ(slide.id, slide_id(i, expected.presentation.slides[i].id));
      EXPECT_EQ(slide.sourcePartPath, expected.slides[i].partPath);
      ASSERT_EQ(slide.shapes.size(), expected.slides[i].shapes.size());
      for (std::size_t j = 0; j < slide.shapes.size(); ++j) {
        const ShapeSnapshot& shape = slide.shapes[j];
        if (!shape.graphic) continue;
        const auto ids = cell_stories(shape.id, *shape.graphic);
        if (ids.empty()) continue;
        ++tables;
        std::vector<std::string> read;
        for (const auto& story : shape.textStories) read.push_back(story.id);
        EXPECT_EQ(read, ids);
      }
    }
    auto fork = fork_session(live);
    ASSERT_TRUE(fork) << fork.error().display();
    auto copy = read_deck_snapshot((*fork)->document, *(*fork)->package);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(*copy == *deck);
    // The session's document holds exactly what a bootstrap document writes
    // (everything under client 2^53 - 1), and edits made on it carry the
    // session's own client id.
    crdt::Document bootstrap(crdt::DocumentOptions::with_client(crdt::kMaxClientId));
    ASSERT_TRUE(bootstrap_deck(bootstrap, expected, sha256_hex(bytes)));
    std::vector<std::uint8_t> written;
    {
      auto txn = bootstrap.transact();
      ASSERT_TRUE(txn);
      written = crdt::encode_state_as_update_v1(txn->store(), crdt::StateVector{});
    }
    EXPECT_TRUE(*cached_state_update(live) == written);
    {
      auto txn = open_origin_transaction(live, EditOrigin::local);
      ASSERT_TRUE(txn);
      ASSERT_TRUE(crdt::get_or_insert_map(*txn, std::string(kMetaRoot)).insert_str(*txn, "probe", "x"));
      EXPECT_EQ(txn->store().next_clock(1), 1u);
    }
  }
  EXPECT_GT(tables, 0u);
  std::printf("%zu decks, %zu tables\n", decks.size(), tables);
}
