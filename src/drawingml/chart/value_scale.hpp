#pragma once
// Value scales: the range, step and ticks of a plot group's value axis (and
// of the x axis of scatter and bubble groups), stacked segments of one
// category, and value-to-pixel mapping. Every scan is capped (200,000 values
// or categories, 64 ticks), so no input makes these loop long.
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "drawingml/chart/series_slots.hpp"

namespace velmora::drawingml::chart {

enum class ChartStacking { clustered, stacked, percent };

// From the group's grouping, else its first series' grouping: "percentStacked"
// and "stacked"; anything else is clustered.
ChartStacking chart_stacking(std::optional<std::string_view> group_grouping, std::span<const ChartSeriesSlot> slots);

// The largest length of categories, values, x values and bubble sizes over
// the series, capped at 200,000.
std::size_t chart_category_count(std::span<const ChartSeriesSlot> slots);

struct ChartValueScale {
  bool logarithmic = false;
  double logBase = 10;
  double min = 0, max = 1;
  double step = 1;
  bool reversed = false;
  bool percent = false;  // the range is in fractions of the category total
};

struct ChartRangeOverride {
  std::optional<double> min, max;
};

// One plot group as a value scale sees it: its grouping and its series.
struct ChartScaleGroup {
  std::optional<std::string_view> grouping;
  std::span<const ChartSeriesSlot> slots;
};

// One scale for every group drawn against one value axis: its data range
// spans the data ranges of all of them. A percent-stacked scale (every group
// percent-stacked) spans the categories' shares with margin and rounding like
// any other, its automatic ends held within -100 % and 100 %.
ChartValueScale compute_chart_shared_value_scale(std::span<const ChartScaleGroup> groups, const ChartLayoutAxis* axis,
                                                 const std::optional<ChartRangeOverride>& range);
// The scale of one group alone.
ChartValueScale compute_chart_value_scale(std::optional<std::string_view> grouping,
                                          std::span<const ChartSeriesSlot> slots, const ChartLayoutAxis* axis,
                                          const std::optional<ChartRangeOverride>& range);
ChartValueScale compute_chart_x_scale(std::span<const ChartSeriesSlot> slots, const ChartLayoutAxis* axis,
                                      double axis_length);

// 2 to 64 tick values.
std::vector<double> list_chart_ticks(const ChartValueScale& scale, std::optional<double> step);

// One (start, end) pair per series.
std::vector<std::pair<double, double>> stack_chart_category(ChartStacking stacking,
                                                            std::span<const ChartSeriesSlot> slots,
                                                            std::size_t category);

struct ChartRect {
  double x = 0, y = 0, w = 0, h = 0;
};
enum class ChartOrientation { horizontal, vertical };
double map_chart_value(const ChartValueScale& scale, const ChartRect& rect, ChartOrientation orientation, double v);

}  // namespace velmora::drawingml::chart
