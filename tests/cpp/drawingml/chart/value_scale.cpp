// Value ranges, tick steps, stacked segments and value-to-pixel mapping.
#include "drawingml/chart/value_scale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace chart = velmora::drawingml::chart;

namespace {

// Slots over series holding the given value lists.
struct Group {
  std::vector<std::vector<double>> values;
  std::vector<chart::ChartLayoutSeries> series;
  std::vector<chart::ChartSeriesSlot> slots;

  explicit Group(std::vector<std::vector<double>> v, std::optional<std::string_view> grouping = {})
      : values(std::move(v)) {
    for (const auto& list : values) {
      chart::ChartLayoutSeries s;
      s.values = list;
      s.grouping = grouping;
      series.push_back(s);
    }
    chart::ChartLayoutBudget budget;
    slots = chart::build_chart_series_slots(series, budget);
  }
};

struct Range {
  double min, max, step;
};

Range range_of(const chart::ChartValueScale& s) { return {s.min, s.max, s.step}; }

}  // namespace

TEST(ChartValueScale, RangesAndSteps) {
  struct Case {
    const char* name;
    std::vector<std::vector<double>> values;
    std::optional<std::string_view> grouping;
    Range expected;
  };
  const Case cases[] = {
      {"0 and 100", {{0, 100}}, {}, {0, 120, 20}},
      {"no series", {}, {}, {0, 1.2, 0.2}},
      {"all negative", {{-10, -40}}, {}, {-50, 0, 10}},
      {"stacked", {{10, 20}, {30, -5}}, "stacked", {-10, 50, 10}},
      {"missing values count as 0", {{std::numeric_limits<double>::quiet_NaN(), 8}}, {}, {0, 9, 1}},
  };
  for (const Case& c : cases) {
    Group g(c.values, c.grouping);
    const Range r = range_of(chart::compute_chart_value_scale({}, g.slots, nullptr, {}));
    EXPECT_DOUBLE_EQ(r.min, c.expected.min) << c.name;
    EXPECT_DOUBLE_EQ(r.max, c.expected.max) << c.name;
    EXPECT_DOUBLE_EQ(r.step, c.expected.step) << c.name;
  }

  // Percent-stacked: the shares of the categories with margin and rounding,
  // the automatic ends held within -100 % and 100 %; a fixed end still wins.
  struct PercentCase {
    const char* name;
    std::vector<std::vector<double>> values;
    std::optional<double> fixed_min, fixed_max;
    Range expected;
  };
  const PercentCase percents[] = {
      {"all positive", {{30, 10}, {10, 0}}, {}, {}, {0, 1, 0.2}},
      // Shares -25 % to 75 %: -30 % to 80 % with margin, rounded to 0.2.
      {"a negative share", {{30}, {-10}}, {}, {}, {-0.4, 0.8, 0.2}},
      {"a negative share beside a positive category", {{30, 10}, {-10, 10}}, {}, {}, {-0.4, 1, 0.2}},
      {"a share of -97.5 %", {{1}, {-39}}, {}, {}, {-1, 0.2, 0.2}},
      {"all negative", {{-10}, {-5}}, {}, {}, {-1, 1, 0.5}},
      {"all zero", {{0}, {0}}, {}, {}, {0, 1, 0.2}},
      {"fixed max", {{30}, {10}}, {}, 0.5, {0, 0.5, 0.1}},
      {"fixed min", {{30}, {10}}, -0.5, {}, {-0.5, 1, 0.2}},
      {"fixed min above 100 %", {{30}, {10}}, 2, {}, {2, 3.2, 0.2}},
  };
  for (const PercentCase& c : percents) {
    Group g(c.values);
    chart::ChartLayoutAxis axis;
    axis.kind = chart::ChartAxisKind::value;
    axis.min = c.fixed_min;
    axis.max = c.fixed_max;
    const auto p = chart::compute_chart_value_scale("percentStacked", g.slots, &axis, {});
    EXPECT_TRUE(p.percent) << c.name;
    EXPECT_DOUBLE_EQ(p.min, c.expected.min) << c.name;
    EXPECT_DOUBLE_EQ(p.max, c.expected.max) << c.name;
    EXPECT_DOUBLE_EQ(p.step, c.expected.step) << c.name;
  }

  // A fixed min above every value: max = min + 1, never rounded at the fixed end.
  chart::ChartLayoutAxis axis;
  axis.kind = chart::ChartAxisKind::value;
  axis.min = 50;
  Group small({{1, 2}});
  const auto fixed = chart::compute_chart_value_scale({}, small.slots, &axis, {});
  EXPECT_EQ(fixed.min, 50);
  EXPECT_GE(fixed.max, 51.05);
  // Without an axis the range override applies.
  const auto overridden = chart::compute_chart_value_scale({}, small.slots, nullptr, chart::ChartRangeOverride{-4, 4});
  EXPECT_EQ(overridden.min, -4);
  EXPECT_EQ(overridden.max, 4);
}

