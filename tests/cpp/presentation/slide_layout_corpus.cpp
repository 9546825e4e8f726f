// Every slide of every sample deck lays out with the test fonts, its JSON
// text parses, and the items it gives, counted per deck by kind (nested
// table children included), match the table below, so a change in what the
// decks draw shows up here.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>

#include "edit/digest.hpp"
#include "edit/session.hpp"
#include "edit/shape_edits.hpp"
#include "json/reader.hpp"
#include "pptx/package/loader.hpp"
#include "render/layout_fixture.hpp"
#include "render/slide_layout.hpp"
#include "sample_decks.hpp"

namespace velmora::render {
namespace {

using KindCounts = std::array<std::size_t, 6>;  // shape, image, textBox, placeholder, chart, table

void count(const std::vector<DisplayItem>& items, KindCounts& counts) {
  for (const DisplayItem& item : items) {
    ++counts[item.value.index()];
    if (const auto* table = std::get_if<TableItem>(&item.value)) count(table->primitives, counts);
    if (const auto* chart = std::get_if<ChartItem>(&item.value)) count(chart->primitives, counts);
  }
}

std::string counts_text(const KindCounts& c) {
  std::string out;
  for (std::size_t n : c) out += (out.empty() ? "" : " ") + std::to_string(n);
  return out;
}

// Slides, then the item counts by kind.
const std::map<std::string, std::string>& expected_counts() {
  static const std::map<std::string, std::string> table = {
      {"cht-axis-props.pptx", "8: 126 0 126 0 8 0"},
      {"cht-category-access.pptx", "4: 78 0 39 0 4 0"},
      {"cht-chart-props.pptx", "2: 62 0 30 0 4 0"},
      {"cht-chart-type.pptx", "8: 389 0 265 0 31 0"},
      {"cht-charts.pptx", "1: 23 0 14 0 1 0"},
      {"cht-datalabels.pptx", "5: 75 0 62 0 5 0"},
      {"cht-gridlines-props.pptx", "1: 10 0 18 0 1 0"},
      {"cht-legend-props.pptx", "3: 69 0 38 0 3 0"},
      {"cht-legend.pptx", "2: 43 0 23 0 2 0"},
      {"cht-marker-props.pptx", "1: 26 0 12 0 1 0"},
      {"cht-plot-props.pptx", "5: 90 0 88 0 5 0"},
      {"cht-point-access.pptx", "3: 31 0 42 0 3 0"},
      {"cht-point-props.pptx", "3: 32 0 56 0 3 0"},
      {"cht-replace-data.pptx", "7: 97 0 88 0 7 0"},
      {"cht-series.pptx", "11: 186 0 136 0 11 0"},
      {"cht-ticklabels-props.pptx", "2: 46 0 24 0 2 0"},
      {"default.pptx", "0: 0 0 0 0 0 0"},
      {"dml-effect.pptx", "1: 2 0 2 0 0 0"},
      {"dml-fill.pptx", "2: 8 1 9 0 0 0"},
      {"dml-line.pptx", "4: 12 0 12 0 0 0"},
      {"ext-rels.pptx", "1: 1 0 1 0 0 0"},
      {"font-color.pptx", "1: 5 0 5 0 0 0"},
      {"lyt-shapes.pptx", "0: 0 0 0 0 0 0"},
      {"minimal.pptx", "0: 0 0 0 0 0 0"},
      {"missing_rels_item.pptx", "1: 2 0 2 0 0 0"},
      {"mst-placeholders.pptx", "0: 0 0 0 0 0 0"},
      {"mst-shapes.pptx", "0: 0 0 0 0 0 0"},
      {"mst-slide-layouts.pptx", "0: 0 0 0 0 0 0"},
      {"no-core-props.pptx", "1: 2 0 2 0 0 0"},
      {"no-slides.pptx", "0: 0 0 0 0 0 0"},
      {"ph-inherit-props.pptx", "2: 4 0 4 0 0 0"},
      {"ph-populated-placeholders.pptx", "9: 51 2 23 0 1 1"},
      {"ph-unpopulated-placeholders.pptx", "9: 9 0 3 0 0 0"},
      {"prs-add-slide.pptx", "1: 0 0 0 0 0 0"},
      {"prs-notes.pptx", "1: 0 0 0 0 0 0"},
      {"prs-properties.pptx", "0: 0 0 0 0 0 0"},
      {"prs-slide-masters.pptx", "0: 0 0 0 0 0 0"},
      {"shp-access-chart.pptx", "2: 43 0 16 0 1 1"},
      {"shp-access-ole-object.pptx", "1: 0 1 0 0 0 0"},
      {"shp-autoshape-adjustments.pptx", "1: 1 0 1 0 0 0"},
      {"shp-autoshape-props.pptx", "1: 1 0 1 0 0 0"},
      {"shp-common-props.pptx", "2: 73 2 28 0 1 2"},
      {"shp-connector-props.pptx", "2: 2 1 0 0 0 0"},
      {"shp-embedded-pptx.pptx", "1: 2 0 2 0 0 0"},
      {"shp-freeform.pptx", "1: 0 0 0 0 0 0"},
      {"shp-groupshape.pptx", "1: 4 0 4 0 0 0"},
      {"shp-movie-props.pptx", "1: 0 1 0 0 0 0"},
      {"shp-picture.pptx", "2: 0 4 0 0 0 0"},
      {"shp-pos-and-size.pptx", "3: 21 1 5 0 0 1"},
      {"shp-shapes.pptx", "2: 40 2 20 0 1 1"},
      {"sld-background.pptx", "2: 0 0 0 0 0 0"},
      {"sld-blank.pptx", "1: 0 0 0 0 0 0"},
      {"sld-notes.pptx", "2: 0 0 0 0 0 0"},
      {"sld-slide.pptx", "2: 0 0 0 0 0 0"},
      {"sld-slides.pptx", "3: 0 0 0 0 0 0"},
      {"tbl-cell.pptx", "3: 230 0 46 0 0 4"},
      {"test-image-jpg-mime.pptx", "1: 0 1 0 0 0 0"},
      {"test.pptx", "1: 2 0 2 0 0 0"},
      {"test_slides.pptx", "1: 27 2 10 0 0 1"},
      {"tests-test_files-minimal.pptx", "0: 0 0 0 0 0 0"},
      {"tests-test_files-test.pptx", "1: 2 0 2 0 0 0"},
      {"txt-fit-text.pptx", "1: 1 0 1 0 0 0"},
      {"txt-font-props.pptx", "5: 10 0 10 0 0 0"},
      {"txt-font-typeface.pptx", "1: 5 0 5 0 0 0"},
      {"txt-paragraph-spacing.pptx", "3: 3 0 3 0 0 0"},
      {"txt-text-frame.pptx", "2: 6 0 6 0 0 0"},
      {"txt-text.pptx", "2: 22 0 6 0 0 1"},
  };
  return table;
}

TEST(SlideLayoutCorpus, EverySlideOfEverySampleDeckLaysOut) {
  const auto store = testing::layout_store();
  std::size_t slides = 0;
  std::string report;
  for (const auto& path : test::sample_deck_paths()) {
    SCOPED_TRACE(path.filename().string());
    const auto bytes = test::read_file_bytes(path);
    auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
    ASSERT_TRUE(package);
    auto session = edit::open_deck_session(std::move(*package), edit::sha256_hex(bytes), 1);
    ASSERT_TRUE(session) << session.error().display();
    KindCounts counts{};
    std::size_t deck_slides = 0;
    for (std::uint64_t index = 0;; ++index) {
      auto input = edit::read_deck_for_render(**session, index);
      if (!input) break;
      auto list = layout_slide(*store, *(*session)->package, *input);
      ASSERT_TRUE(list) << "slide " << index << ": " << list.error().display();
      std::string json;
      write_display_list_json(*list, json);
      EXPECT_TRUE(json::parse_content(json)) << "slide " << index;
      count(list->primitives, counts);
      ++deck_slides;
    }
    slides += deck_slides;
    const std::string got = std::to_string(deck_slides) + ": " + counts_text(counts);
    report += "      {\"" + path.filename().string() + "\", \"" + got + "\"},\n";
    const auto it = expected_counts().find(path.filename().string());
    if (it != expected_counts().end()) {
      EXPECT_EQ(got, it->second);
    }
  }
  EXPECT_EQ(slides, 150u);
  EXPECT_EQ(expected_counts().size(), 67u) << report;
}

}  // namespace
}  // namespace velmora::render
