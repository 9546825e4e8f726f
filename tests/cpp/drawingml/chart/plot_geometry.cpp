// Bar bands, polygons, plus markers and the text width estimate.
#include "drawingml/chart/plot_geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace chart = velmora::drawingml::chart;
namespace model = velmora::pptx::model;

TEST(ChartPlotGeometry, BarLayout) {
  model::ChartPlotGroup clustered{.grouping = "clustered"};
  auto bars = chart::layout_chart_bars(&clustered, 2, 4, 400);
  EXPECT_NEAR(bars.barWidth, 28.571, 1e-3);
  EXPECT_NEAR(bars.firstOffset, 21.429, 1e-3);
  EXPECT_NEAR(bars.seriesStep, 28.571, 1e-3);

  model::ChartPlotGroup stacked{.grouping = "stacked"};
  bars = chart::layout_chart_bars(&stacked, 5, 2, 200);
  EXPECT_DOUBLE_EQ(bars.barWidth, 40);
  EXPECT_DOUBLE_EQ(bars.firstOffset, 30);
  EXPECT_DOUBLE_EQ(bars.seriesStep, 0);

  struct Case {
    double gap, overlap;
    double width;  // band 100, two series
  };
  const Case cases[] = {{800, 0, 100.0 / 7}, {150, 150, 100.0 / 2.5}, {0, -300, 100.0 / 3}};
  for (const Case& c : cases) {
    model::ChartPlotGroup g{.overlap = c.overlap, .gapWidth = c.gap};
    EXPECT_NEAR(chart::layout_chart_bars(&g, 2, 1, 100).barWidth, c.width, 1e-9) << c.gap << " " << c.overlap;
  }
  EXPECT_NEAR(chart::layout_chart_bars(nullptr, 0, 1, 100).barWidth, 40, 1e-9);  // one slot without series
  EXPECT_DOUBLE_EQ(chart::layout_chart_bars(nullptr, 1, 0, 100).barWidth, 100);  // infinite band, capped
}

TEST(ChartPlotGeometry, Paths) {
  const auto square = chart::chart_polygon_path(10, 10, 5, 4, -std::numbers::pi / 2);
  ASSERT_EQ(square.size(), 5u);
  const auto& top = std::get<model::PathMove>(square[0]);
  EXPECT_NEAR(top.x, 10, 1e-12);
  EXPECT_NEAR(top.y, 5, 1e-12);
  const auto& right = std::get<model::PathLine>(square[1]);  // clockwise on screen
  EXPECT_NEAR(right.x, 15, 1e-12);
  EXPECT_NEAR(right.y, 10, 1e-12);
  EXPECT_TRUE(std::holds_alternative<model::PathClose>(square[4]));

  const auto plus = chart::chart_plus_marker_path(0, 0, 2, std::numbers::pi / 4);
  ASSERT_EQ(plus.size(), 13u);
  // The arm tip (0.3, -1) turned by 45 degrees lies on a diagonal.
  const auto& tip = std::get<model::PathLine>(plus[1]);
  EXPECT_NEAR(tip.x, 2 * (0.3 + 1) / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(tip.y, 2 * (0.3 - 1) / std::sqrt(2.0), 1e-12);

  EXPECT_DOUBLE_EQ(chart::estimate_chart_text_width("word", 10, 1), 23);
  EXPECT_DOUBLE_EQ(chart::estimate_chart_text_width("word", 10, -20), 0);
  EXPECT_DOUBLE_EQ(chart::estimate_chart_text_width("\xC3\xA9t\xC3\xA9", 10, 0), 15);
  EXPECT_DOUBLE_EQ(chart::estimate_chart_text_width("", 10, 5), 0);
}
