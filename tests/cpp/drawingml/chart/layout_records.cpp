// Converting model axes and series into layout records, with data label
// settings merged over four levels, and the series slots built over them.
#include "drawingml/chart/layout_records.hpp"

#include <gtest/gtest.h>

#include "drawingml/chart/series_slots.hpp"

namespace chart = velmora::drawingml::chart;
namespace model = velmora::pptx::model;

namespace {

model::ChartPointLabel point_label(double index, std::optional<std::string> text = {},
                                   model::ChartDataLabels labels = {}) {
  model::ChartPointLabel l;
  l.index = index;
  l.text = std::move(text);
  l.labels = std::move(labels);
  return l;
}

std::vector<std::optional<std::uint32_t>> indexes(const chart::ChartLayoutSeries& s) {
  std::vector<std::optional<std::uint32_t>> out;
  for (const auto& p : s.points) out.push_back(p.index);
  return out;
}

}  // namespace

TEST(ChartLayoutRecords, AxisKindsAndMarkerSymbols) {
  struct Case {
    const char* type;
    chart::ChartAxisKind kind;
  };
  const Case cases[] = {{"value", chart::ChartAxisKind::value},       {"Value", chart::ChartAxisKind::category},
                        {"date", chart::ChartAxisKind::date},         {"series", chart::ChartAxisKind::series},
                        {"category", chart::ChartAxisKind::category}, {"", chart::ChartAxisKind::category}};
  for (const Case& c : cases)
    EXPECT_EQ(chart::convert_chart_axis_for_layout({.axisType = c.type}).kind, c.kind) << c.type;
  EXPECT_EQ(chart::chart_marker_symbol("triangle"), chart::kMarkerTriangle);
  EXPECT_EQ(chart::chart_marker_symbol("Circle"), chart::kMarkerUnset);
  EXPECT_EQ(chart::chart_marker_symbol("x "), chart::kMarkerUnset);
  EXPECT_EQ(chart::chart_marker_symbol(std::nullopt), chart::kMarkerUnset);
}

TEST(ChartLayoutRecords, LabelLevelsMerge) {
  const model::ChartDataLabels group{
      .showValue = true, .showCategoryName = true, .text = model::ChartTextProperties{.font = "Arial", .sizePt = 9.0}};
  // Series settings that leave "delete" unset inherit the group's flags.
  model::ChartSeries series;
  series.dataLabels =
      model::ChartDataLabels{.showCategoryName = false, .text = model::ChartTextProperties{.sizePt = 12.0}};
  series.valueFormat = "0.0";
  auto converted = chart::convert_chart_series_for_layout(series, &group);
  ASSERT_TRUE(converted.labels);
  EXPECT_TRUE(converted.labels->showValue);
  EXPECT_FALSE(converted.labels->showCategoryName);
  EXPECT_EQ(converted.labels->text.size, 12.0);
  EXPECT_EQ(converted.labels->text.font, "Arial");
  EXPECT_EQ(converted.labels->numberFormat, "0.0");  // the series' value format
  // Deleted at series level: no labels at all.
  series.dataLabels->deleted = true;
  EXPECT_FALSE(chart::convert_chart_series_for_layout(series, &group).labels);
  EXPECT_FALSE(chart::merge_chart_data_labels(nullptr, nullptr, nullptr, nullptr));
}

