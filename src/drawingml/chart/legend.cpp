#include "drawingml/chart/legend.hpp"

#include <algorithm>

#include "drawingml/chart/text_style.hpp"

namespace velmora::drawingml::chart {

namespace {

constexpr std::size_t kMaxEntries = 8;

bool pie_like(std::string_view kind) { return kind == "pie" || kind == "doughnut" || kind == "ofPie"; }

// The axis that exactly one entry of `axes` carries `id` for.
const ChartLayoutAxis* designated(std::span<const ChartLayoutAxis> axes, std::string_view id) {
  const ChartLayoutAxis* found = nullptr;
  for (const ChartLayoutAxis& a : axes) {
    if (a.id != id) continue;
    if (found) return nullptr;
    found = &a;
  }
  return found;
}

const ChartLayoutAxis* as_value(const ChartLayoutAxis* axis) {
  return axis && axis->kind == ChartAxisKind::value ? axis : nullptr;
}

}  // namespace

std::string_view chart_group_kind(const ChartLayoutInput& input, const ChartLayoutGroup& group) {
  return group.kind ? *group.kind : input.chartType;
}

std::vector<ChartLegendEntry> chart_legend_entries(const ChartLayoutInput& input, ChartLayoutBudget& budget) {
  // Each collected series with the group that holds it (none for the chart's own).
  std::vector<std::pair<const ChartLayoutSeries*, const ChartLayoutGroup*>> collected;
  std::size_t total = 0;
  for (const ChartLayoutGroup& g : input.groups) {
    total += g.series.size();
    for (const ChartLayoutSeries& s : g.series)
      if (collected.size() < kMaxEntries) collected.emplace_back(&s, &g);
  }
  if (input.groups.empty())
    for (std::size_t i = 0; i < std::min(input.series.size(), kMaxEntries); ++i)
      collected.emplace_back(&input.series[i], nullptr);

  bool per_category = pie_like(input.chartType);
  for (const ChartLayoutGroup& g : input.groups) {
    const std::string_view kind = chart_group_kind(input, g);
    if (g.kind && pie_like(*g.kind)) per_category = true;
    if (total == 1 && g.varyColors && (kind == "column" || kind == "bar")) per_category = true;
  }

  std::vector<ChartLegendEntry> entries;
  if (per_category) {
    if (collected.empty()) return entries;
    const ChartLayoutSeries& s = *collected.front().first;
    const ChartSeriesSlot slot = build_chart_series_slot(s, budget);
    const std::size_t n = std::max({s.categories.size(), s.values.size(), s.xValues.size(), s.bubbleSizes.size()});
    for (std::size_t i = 0; i < std::min(n, kMaxEntries); ++i) {
      entries.push_back(
          {i < s.categories.size() ? s.categories[i] : std::to_string(i + 1), chart_point_color(slot, i, i)});
    }
    return entries;
  }
  for (std::size_t k = 0; k < collected.size(); ++k) {
    const auto [s, g] = collected[k];
    // A series drawn by its markers alone shows their fill when they have one.
    const std::string_view kind = g ? chart_group_kind(input, *g) : input.chartType;
    const auto& marker = s->marker;
    const bool marker_fill = marker && marker->color && !marker->color->empty() &&
                             chart_series_markers_only(kind, g ? g->group : nullptr, *s);
    entries.push_back({s->name ? std::string(*s->name) : "Series " + std::to_string(k + 1),
                       marker_fill ? normalize_chart_color(*marker->color) : series_color_or_palette(s->color, k)});
  }
  return entries;
}

const ChartLayoutAxis* find_chart_value_axis_in_ids(std::span<const ChartLayoutAxis> axes,
                                                    std::span<const std::string> ids) {
  const ChartLayoutAxis* found = nullptr;
  for (const std::string& id : ids) {
    const ChartLayoutAxis* axis = as_value(designated(axes, id));
    if (!axis) continue;
    if (found) return nullptr;
    found = axis;
  }
  return found;
}

std::pair<const ChartLayoutAxis*, const ChartLayoutAxis*> find_chart_value_axes(const ChartLayoutInput& input,
                                                                                const ChartLayoutGroup& group) {
  const std::string_view kind = chart_group_kind(input, group);
  if (kind != "scatter" && kind != "bubble") return {nullptr, find_chart_value_axis_in_ids(input.axes, group.axisIds)};
  if (group.axisIds.empty()) return {nullptr, nullptr};
  if (group.axisIds.size() >= 2 && group.axisIds[0] == group.axisIds[1]) return {nullptr, nullptr};
  const ChartLayoutAxis* x = as_value(designated(input.axes, group.axisIds[0]));
  const ChartLayoutAxis* y = group.axisIds.size() >= 2 ? as_value(designated(input.axes, group.axisIds[1])) : nullptr;
  return {x, y};
}

const ChartLayoutAxis* find_chart_secondary_value_axis(const ChartLayoutInput& input, bool bar_groups) {
  if (input.groups.empty()) return nullptr;
  const ChartLayoutAxis* primary = find_chart_value_axes(input, input.groups.front()).second;
  if (!primary) return nullptr;
  for (const ChartLayoutGroup& g : input.groups) {
    if ((chart_group_kind(input, g) == "bar") != bar_groups) continue;
    const ChartLayoutAxis* axis = find_chart_value_axes(input, g).second;
    if (axis && (!axis->id || !primary->id || *axis->id != *primary->id)) return axis;
  }
  return nullptr;
}

}  // namespace velmora::drawingml::chart
