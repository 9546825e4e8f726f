// Legend entries and value-axis matching.
#include "drawingml/chart/legend.hpp"

#include <gtest/gtest.h>

namespace chart = velmora::drawingml::chart;

namespace {

chart::ChartLayoutAxis axis(std::optional<std::string_view> id, chart::ChartAxisKind kind) {
  chart::ChartLayoutAxis a;
  a.id = id;
  a.kind = kind;
  return a;
}

std::vector<std::string> texts(const std::vector<chart::ChartLegendEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.text + " " + e.color);
  return out;
}

}  // namespace

TEST(ChartLegend, Entries) {
  std::vector<std::string> categories;
  for (int i = 0; i < 12; ++i) categories.push_back("C" + std::to_string(i));
  chart::ChartLayoutSeries one;
  one.categories = categories;
  one.points = {{1, {}, "#010101"}};

  chart::ChartLayoutBudget budget;
  chart::ChartLayoutInput pie{.chartType = "pie"};
  pie.groups.push_back({.kind = "pie", .series = {one}});
  const auto entries = chart::chart_legend_entries(pie, budget);
  ASSERT_EQ(entries.size(), 8u);
  EXPECT_EQ(entries[0].text, "C0");
  EXPECT_EQ(entries[0].color, "#4472C4");
  EXPECT_EQ(entries[1].color, "#010101");

  // One column series that varies colours: per category; two series: per series.
  const std::vector<double> values{1, 2, 3};
  chart::ChartLayoutSeries short_series;
  short_series.categories = std::span<const std::string>(categories).first(1);
  short_series.values = values;
  chart::ChartLayoutInput column{.chartType = "column"};
  column.groups.push_back({.kind = "column", .varyColors = true, .series = {short_series}});
  EXPECT_EQ(texts(chart::chart_legend_entries(column, budget)),
            (std::vector<std::string>{"C0 #4472C4", "2 #ED7D31", "3 #A5A5A5"}));
  chart::ChartLayoutSeries named = short_series;
  named.name = "Sales";
  named.color = "00FF00";
  column.groups[0].series = {named, short_series, short_series};
  EXPECT_EQ(texts(chart::chart_legend_entries(column, budget)),
            (std::vector<std::string>{"Sales #00FF00", "Series 2 #ED7D31", "Series 3 #A5A5A5"}));

  chart::ChartLayoutInput many{.chartType = "line"};
  many.series.assign(10, short_series);
  EXPECT_EQ(chart::chart_legend_entries(many, budget).size(), 8u);
}

TEST(ChartLegend, MarkerOnlySeriesShowTheirMarkersFill) {
  // The swatch of a series drawn by its markers alone takes the markers' own
  // fill; any other series keeps its colour ("#002060" here).
  struct Case {
    const char* name;
    const char* kind;
    bool of_the_chart;  // a series of the chart itself, without plot group
    std::optional<bool> group_markers;
    std::optional<std::string> scatter_style;
    std::uint8_t symbol;
    bool line_hidden;
    const char* color;
  };
  const Case cases[] = {
      {"line without its line", "line", false, {}, {}, chart::kMarkerCircle, true, "#FF0000"},
      {"line with its line", "line", false, {}, {}, chart::kMarkerCircle, false, "#002060"},
      {"line, group markers", "line", false, true, {}, chart::kMarkerAuto, true, "#FF0000"},
      {"line, group markers off", "line", false, false, {}, chart::kMarkerAuto, true, "#002060"},
      {"line, group markers off, own symbol", "line", false, false, {}, chart::kMarkerSquare, true, "#FF0000"},
      {"line, symbol none", "line", false, true, {}, chart::kMarkerNone, true, "#002060"},
      {"line of the chart, own symbol", "line", true, {}, {}, chart::kMarkerCircle, true, "#FF0000"},
      {"line of the chart, no symbol", "line", true, {}, {}, chart::kMarkerUnset, true, "#002060"},
      {"scatter of markers", "scatter", false, {}, "marker", chart::kMarkerUnset, false, "#FF0000"},
      {"scatter with lines", "scatter", false, {}, "lineMarker", chart::kMarkerUnset, false, "#002060"},
      {"scatter without its line", "scatter", false, {}, "lineMarker", chart::kMarkerUnset, true, "#FF0000"},
      {"bars", "bar", false, {}, {}, chart::kMarkerCircle, true, "#002060"},
  };
  for (const Case& c : cases) {
    velmora::pptx::model::ChartPlotGroup model_group;
    model_group.marker = c.group_markers;
    model_group.scatterStyle = c.scatter_style;
    chart::ChartLayoutSeries s;
    s.name = "S";
    s.color = "#002060";
    s.marker = chart::ChartLayoutMarker{{}, c.symbol, "FF0000"};
    s.line = {.present = c.line_hidden, .none = c.line_hidden};
    chart::ChartLayoutInput input{.chartType = c.kind};
    if (c.of_the_chart)
      input.series = {s};
    else
      input.groups.push_back({.kind = c.kind, .varyColors = false, .series = {s}, .group = &model_group});
    chart::ChartLayoutBudget budget;
    const auto entries = chart::chart_legend_entries(input, budget);
    ASSERT_EQ(entries.size(), 1u) << c.name;
    EXPECT_EQ(entries[0].color, c.color) << c.name;
  }
}

TEST(ChartLegend, ValueAxes) {
  using K = chart::ChartAxisKind;
  chart::ChartLayoutInput input{.chartType = "bar"};
  input.axes = {axis("1", K::category), axis("2", K::value), axis("3", K::value),
                axis("3", K::value),    axis("4", K::value), axis({}, K::value)};
  const std::vector<std::string> plain{"1", "2"}, shared{"1", "3"}, both{"2", "4"}, secondary{"1", "4"}, same{"2", "2"},
      xy{"4", "2"};
  auto value_of = [&](const std::vector<std::string>& ids, std::optional<std::string_view> kind = {}) {
    chart::ChartLayoutGroup g{.kind = kind, .axisIds = ids};
    return chart::find_chart_value_axes(input, g);
  };
  EXPECT_EQ(value_of(plain).second, &input.axes[1]);
  EXPECT_EQ(value_of(shared).second, nullptr);  // id "3" names two axes
  EXPECT_EQ(value_of(both).second, nullptr);    // two value axes: ambiguous
  using Pair = std::pair<const chart::ChartLayoutAxis*, const chart::ChartLayoutAxis*>;
  EXPECT_EQ(value_of(xy, "scatter"), Pair(&input.axes[4], &input.axes[1]));
  EXPECT_EQ(value_of(same, "bubble"), Pair(nullptr, nullptr));
  EXPECT_EQ(value_of(plain, "scatter").first, nullptr);  // axis "1" is a category axis

  input.groups = {{.kind = "bar", .axisIds = plain}, {.kind = "line", .axisIds = secondary}};
  EXPECT_EQ(chart::find_chart_secondary_value_axis(input, false), &input.axes[4]);
  EXPECT_EQ(chart::find_chart_secondary_value_axis(input, true), nullptr);
}