TEST(ChartLayoutRecords, PointsAndPointLabels) {
  model::ChartSeries series;
  series.points = std::vector<model::ChartPoint>{{2.5, {}, "#111111"}, {-1.0, {}, ""},       {4294967296.0, {}, ""},
                                                 {3.0, {}, "#333333"}, {{}, 5.0, "#AAAAAA"}, {5.0, {}, "#555555"}};
  model::ChartDataLabels own;
  own.points = std::vector<model::ChartPointLabel>{point_label(3, "series three"), point_label(5),
                                                   point_label(7, {}, {.deleted = true})};
  series.dataLabels = own;
  model::ChartDataLabels group{.showValue = true};
  group.points = std::vector<model::ChartPointLabel>{point_label(3, "group three"), point_label(8, "eight"),
                                                     point_label(8, "second eight")};
  const auto s = chart::convert_chart_series_for_layout(series, &group);
  // Invalid indexes are skipped; labels for 5, 7 and 8 go before the
  // unindexed record (which shadows the later index 5).
  using I = std::optional<std::uint32_t>;
  EXPECT_EQ(indexes(s), (std::vector<I>{3, 5, 7, 8, std::nullopt, 5}));
  EXPECT_EQ(s.points[0].labelText, "series three");
  EXPECT_EQ(s.points[0].color, "#333333");
  EXPECT_EQ(s.points[1].color, "#AAAAAA");                            // took the colour of the record it displaced
  EXPECT_TRUE(s.points[2].labels && !s.points[2].labels->showValue);  // deleted: an empty block
  EXPECT_FALSE(s.points[2].labelText);
  EXPECT_EQ(s.points[3].labelText, "eight");

  chart::ChartLayoutBudget budget;
  const auto slot = chart::build_chart_series_slot(s, budget);
  EXPECT_EQ(chart::chart_point_record(slot, 3), 0u);
  EXPECT_EQ(chart::chart_point_record(slot, 5), 1u);
  EXPECT_EQ(chart::chart_point_record(slot, 9), 4u);
  EXPECT_EQ(budget.points, 200000u - 6);
}

TEST(ChartLayoutRecords, SlotsAndLookups) {
  chart::ChartLayoutSeries s;
  s.points = {{3}, {}, {5}, {4}, {4}};
  const std::vector<double> values{1, std::numeric_limits<double>::infinity()};
  s.values = values;
  chart::ChartLayoutBudget budget;
  auto slot = chart::build_chart_series_slot(s, budget);
  EXPECT_EQ(chart::chart_point_record(slot, 3), 0u);
  EXPECT_EQ(chart::chart_point_record(slot, 5), 1u);
  EXPECT_EQ(chart::chart_point_record(slot, 9), 1u);
  EXPECT_EQ(chart::chart_point_finite_value(slot, 0), 1.0);
  EXPECT_FALSE(chart::chart_point_finite_value(slot, 1));
  EXPECT_FALSE(chart::chart_point_finite_value(slot, 2));

  // A budget that runs out part-way leaves the unindexed record out too.
  chart::ChartLayoutBudget tight{.series = 1, .points = 1};
  const std::vector<chart::ChartLayoutSeries> two{s, s};
  const auto slots = chart::build_chart_series_slots(two, tight);
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_FALSE(chart::chart_point_record(slots[0], 9));

  struct MarkerCase {
    std::optional<chart::ChartLayoutMarker> marker;
    std::size_t palette;
    std::uint8_t symbol;
    double size;
  };
  const MarkerCase markers[] = {
      {std::nullopt, 0, chart::kMarkerDiamond, 28.0 / 3},
      {chart::ChartLayoutMarker{100.0, chart::kMarkerAuto}, 9, chart::kMarkerSquare, 96},
      {chart::ChartLayoutMarker{1.0, chart::kMarkerNone}, 0, chart::kMarkerUnset, 8.0 / 3},
      {chart::ChartLayoutMarker{{}, chart::kMarkerStar}, 2, chart::kMarkerStar, 28.0 / 3},
  };
  for (const MarkerCase& c : markers) {
    s.marker = c.marker;
    slot = chart::build_chart_series_slot(s, budget);
    EXPECT_EQ(chart::chart_point_marker_symbol(slot, 0, c.palette), c.symbol);
    EXPECT_DOUBLE_EQ(chart::chart_point_marker_size(slot, 0), c.size);
  }
  EXPECT_TRUE(chart::chart_series_line_visible(s));
  s.line = {true, {}, {}, true};
  EXPECT_FALSE(chart::chart_series_line_visible(s));
}
