#include "drawingml/chart/plot_geometry.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace velmora::drawingml::chart {

ChartBarLayout layout_chart_bars(const pptx::model::ChartPlotGroup* group, std::size_t series_count,
                                 std::size_t category_count, double axis_length) {
  std::optional<std::string_view> grouping;
  if (group && group->grouping) grouping = *group->grouping;
  if (!grouping && group && !group->series.empty() && group->series.front().grouping)
    grouping = *group->series.front().grouping;
  const bool stacked = grouping == "stacked" || grouping == "percentStacked";
  const double slots = stacked ? 1.0 : static_cast<double>(std::max<std::size_t>(series_count, 1));
  const double gap_width = group && group->gapWidth && std::isfinite(*group->gapWidth) ? *group->gapWidth : 150;
  const double overlap_value =
      group && group->overlap && std::isfinite(*group->overlap) ? *group->overlap : (stacked ? 100 : 0);
  const double gap = std::max(gap_width, 0.0);
  const double overlap = std::max(overlap_value, -100.0);
  const double g = gap > 500 ? 5 : gap / 100;
  const double t = overlap > 100 ? 1 : overlap / 100;

  ChartBarLayout out;
  out.band = axis_length / static_cast<double>(category_count);
  const double effective = slots - (slots - 1) * t;
  out.barWidth = std::clamp(out.band / std::max(g + effective, 0.1), 0.5, std::max(axis_length, 0.5));
  const double leftover = std::max(out.band - effective * out.barWidth, 0.0);
  out.firstOffset = leftover / 2;
  out.seriesStep = out.barWidth * (1 - t);
  return out;
}

ChartPath chart_polygon_path(double cx, double cy, double radius, std::size_t n, double start) {
  ChartPath path;
  path.reserve(n + 1);
  for (std::size_t i = 0; i < n; ++i) {
    const double a = start + 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const double x = cx + radius * std::cos(a), y = cy + radius * std::sin(a);
    if (i == 0)
      path.push_back(pptx::model::PathMove{x, y});
    else
      path.push_back(pptx::model::PathLine{x, y});
  }
  path.push_back(pptx::model::PathClose{});
  return path;
}

ChartPath chart_plus_marker_path(double cx, double cy, double size, double angle) {
  static constexpr std::array<std::array<double, 2>, 12> kBase{{{-0.3, -1},
                                                                {0.3, -1},
                                                                {0.3, -0.3},
                                                                {1, -0.3},
                                                                {1, 0.3},
                                                                {0.3, 0.3},
                                                                {0.3, 1},
                                                                {-0.3, 1},
                                                                {-0.3, 0.3},
                                                                {-1, 0.3},
                                                                {-1, -0.3},
                                                                {-0.3, -0.3}}};
  const double c = std::cos(angle), s = std::sin(angle);
  ChartPath path;
  path.reserve(13);
  for (std::size_t i = 0; i < kBase.size(); ++i) {
    const auto [px, py] = kBase[i];
    const double x = cx + size * (px * c - py * s), y = cy + size * (px * s + py * c);
    if (i == 0)
      path.push_back(pptx::model::PathMove{x, y});
    else
      path.push_back(pptx::model::PathLine{x, y});
  }
  path.push_back(pptx::model::PathClose{});
  return path;
}

double estimate_chart_text_width(std::string_view text, double size, double spacing) {
  double count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return std::max(0.0, size * 0.5 * count + spacing * std::max(count - 1, 0.0));
}

}  // namespace velmora::drawingml::chart
