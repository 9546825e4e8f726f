// Charts written by python-pptx, laid out on their slide: the chart item
// holds series x categories bars in the expected colours, the tick labels
// and the legend texts; every chart family lays out with primitives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "edit/digest.hpp"
#include "edit/session.hpp"
#include "edit/shape_edits.hpp"
#include "pptx/package/loader.hpp"
#include "render/layout_fixture.hpp"
#include "render/slide_layout.hpp"
#include "sample_decks.hpp"

namespace velmora::render {
namespace {

struct Laid {
  std::optional<ChartItem> chart;
};

const std::filesystem::path& decks() {
  static const std::filesystem::path out = [] {
    // One folder per process: the test cases run as separate processes at once.
    auto dir = std::filesystem::temp_directory_path() / ("velmora_chart_render_decks_" + std::to_string(::getpid()));
    const std::string command =
        "python3 " VELMORA_SOURCE_DIR "/tests/cpp/pptx/package/chart_decks.py " + dir.string() + " 2>/dev/null";
    return std::system(command.c_str()) == 0 ? dir : std::filesystem::path();
  }();
  return out;
}

// The first chart item of the deck's first slide.
std::optional<ChartItem> chart_of(const char* name) {
  static const auto store = testing::layout_store();
  const auto bytes = test::read_file_bytes(decks() / name);
  auto package = pptx::package::load_pptx_package(bytes, pptx::ParseLimits{});
  if (!package) return std::nullopt;
  auto session = edit::open_deck_session(std::move(*package), edit::sha256_hex(bytes), 1);
  if (!session) return std::nullopt;
  auto input = edit::read_deck_for_render(**session, 0);
  if (!input) return std::nullopt;
  auto list = layout_slide(*store, *(*session)->package, *input);
  EXPECT_TRUE(list) << name;
  if (!list) return std::nullopt;
  for (const DisplayItem& item : list->primitives)
    if (const auto* chart = std::get_if<ChartItem>(&item.value)) return *chart;
  return std::nullopt;
}

std::size_t filled(const ChartItem& chart, std::string_view color) {
  return std::count_if(chart.primitives.begin(), chart.primitives.end(), [&](const DisplayItem& i) {
    const auto* s = std::get_if<ShapeItem>(&i.value);
    return s && s->fill && std::get<SolidPaint>(*s->fill).color == color;
  });
}

std::vector<std::string> texts(const ChartItem& chart) {
  std::vector<std::string> out;
  for (const DisplayItem& i : chart.primitives)
    if (const auto* t = std::get_if<TextBoxItem>(&i.value)) out.push_back(t->paragraphs.at(0).runs.at(0).text);
  return out;
}

TEST(PythonPptxCharts, ColumnChartDrawsItsData) {
  if (decks().empty()) GTEST_SKIP() << "python-pptx is not available";
  const auto chart = chart_of("column.pptx");
  ASSERT_TRUE(chart);
  EXPECT_EQ(chart->label, "Sales, column chart, 3 series, 4 categories");
  // Bars (a missing value draws none) and one legend swatch per series; the
  // point with its own colour is red.
  EXPECT_EQ(filled(*chart, "#123456"), 4u + 1);
  EXPECT_EQ(filled(*chart, "#ED7D31"), 3u + 1);
  EXPECT_EQ(filled(*chart, "#FF0000"), 1u);
  EXPECT_EQ(filled(*chart, "#A5A5A5"), 3u + 1);
  const auto t = texts(*chart);
  for (const char* want :
       {"Sales", "Q1", "Q2", "Q3", "East", "West", "North", "South", "$0", "$50", "1.5", "Peak", "4.0"})
    EXPECT_NE(std::find(t.begin(), t.end(), want), t.end()) << want;
  // The second series' own settings turn value labels off but for its one point.
  EXPECT_EQ(std::find(t.begin(), t.end(), "40.0"), t.end());
}

TEST(PythonPptxCharts, EveryFamilyLaysOut) {
  if (decks().empty()) GTEST_SKIP() << "python-pptx is not available";
  struct Case {
    const char* deck;
    const char* label;
  };
  const Case cases[] = {
      {"bar_stacked.pptx", "Untitled chart, bar chart, 3 series, 4 categories"},
      {"line.pptx", "Untitled chart, line chart, 3 series, 4 categories"},
      {"area.pptx", "Untitled chart, area chart, 3 series, 4 categories"},
      {"pie.pptx", "Untitled chart, pie chart, 1 series, 4 categories"},
      {"doughnut.pptx", "Untitled chart, doughnut chart, 1 series, 4 categories"},
      {"radar.pptx", "Untitled chart, radar chart, 3 series, 4 categories"},
      {"scatter.pptx", "Untitled chart, scatter chart, 1 series, 3 categories"},
      {"bubble.pptx", "Untitled chart, bubble chart, 1 series, 3 categories"},
  };
  for (const Case& c : cases) {
    const auto chart = chart_of(c.deck);
    ASSERT_TRUE(chart) << c.deck;
    EXPECT_EQ(chart->label, c.label);
    EXPECT_GE(chart->primitives.size(), 5u) << c.deck;
  }
  // The pie's slices take the palette by category.
  const auto pie = chart_of("pie.pptx");
  for (const char* color : {"#4472C4", "#ED7D31", "#A5A5A5", "#FFC000"}) EXPECT_GE(filled(*pie, color), 1u) << color;
  const auto t = texts(*pie);
  for (const char* want : {"14.3%", "19.0%", "28.6%", "38.1%"})
    EXPECT_NE(std::find(t.begin(), t.end(), want), t.end()) << want;
}

}  // namespace
}  // namespace velmora::render
