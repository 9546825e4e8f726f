#pragma once
// Series slots: the per-series index that finds, by binary search, which
// per-point record applies to a category. A record without index applies to
// every category that no earlier record names, and shadows every indexed
// record after it. Slots are built under one budget per chart, so no input
// makes one chart index more than 1,024 series and 200,000 records.
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "drawingml/chart/layout_records.hpp"

namespace velmora::drawingml::chart {

struct ChartLayoutBudget {
  std::size_t series = 1024;
  std::size_t points = 200000;
};

struct ChartSeriesSlot {
  bool hasUnindexed = false;
  std::size_t firstUnindexed = 0;
  std::vector<std::pair<std::uint32_t, std::size_t>> pairs;  // (category, record position), sorted
  const ChartLayoutSeries* series = nullptr;
};

ChartSeriesSlot build_chart_series_slot(const ChartLayoutSeries& series, ChartLayoutBudget& budget);
// One slot for each of the first min(series, remaining series) entries.
std::vector<ChartSeriesSlot> build_chart_series_slots(std::span<const ChartLayoutSeries> series,
                                                      ChartLayoutBudget& budget);

// The position of the record that applies to category i, or none.
std::optional<std::size_t> chart_point_record(const ChartSeriesSlot& slot, std::size_t i);
// The value at category i when it is there and finite.
std::optional<double> chart_point_finite_value(const ChartSeriesSlot& slot, std::size_t i);
// The marker size in pixels: the series marker's size (7 pt without one)
// clamped to 2..72 points.
double chart_point_marker_size(const ChartSeriesSlot& slot, std::size_t i);
// The symbol to draw; kMarkerUnset means no marker.
std::uint8_t chart_point_marker_symbol(const ChartSeriesSlot& slot, std::size_t i, std::size_t palette_index);
bool chart_series_line_visible(const ChartLayoutSeries& series);
// Whether a series is drawn by its markers alone: a line series that shows
// markers (its group's, or a symbol of its own) or a scatter series, either
// without its connecting line. `kind` is the group's kind and `group` the
// plot group (null for a series of the chart itself).
bool chart_series_markers_only(std::string_view kind, const model::ChartPlotGroup* group,
                               const ChartLayoutSeries& series);

}  // namespace velmora::drawingml::chart
