// Every sample deck saved through the package writer: without edits every
// entry keeps its stored form; with slides removed and added the deck opens
// again with the new slide list.
#include <gtest/gtest.h>

#include "opc/zip_reader.hpp"
#include "pptx/package/loader.hpp"
#include "pptx/writer/package_writer.hpp"
#include "sample_decks.hpp"

namespace {

namespace writer = velmora::pptx::writer;
using velmora::opc::ZipArchive;
using velmora::opc::ZipEntry;
using velmora::opc::ZipEntryIndex;

struct StoredEntry {
  std::string name;
  std::uint16_t method, mod_time, mod_date;
  std::uint32_t crc32;
  std::vector<std::uint8_t> stored;
  bool operator==(const StoredEntry&) const = default;
};

std::vector<StoredEntry> file_entries(const std::vector<std::uint8_t>& zip) {
  std::vector<StoredEntry> out;
  auto archive = ZipArchive::open(zip);
  EXPECT_TRUE(archive);
  if (!archive) return out;
  ZipEntryIndex index(*archive);
  for (const ZipEntry& e : index.entries()) {
    if (e.name.ends_with('/')) continue;
    auto stored = archive->compressed_data(e);
    out.push_back({e.name, e.method, e.mod_time, e.mod_date, e.crc32, {stored.begin(), stored.end()}});
  }
  return out;
}

TEST(PackageWriterCorpus, SavingWithoutEditsCopiesEveryEntry) {
  const velmora::pptx::ParseLimits limits;
  ASSERT_FALSE(velmora::test::sample_deck_paths().empty());
  for (const auto& path : velmora::test::sample_deck_paths()) {
    const auto bytes = velmora::test::read_file_bytes(path);
    auto package = velmora::pptx::package::load_pptx_package(bytes, limits);
    ASSERT_TRUE(package) << path << ": " << package.error().display();
    writer::SavePlan plan;
    for (const auto& slide : package->presentation.slides)
      plan.slides.push_back(writer::UnchangedSlide{slide.partPath});
    auto saved = writer::write_pptx(writer::source_package_of(*package), plan);
    ASSERT_TRUE(saved) << path << ": " << saved.error().display();
    EXPECT_EQ(file_entries(*saved), file_entries(bytes)) << path;
    auto written_back = writer::package_to_bytes(*package);
    ASSERT_TRUE(written_back) << path;
    EXPECT_EQ(*written_back, *saved) << path;
  }
}

TEST(PackageWriterCorpus, RemovedAndAddedSlidesReopen) {
  const velmora::pptx::ParseLimits limits;
  for (const auto& path : velmora::test::sample_deck_paths()) {
    const auto bytes = velmora::test::read_file_bytes(path);
    auto package = velmora::pptx::package::load_pptx_package(bytes, limits);
    ASSERT_TRUE(package) << path;
    const auto& slides = package->presentation.slides;
    writer::SavePlan plan;
    // Every slide but the first, in reverse order, then a new slide with a
    // text box.
    for (std::size_t i = slides.size(); i-- > 1;) plan.slides.push_back(writer::UnchangedSlide{slides[i].partPath});
    writer::NewShapeSpec box;
    box.name = "TextBox";
    box.cx = 914400;
    box.cy = 457200;
    box.paragraphs = std::vector<writer::ParagraphPatch>{{{}, {{{}, "hello"}}}};
    plan.slides.push_back(writer::NewSlide{{box}, "added", std::nullopt});
    auto saved = writer::write_pptx(writer::source_package_of(*package), plan);
    ASSERT_TRUE(saved) << path << ": " << saved.error().display();
    auto reopened = velmora::pptx::package::load_pptx_package(*saved, limits);
    ASSERT_TRUE(reopened) << path << ": " << reopened.error().display();
    ASSERT_EQ(reopened->presentation.slides.size(), plan.slides.size()) << path;
    for (std::size_t i = 0; i + 1 < plan.slides.size(); ++i)
      EXPECT_EQ(reopened->presentation.slides[i].partPath,
                std::get<writer::UnchangedSlide>(plan.slides[i]).sourcePartPath);
    const auto& added = reopened->slides.back();
    ASSERT_EQ(added.shapes.size(), 1u) << path;
  }
}

}  // namespace
