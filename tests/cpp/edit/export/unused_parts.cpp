// The export of bytes reads only the layouts, masters and themes its slides
// use: it gives what the full load followed by the same walk gives, the
// content's text or the failure's, for every sample deck and for decks whose
// unused parts are malformed, break a limit, or only look as if they might.
#include "../../pptx/package/unused_parts.hpp"

#include <gtest/gtest.h>

#include "edit/export/export.hpp"
#include "pptx/package/loader.hpp"
#include "sample_decks.hpp"

namespace {

using namespace velmora::edit::structured;

std::string text_of(const velmora::edit::DeckResult<PptxStructuredContent>& content) {
  return content ? velmora::json::to_answer_json(*content) : "error: " + content.error().display();
}

std::string text_of(const velmora::edit::DeckResult<ExportOutcome>& outcome) {
  if (!outcome) return "error: " + outcome.error().display();
  return velmora::json::to_answer_json(std::get<PptxStructuredContent>(*outcome));
}

TEST(ExportBytes, ReadingOnlyTheUsedPartsGivesWhatTheFullLoadGives) {
  const auto options = *deserialize_export_options(
      R"({"includeHiddenSlides":true,"includeHiddenShapes":true,"includeNotes":true,"includeComments":true})");
  const CheckedExportOptions checked = *validate_export_options(options);
  std::vector<velmora::testing::NamedDeck> decks;
  for (const auto& path : velmora::test::sample_deck_paths())
    decks.push_back({path.filename().string(), velmora::test::read_file_bytes(path)});
  for (auto& deck : velmora::testing::decks_with_unused_parts()) decks.push_back(std::move(deck));
  std::size_t failures = 0;
  for (const auto& [name, bytes] : decks) {
    SCOPED_TRACE(name);
    const auto full = velmora::pptx::package::load_pptx_package(bytes, velmora::pptx::ParseLimits{});
    const std::string expected =
        full ? text_of(walk_package_snapshot(*full, checked))
             : text_of(velmora::edit::DeckResult<PptxStructuredContent>(
                   velmora::edit::deck_failure(velmora::edit::DeckErrorKind::Parse, full.error().display())));
    EXPECT_EQ(text_of(export_package_bytes(bytes, options)), expected);
    failures += full ? 0 : 1;
  }
  EXPECT_EQ(failures, 8u) << "the hostile decks that fail";
}

}  // namespace