TEST(ChartValueScale, GroupsOnOneAxisShareOneScale) {
  // Alone, the bars run to 7 and the stacked lines to 6 (5 + 0.5 with margin).
  Group bars({{5, 6}});
  Group lines({{4, 1}, {1, 2}}, "stacked");
  const chart::ChartScaleGroup both[] = {{{}, bars.slots}, {"stacked", lines.slots}};
  const Range shared = range_of(chart::compute_chart_shared_value_scale(both, nullptr, {}));
  EXPECT_DOUBLE_EQ(shared.min, 0);
  EXPECT_DOUBLE_EQ(shared.max, 7);
  EXPECT_DOUBLE_EQ(shared.step, 1);
  EXPECT_DOUBLE_EQ(chart::compute_chart_value_scale("stacked", lines.slots, nullptr, {}).max, 6);
  // Stacked lines reaching 8 lift the shared range past the bars' own.
  Group taller({{4, 4}, {4, 1}}, "stacked");
  const chart::ChartScaleGroup lifted[] = {{{}, bars.slots}, {"stacked", taller.slots}};
  EXPECT_DOUBLE_EQ(chart::compute_chart_shared_value_scale(lifted, nullptr, {}).max, 9);
  // Percent only when every group is percent-stacked.
  Group shares({{1}, {3}});
  const chart::ChartScaleGroup mixed[] = {{"percentStacked", shares.slots}, {{}, bars.slots}};
  const auto m = chart::compute_chart_shared_value_scale(mixed, nullptr, {});
  EXPECT_FALSE(m.percent);
  EXPECT_DOUBLE_EQ(m.max, 7);
}

TEST(ChartValueScale, LogarithmicAxes) {
  chart::ChartLayoutAxis axis;
  axis.logBase = 10;
  Group g({{5000, 20}});
  // Clustered ranges include 0, so without a min the scale is linear.
  EXPECT_FALSE(chart::compute_chart_value_scale({}, g.slots, &axis, {}).logarithmic);
  axis.min = 1;
  const auto scale = chart::compute_chart_value_scale({}, g.slots, &axis, {});
  ASSERT_TRUE(scale.logarithmic);
  EXPECT_EQ(chart::list_chart_ticks(scale, {}), (std::vector<double>{1, 10, 100, 1000}));
  const chart::ChartRect rect{0, 0, 100, 200};
  EXPECT_DOUBLE_EQ(chart::map_chart_value(scale, rect, chart::ChartOrientation::horizontal, 0.5), 0);
  EXPECT_DOUBLE_EQ(chart::map_chart_value(scale, rect, chart::ChartOrientation::horizontal, 5000), 100);
}

TEST(ChartValueScale, TicksAndMapping) {
  chart::ChartValueScale s;
  s.min = 0;
  s.max = 120;
  s.step = 20;
  EXPECT_EQ(chart::list_chart_ticks(s, {}), (std::vector<double>{0, 20, 40, 60, 80, 100, 120}));
  EXPECT_EQ(chart::list_chart_ticks(s, 1.0), (std::vector<double>{0, 30, 60, 90, 120}));  // 120 steps: quarters
  EXPECT_EQ(chart::list_chart_ticks(s, 60.0), (std::vector<double>{0, 60, 120}));

  const chart::ChartRect rect{10, 20, 100, 200};
  EXPECT_DOUBLE_EQ(chart::map_chart_value(s, rect, chart::ChartOrientation::vertical, 120), 20);
  EXPECT_DOUBLE_EQ(chart::map_chart_value(s, rect, chart::ChartOrientation::vertical, 0), 220);
  EXPECT_DOUBLE_EQ(chart::map_chart_value(s, rect, chart::ChartOrientation::horizontal, 60), 60);
  EXPECT_DOUBLE_EQ(
      chart::map_chart_value(s, rect, chart::ChartOrientation::horizontal, std::numeric_limits<double>::quiet_NaN()),
      10);
  s.reversed = true;
  EXPECT_DOUBLE_EQ(chart::map_chart_value(s, rect, chart::ChartOrientation::vertical, 0), 20);
}

TEST(ChartValueScale, StackedSegments) {
  Group g({{10}, {-5}, {5}});
  using Pairs = std::vector<std::pair<double, double>>;
  EXPECT_EQ(chart::stack_chart_category(chart::ChartStacking::clustered, g.slots, 0),
            (Pairs{{0, 10}, {0, -5}, {0, 5}}));
  EXPECT_EQ(chart::stack_chart_category(chart::ChartStacking::stacked, g.slots, 0),
            (Pairs{{0, 10}, {0, -5}, {10, 15}}));
  EXPECT_EQ(chart::stack_chart_category(chart::ChartStacking::percent, g.slots, 0),
            (Pairs{{0, 0.5}, {0, -0.25}, {0.5, 0.75}}));
  EXPECT_EQ(chart::stack_chart_category(chart::ChartStacking::percent, g.slots, 3), (Pairs{{0, 0}, {0, 0}, {0, 0}}));
}

TEST(ChartValueScale, XScale) {
  const std::vector<double> xs{1, 2, 30}, ys{5, std::numeric_limits<double>::quiet_NaN(), 7};
  chart::ChartLayoutSeries s;
  s.xValues = xs;
  s.values = ys;
  chart::ChartLayoutBudget budget;
  const std::vector<chart::ChartLayoutSeries> list{s};
  const auto slots = chart::build_chart_series_slots(list, budget);
  // 400 px: 12 steps of 29/12 -> step 5; the range rounds to 0..30.
  const auto scale = chart::compute_chart_x_scale(slots, nullptr, 400);
  EXPECT_EQ(scale.min, 0);
  EXPECT_EQ(scale.max, 30);
  EXPECT_EQ(scale.step, 5);
  // No counted x value: 0 to 1.
  const auto empty = chart::compute_chart_x_scale({}, nullptr, std::numeric_limits<double>::infinity());
  EXPECT_EQ(empty.min, 0);
  EXPECT_EQ(empty.max, 1);
}
