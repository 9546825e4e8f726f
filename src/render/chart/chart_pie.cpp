// Pie and doughnut charts: the first series as slices, exploded points moved out along their middle.
#include <cmath>

#include "render/chart/chart_drawing.hpp"

namespace velmora::render::charts {

void ChartDrawing::draw_pie(const Group& g, const dc::ChartRect& plot) {
  if (g.slots.empty()) return;
  const dc::ChartSeriesSlot& slot = g.slots.front();
  const std::size_t n = dc::chart_category_count(std::span<const dc::ChartSeriesSlot>(&slot, 1));
  double total = 0;
  for (std::size_t i = 0; i < n; ++i) total += std::max(0.0, dc::chart_point_finite_value(slot, i).value_or(0));
  if (!(total > 0)) return;
  const model::ChartPlotGroup* model_group = g.group->group;
  double hole = 0;
  if (g.kind == ChartKind::doughnut) {
    hole = model_group && model_group->holeSize ? *model_group->holeSize : 50;
    hole = std::clamp(hole, 10.0, 90.0) / 100;
  }
  const double first = model_group && model_group->firstSliceAngle ? *model_group->firstSliceAngle : 0;
  const double cx = plot.x + plot.w / 2, cy = plot.y + plot.h / 2;
  const double radius = std::max(0.0, std::min(plot.w, plot.h) / 2 * 0.9);
  double angle = -kPi / 2 + first * kPi / 180;
  const bool vary = g.group->varyColors;
  for (std::size_t i = 0; i < n && paint_.open(); ++i) {
    const double v = std::max(0.0, dc::chart_point_finite_value(slot, i).value_or(0));
    const double sweep = v / total * 2 * kPi;
    if (sweep <= 0) continue;
    double explosion = 0;
    if (auto record = dc::chart_point_record(slot, i)) explosion = slot.series->points[*record].explosion.value_or(0);
    const double mid = angle + sweep / 2;
    const double shift = radius * std::clamp(explosion, 0.0, 400.0) / 100 * 0.25;
    const double ox = cx + shift * std::cos(mid), oy = cy + shift * std::sin(mid);
    const auto steps = static_cast<std::size_t>(std::max(2.0, std::ceil(sweep / (kPi / 45))));
    dc::ChartPath path;
    for (std::size_t s = 0; s <= steps; ++s) {
      const double a = angle + sweep * static_cast<double>(s) / static_cast<double>(steps);
      const double x = ox + radius * std::cos(a), y = oy + radius * std::sin(a);
      if (s == 0 && hole == 0) path.push_back(model::PathMove{ox, oy});
      if (s == 0 && hole > 0)
        path.push_back(model::PathMove{x, y});
      else
        path.push_back(model::PathLine{x, y});
    }
    for (std::size_t s = steps + 1; hole > 0 && s-- > 0;) {
      const double a = angle + sweep * static_cast<double>(s) / static_cast<double>(steps);
      path.push_back(model::PathLine{ox + radius * hole * std::cos(a), oy + radius * hole * std::sin(a)});
    }
    path.push_back(model::PathClose{});
    paint_.shape(path, SolidPaint{point_color(slot, i, vary ? i : 0)}, StrokeStyle{.color = "#FFFFFF", .width = 0.75f});
    const std::string text = point_label(g, slot, i, total);
    if (!text.empty()) {
      const double r = hole > 0 ? radius * (1 + hole) / 2 : radius * 0.65;
      paint_.label_at(label_style(slot), text, ox + r * std::cos(mid), oy + r * std::sin(mid));
    }
    angle += sweep;
  }
}

}  // namespace velmora::render::charts
