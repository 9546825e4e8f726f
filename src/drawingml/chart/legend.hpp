#pragma once
// Chart-wide questions: the legend's entries (per series, or per category for
// pie-like charts and single-series charts that vary colours by point), and
// which axis is a plot group's value axis, given ids that may be missing,
// repeated or name an axis of the wrong kind.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drawingml/chart/series_slots.hpp"

namespace velmora::drawingml::chart {

struct ChartLegendEntry {
  std::string text;
  std::string color;  // begins with "#"
};

// At most 8 entries.
std::vector<ChartLegendEntry> chart_legend_entries(const ChartLayoutInput& input, ChartLayoutBudget& budget);

// The group's own kind, else the chart's.
std::string_view chart_group_kind(const ChartLayoutInput& input, const ChartLayoutGroup& group);

// Scatter and bubble groups: (x axis, y axis); other groups: (none, value axis).
std::pair<const ChartLayoutAxis*, const ChartLayoutAxis*> find_chart_value_axes(const ChartLayoutInput& input,
                                                                                const ChartLayoutGroup& group);
// The one value axis the ids designate; none when none or two do.
const ChartLayoutAxis* find_chart_value_axis_in_ids(std::span<const ChartLayoutAxis> axes,
                                                    std::span<const std::string> ids);
// The value axis of the first selected group (bar groups, or all others)
// whose value axis differs from the first group's.
const ChartLayoutAxis* find_chart_secondary_value_axis(const ChartLayoutInput& input, bool bar_groups);

}  // namespace velmora::drawingml::chart
