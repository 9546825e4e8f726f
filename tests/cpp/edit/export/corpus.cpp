// Every sample deck, exported from its bytes and from an open session with
// every inclusion on, under small and large byte limits: the bytes give what
// the deck they open as gives; the content keeps its limits, closes a
// truncated export with one diagnostic, gives every shape of an unedited deck
// its provenance, reads back to the same text, and its answer text written
// straight from the records is the value tree's.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "edit/export/export.hpp"
#include "pptx/package/loader.hpp"
#include "sample_decks.hpp"

namespace {

using namespace velmora::edit::structured;

struct Counts {
  std::uint64_t blocks = 0;
  std::uint64_t shapes = 0;
  std::uint64_t paragraphs = 0;
  std::uint64_t unmatched = 0;  // represented shapes without provenance
};

void count_shapes(const std::vector<ExportShape>& shapes, Counts& counts) {
  for (const ExportShape& shape : shapes) {
    ++counts.blocks;
    ++counts.shapes;
    if (shape.kind != ExportShapeKind::unknown && (!shape.provenance || !shape.provenance->sourceId))
      ++counts.unmatched;
    for (const ExportStory& story : shape.stories) counts.paragraphs += story.paragraphs.size();
    if (shape.table)
      for (const ExportTableRow& row : shape.table->rows)
        for (const ExportTableCell& cell : row.cells)
          if (cell.story) counts.paragraphs += cell.story->paragraphs.size();
    count_shapes(shape.children, counts);
  }
}

Counts count(const PptxStructuredContent& content) {
  Counts counts;
  for (const ExportSlide& slide : content.slides) {
    counts.blocks += 1 + slide.comments.size() + (slide.notes ? 1 : 0);
    count_shapes(slide.shapes, counts);
  }
  counts.blocks += counts.paragraphs;
  return counts;
}

TEST(ExportCorpus, EveryDeckKeepsItsLimitsAndReadsBack) {
  const auto decks = velmora::test::sample_deck_paths();
  ASSERT_FALSE(decks.empty());
  const std::string all_on =
      R"("includeHiddenSlides":true,"includeHiddenShapes":true,"includeNotes":true,"includeComments":true)";
  for (const auto& path : decks) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = velmora::test::read_file_bytes(path);
    auto package = velmora::pptx::package::load_pptx_package(bytes, velmora::pptx::ParseLimits{});
    ASSERT_TRUE(package) << package.error().display();
    auto session = velmora::edit::open_deck_session(std::move(*package), std::string(64, '0'), 7);
    ASSERT_TRUE(session);
    std::string line;
    for (const char* limit : {R"(,"maxBytes":1024)", R"(,"maxBytes":4096)", R"(,"maxBytes":65536)", ""}) {
      auto options = deserialize_export_options("{" + all_on + limit + "}");
      ASSERT_TRUE(options);
      const auto checked = *validate_export_options(*options);
      auto from_bytes = export_package_bytes(bytes, *options);
      ASSERT_TRUE(from_bytes) << from_bytes.error().display();
      auto from_session = export_session_content(**session, *options);
      ASSERT_TRUE(from_session) << from_session.error().display();
      // The bytes export is the snapshot walk of the deck those bytes open as.
      auto snapshot_walk = walk_structured_export(**session, checked, AnchorScope::snapshot);
      ASSERT_TRUE(snapshot_walk) << snapshot_walk.error().display();
      EXPECT_EQ(velmora::json::to_json_value(std::get<PptxStructuredContent>(*from_bytes)).to_json(),
                velmora::json::to_json_value(*snapshot_walk).to_json());
      for (const PptxStructuredContent* content :
           {&std::get<PptxStructuredContent>(*from_bytes), &std::get<PptxStructuredContent>(from_session->outcome)}) {
        const std::string text = velmora::json::to_json_value(*content).to_json();
        EXPECT_EQ(velmora::json::to_answer_json(*content), text);
        EXPECT_LE(text.size(), checked.maxBytes);
        EXPECT_EQ(measured_size(*content), text.size());
        const Counts counts = count(*content);
        EXPECT_LE(counts.blocks, checked.maxBlocks);
        std::size_t truncations = 0;
        for (const ExportDiagnostic& d : content->diagnostics) {
          truncations += d.code == DiagnosticCode::truncated ? 1 : 0;
          EXPECT_EQ(d.message.find("no longer matches"), std::string::npos);
        }
        EXPECT_EQ(truncations, content->truncated ? 1u : 0u);
        if (content->truncated) {
          EXPECT_EQ(content->diagnostics.back(), truncation_diagnostic());
        }
        EXPECT_EQ(counts.unmatched, 0u);
        auto back = deserialize_structured_content(text);
        ASSERT_TRUE(back) << back.error().display();
        EXPECT_EQ(velmora::json::to_json_value(*back).to_json(), text);
        if (content == &std::get<PptxStructuredContent>(*from_bytes))
          line += " " + std::to_string(text.size()) + "B/" + std::to_string(counts.blocks) + "b" +
                  (content->truncated ? "T" : "");
      }
    }
    std::cout << path.filename().string() << ":" << line << "\n";
  }
}

}  // namespace
