#include "drawingml/chart/series_slots.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace velmora::drawingml::chart {

ChartSeriesSlot build_chart_series_slot(const ChartLayoutSeries& series, ChartLayoutBudget& budget) {
  ChartSeriesSlot slot;
  slot.series = &series;
  const std::size_t m = std::min(budget.points, series.points.size());
  budget.points -= m;
  for (std::size_t i = 0; i < m; ++i) {
    const ChartLayoutPoint& p = series.points[i];
    if (p.index) {
      slot.pairs.emplace_back(*p.index, i);
    } else if (!slot.hasUnindexed) {
      slot.hasUnindexed = true;
      slot.firstUnindexed = i;
    }
  }
  std::sort(slot.pairs.begin(), slot.pairs.end());
  slot.pairs.erase(std::unique(slot.pairs.begin(), slot.pairs.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   slot.pairs.end());
  return slot;
}

std::vector<ChartSeriesSlot> build_chart_series_slots(std::span<const ChartLayoutSeries> series,
                                                      ChartLayoutBudget& budget) {
  const std::size_t n = std::min(series.size(), budget.series);
  budget.series -= n;
  std::vector<ChartSeriesSlot> slots;
  slots.reserve(n);
  for (std::size_t i = 0; i < n; ++i) slots.push_back(build_chart_series_slot(series[i], budget));
  return slots;
}

std::optional<std::size_t> chart_point_record(const ChartSeriesSlot& slot, std::size_t i) {
  auto it = std::upper_bound(slot.pairs.begin(), slot.pairs.end(), i,
                             [](std::size_t v, const auto& pair) { return v < pair.first; });
  if (it != slot.pairs.begin() && std::prev(it)->first == i) {
    const std::size_t position = std::prev(it)->second;
    if (slot.hasUnindexed && slot.firstUnindexed < position) return slot.firstUnindexed;
    return position;
  }
  if (slot.hasUnindexed) return slot.firstUnindexed;
  return std::nullopt;
}

std::optional<double> chart_point_finite_value(const ChartSeriesSlot& slot, std::size_t i) {
  const auto& values = slot.series->values;
  if (i >= values.size() || !std::isfinite(values[i])) return std::nullopt;
  return values[i];
}

double chart_point_marker_size(const ChartSeriesSlot& slot, std::size_t) {
  double points = 7;
  if (slot.series->marker && slot.series->marker->size) points = *slot.series->marker->size;
  return std::clamp(points, 2.0, 72.0) * 4 / 3;
}

std::uint8_t chart_point_marker_symbol(const ChartSeriesSlot& slot, std::size_t, std::size_t palette_index) {
  static constexpr std::array<std::uint8_t, 8> kDefaults{kMarkerDiamond, kMarkerSquare, kMarkerTriangle, kMarkerX,
                                                         kMarkerStar,    kMarkerDot,    kMarkerPlus,     kMarkerDash};
  const auto& marker = slot.series->marker;
  std::uint8_t code = kDefaults[palette_index % kDefaults.size()];
  if (marker && marker->symbol != kMarkerAuto && marker->symbol != kMarkerUnset) code = marker->symbol;
  return code == kMarkerNone ? std::uint8_t{kMarkerUnset} : code;
}

bool chart_series_line_visible(const ChartLayoutSeries& series) { return !(series.line.present && series.line.none); }

bool chart_series_markers_only(std::string_view kind, const model::ChartPlotGroup* group,
                               const ChartLayoutSeries& series) {
  const auto& marker = series.marker;
  if (marker && marker->symbol == kMarkerNone) return false;
  if (kind == "line") {
    const bool own_symbol = marker && marker->symbol != kMarkerUnset && marker->symbol != kMarkerAuto;
    return ((group && group->marker != false) || own_symbol) && !chart_series_line_visible(series);
  }
  if (kind == "scatter") {
    const bool no_lines =
        group && group->scatterStyle && (*group->scatterStyle == "marker" || *group->scatterStyle == "none");
    return no_lines || !chart_series_line_visible(series);
  }
  return false;
}

}  // namespace velmora::drawingml::chart
