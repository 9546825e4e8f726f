// Every sample deck saved from a session: unedited, the deck reads exactly as
// its source and every entry keeps its stored form in source order; edited
// (a shape moved, a run typed into, notes set, a slide removed), the saved
// deck opens again with the edits and the untouched slides keep their bytes.
#include <gtest/gtest.h>

#include <map>

#include "deck_fixture.hpp"
#include "edit/reader.hpp"
#include "edit/removal.hpp"
#include "edit/save.hpp"
#include "edit/shape_edits.hpp"
#include "edit/source_records.hpp"
#include "edit/text_edits.hpp"
#include "opc/zip_reader.hpp"
#include "sample_decks.hpp"

using namespace velmora;
using namespace velmora::edit;

namespace {

struct StoredEntry {
  std::uint16_t method, mod_time, mod_date;
  std::uint32_t crc32;
  std::vector<std::uint8_t> stored;
  bool operator==(const StoredEntry&) const = default;
};

// File entries by name, and their names in archive order.
std::pair<std::map<std::string, StoredEntry>, std::vector<std::string>> file_entries(
    const std::vector<std::uint8_t>& zip) {
  std::pair<std::map<std::string, StoredEntry>, std::vector<std::string>> out;
  auto archive = opc::ZipArchive::open(zip);
  EXPECT_TRUE(archive);
  if (!archive) return out;
  opc::ZipEntryIndex index(*archive);
  for (const opc::ZipEntry& e : index.entries()) {
    if (e.name.ends_with('/')) continue;
    auto stored = archive->compressed_data(e);
    out.first.emplace(e.name, StoredEntry{e.method, e.mod_time, e.mod_date, e.crc32, {stored.begin(), stored.end()}});
    out.second.push_back(e.name);
  }
  return out;
}

TEST(SaveCorpus, AnUnchangedDeckIsWrittenBackEntryForEntry) {
  const auto decks = test::sample_deck_paths();
  ASSERT_FALSE(decks.empty());
  for (const auto& path : decks) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = test::read_file_bytes(path);
    SessionPtr session = deck_test::open_session(bytes);
    ASSERT_TRUE(session);
    // The unchanged road is taken only when the deck reads as its source.
    auto current = read_deck_snapshot(session->document, *session->package);
    auto source = source_deck_snapshot(*session->package);
    ASSERT_TRUE(current && source);
    EXPECT_TRUE(*current == *source);
    auto saved = save_deck_to_pptx(*session);
    ASSERT_TRUE(saved) << saved.error().display();
    EXPECT_EQ(file_entries(*saved), file_entries(bytes));
  }
}

// The first shape of the deck holding a text story, as (slide index, shape).
std::optional<std::pair<std::size_t, ShapeSnapshot>> first_text_shape(const DeckSnapshot& deck) {
  for (std::size_t i = 0; i < deck.slides.size(); ++i)
    for (const ShapeSnapshot& shape : deck.slides[i].shapes)
      if (shape.kind == ShapeKind::shape && !shape.textStories.empty() && shape.width > 0 && shape.height > 0)
        return std::pair{i, shape};
  return std::nullopt;
}

TEST(SaveCorpus, EditedDecksReopenWithTheirEdits) {
  std::size_t edited = 0;
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = test::read_file_bytes(path);
    SessionPtr session = deck_test::open_session(bytes);
    ASSERT_TRUE(session);
    auto before = read_deck_snapshot(session->document, *session->package);
    ASSERT_TRUE(before);
    auto target = first_text_shape(*before);
    if (!target || before->slides.size() < 2) continue;
    const auto& [slide_index, shape] = *target;
    const std::string slide_id = before->slides[slide_index].id;
    const std::string story_id = shape.textStories[0].id;
    // Move the shape, type at the start of its story, set the slide's notes
    // and remove the last slide unless it is the edited one.
    ASSERT_TRUE(edit_set_shape_rect(*session, EditOrigin::local, slide_id, shape.id,
                                    Rect{shape.x + 12700, shape.y, shape.width, shape.height}));
    ASSERT_TRUE(edit_insert_text(*session, EditOrigin::local, story_id, 0, "Saved ", TextStyle{}));
    ASSERT_TRUE(edit_set_slide_notes(*session, EditOrigin::local, slide_id, "saved notes"));
    const std::size_t last = before->slides.size() - 1;
    const bool remove_last = last != slide_index;
    if (remove_last) {
      ASSERT_TRUE(delete_slide(*session, EditOrigin::local, before->slides[last].id));
    }

    auto saved = save_deck_to_pptx(*session);
    ASSERT_TRUE(saved) << saved.error().display();
    SessionPtr reopened = deck_test::open_session(*saved);
    ASSERT_TRUE(reopened);
    auto after = read_deck_snapshot(reopened->document, *reopened->package);
    ASSERT_TRUE(after) << after.error().display();
    ASSERT_EQ(after->slides.size(), before->slides.size() - (remove_last ? 1 : 0));
    const SlideSnapshot& slide = after->slides[slide_index];
    EXPECT_EQ(slide.notes, "saved notes");
    const ShapeSnapshot* moved = nullptr;
    for (const ShapeSnapshot& s : slide.shapes)
      if (s.sourceId == shape.sourceId) moved = &s;
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->x, shape.x + 12700);
    ASSERT_FALSE(moved->textStories.empty());
    ASSERT_FALSE(moved->textStories[0].paragraphs.empty());
    ASSERT_FALSE(moved->textStories[0].paragraphs[0].runs.empty());
    EXPECT_TRUE(moved->textStories[0].paragraphs[0].runs[0].text.starts_with("Saved "));

    // Slides neither edited nor removed keep their stored bytes.
    const auto source_entries = file_entries(bytes).first;
    const auto saved_entries = file_entries(*saved).first;
    for (std::size_t i = 0; i < before->slides.size(); ++i) {
      if (i == slide_index || (remove_last && i == last)) continue;
      const std::string& part = *before->slides[i].sourcePartPath;
      ASSERT_TRUE(saved_entries.contains(part)) << part;
      EXPECT_EQ(saved_entries.at(part), source_entries.at(part)) << part;
    }
    ++edited;
  }
  EXPECT_GT(edited, 0u);
}

}  // namespace
