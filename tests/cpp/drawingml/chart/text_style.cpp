// Chart text styles, colour texts, the palette and colour parsing.
#include "drawingml/chart/text_style.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace chart = velmora::drawingml::chart;

TEST(ChartTextStyle, ResolvesWithDefaultsAndClamps) {
  struct Case {
    std::optional<double> size, spacing;
    double px, spacing_px;
  };
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {0.0, {}, 13, 0},    {-3.0, {}, 13, 0},  {inf, {}, 13, 0},       {0.5, {}, 1, 0},
      {500.0, {}, 400, 0}, {12.0, 1.5, 16, 2}, {{}, -500.0, 13, -400}, {{}, nan, 13, 0},
  };
  for (const Case& c : cases) {
    chart::ChartLayoutText t;
    t.size = c.size;
    t.spacing = c.spacing;
    const auto style = chart::resolve_chart_text_style(t, 600, 13);
    EXPECT_DOUBLE_EQ(style.size, c.px);
    EXPECT_DOUBLE_EQ(style.spacing, c.spacing_px);
    EXPECT_EQ(style.weight, 600);
    EXPECT_EQ(style.family, "Calibri, sans-serif");
    EXPECT_EQ(style.color, "#222222");
  }
  chart::ChartLayoutText t;
  t.font = "";
  t.color = "ff0000";
  t.bold = false;
  t.italic = true;
  const auto style = chart::resolve_chart_text_style(t, 600, 13);
  EXPECT_EQ(style.family, "Calibri, sans-serif");
  EXPECT_EQ(style.color, "#ff0000");
  EXPECT_EQ(style.weight, 400);
  EXPECT_TRUE(style.italic);

  // An axis's own settings win over the chart-wide ones, field by field.
  chart::ChartLayoutText chart_wide;
  chart_wide.font = "Arial";
  chart_wide.bold = true;
  chart::ChartLayoutAxis axis;
  axis.text.size = 9;
  const auto axis_style = chart::resolve_chart_axis_text_style(chart_wide, &axis);
  EXPECT_EQ(axis_style.family, "Arial");
  EXPECT_EQ(axis_style.weight, 700);
  EXPECT_DOUBLE_EQ(axis_style.size, 12);
  EXPECT_DOUBLE_EQ(chart::resolve_chart_axis_text_style(chart_wide, nullptr).size, 10);
}

TEST(ChartTextStyle, Colors) {
  EXPECT_EQ(chart::normalize_chart_color("#ff0000"), "#ff0000");
  EXPECT_EQ(chart::series_color_or_palette("", 9), "#ED7D31");
  EXPECT_EQ(chart::series_color_or_palette("70AD47", 0), "#70AD47");

  chart::ChartLayoutSeries s;
  s.points = {{1, {}, "#00FF00"}, {2, {}, ""}};
  chart::ChartLayoutBudget budget;
  auto slot = chart::build_chart_series_slot(s, budget);
  EXPECT_EQ(chart::chart_point_color(slot, 1, 3), "#00FF00");
  EXPECT_EQ(chart::chart_point_color(slot, 2, 3), "#FFC000");  // no colours at all: the palette
  s.color = "123456";
  slot = chart::build_chart_series_slot(s, budget);
  EXPECT_EQ(chart::chart_point_color(slot, 2, 3), "#123456");

  EXPECT_EQ(chart::parse_chart_hex_rgb("#00ff80"), (chart::ChartRgb{0, 255, 128}));
  EXPECT_FALSE(chart::parse_chart_hex_rgb("#0F0"));
  EXPECT_FALSE(chart::parse_chart_hex_rgb("#00GG00"));

  const std::vector<std::string> colors{"#00FF0080", "#00FF00", "#0F0"};
  std::span<const std::string> rest = colors;
  bool error = false;
  EXPECT_EQ(chart::next_chart_hex_rgba(rest, error), (chart::ChartRgba{0, 255, 0, 128}));
  EXPECT_EQ(chart::next_chart_hex_rgba(rest, error), (chart::ChartRgba{0, 255, 0, 255}));
  EXPECT_FALSE(error);
  EXPECT_FALSE(chart::next_chart_hex_rgba(rest, error));
  EXPECT_TRUE(error);
  const std::vector<chart::ChartRgba> list{{0, 255, 0, 128}, {0, 255, 1, 255}};
  EXPECT_EQ(chart::average_chart_color_channel(list, 2), 0);
  EXPECT_EQ(chart::average_chart_color_channel(list, 3), 191);
}
