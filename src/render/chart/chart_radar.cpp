// Radar charts: the value rings and spokes, then each series as a closed polygon, filled or outlined.
#include <cmath>

#include "render/chart/chart_drawing.hpp"

namespace velmora::render::charts {

void ChartDrawing::draw_radar(const Group& g, const dc::ChartRect& plot) {
  const std::size_t n = dc::chart_category_count(g.slots);
  if (n < 3) return;
  const dc::ChartLayoutAxis* axis = dc::find_chart_value_axes(in_.layout, *g.group).second;
  const dc::ChartValueScale scale = dc::compute_chart_value_scale(std::nullopt, g.slots, axis, {});
  const dc::ChartTextStyle style = axis_style(nullptr);
  const double cx = plot.x + plot.w / 2, cy = plot.y + plot.h / 2;
  const double radius = std::max(0.0, std::min(plot.w, plot.h) / 2 - style.size * 2);
  auto at = [&](std::size_t i, double v) {
    const double t = std::clamp((v - scale.min) / (scale.max - scale.min), 0.0, 1.0);
    const double a = -kPi / 2 + 2 * kPi * static_cast<double>(i) / static_cast<double>(n);
    return Point{cx + radius * t * std::cos(a), cy + radius * t * std::sin(a)};
  };
  for (double t : dc::list_chart_ticks(scale, axis ? axis->majorUnit : std::nullopt)) {
    if (!paint_.open()) return;
    const double r = radius * std::clamp((t - scale.min) / (scale.max - scale.min), 0.0, 1.0);
    if (r > 0)
      paint_.shape(dc::chart_polygon_path(cx, cy, r, n, -kPi / 2), std::nullopt,
                   StrokeStyle{.color = std::string(kGridColor), .width = 0.75f});
  }
  for (std::size_t i = 0; i < n && paint_.open(); ++i) {
    const Point edge = at(i, scale.max);
    paint_.line({{cx, cy}, edge}, std::string(kGridColor), 0.75);
    const Point out{cx + (edge.x - cx) * 1.12, cy + (edge.y - cy) * 1.12};
    paint_.label_at(style, dc::chart_category_label(g.slots, i), out.x, out.y);
  }
  const bool filled = g.group->group && g.group->group->radarStyle == "filled";
  for (std::size_t k = 0; k < g.slots.size() && paint_.open(); ++k) {
    const std::string color = series_color(*g.slots[k].series, g.first_palette + k);
    std::vector<Point> points;
    for (std::size_t i = 0; i < n; ++i)
      points.push_back(at(i, dc::chart_point_finite_value(g.slots[k], i).value_or(0)));
    dc::ChartPath path{model::PathMove{points[0].x, points[0].y}};
    for (std::size_t i = 1; i < n; ++i) path.push_back(model::PathLine{points[i].x, points[i].y});
    path.push_back(model::PathClose{});
    if (filled)
      paint_.shape(path, SolidPaint{color}, std::nullopt);
    else
      paint_.shape(path, std::nullopt, StrokeStyle{.color = color, .width = 2.25f});
  }
}

}  // namespace velmora::render::charts
