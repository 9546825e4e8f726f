// Bar and column groups: one rectangle per point, clustered or stacked, with its label.
#include "render/chart/chart_drawing.hpp"

namespace velmora::render::charts {

void ChartDrawing::draw_bars(const Group& g, const dc::ChartValueScale& scale, const dc::ChartRect& plot,
                             std::size_t categories, bool horizontal) {
  const double length = horizontal ? plot.h : plot.w;
  const dc::ChartBarLayout bars = dc::layout_chart_bars(g.group->group, g.slots.size(), categories, length);
  const dc::ChartStacking stacking = dc::chart_stacking(group_grouping(g), g.slots);
  const bool vary = g.group->varyColors && g.slots.size() == 1;
  const auto orientation = horizontal ? dc::ChartOrientation::horizontal : dc::ChartOrientation::vertical;
  for (std::size_t i = 0; i < categories && paint_.open(); ++i) {
    const auto segments = dc::stack_chart_category(stacking, g.slots, i);
    const double total = category_total(g, i);
    for (std::size_t k = 0; k < g.slots.size() && paint_.open(); ++k) {
      if (!dc::chart_point_finite_value(g.slots[k], i)) continue;
      const double along = static_cast<double>(i) * bars.band + bars.firstOffset +
                           (stacking == dc::ChartStacking::clustered ? static_cast<double>(k) * bars.seriesStep : 0);
      const double a = dc::map_chart_value(scale, plot, orientation, segments[k].first);
      const double b = dc::map_chart_value(scale, plot, orientation, segments[k].second);
      const std::string color = point_color(g.slots[k], i, vary ? i : g.first_palette + k);
      double x0, y0, x1, y1;
      if (horizontal) {
        y1 = plot.y + plot.h - along;
        y0 = y1 - bars.barWidth;
        x0 = std::min(a, b);
        x1 = std::max(a, b);
      } else {
        x0 = plot.x + along;
        x1 = x0 + bars.barWidth;
        y0 = std::min(a, b);
        y1 = std::max(a, b);
      }
      paint_.rect(x0, y0, x1 - x0, y1 - y0, color);
      const std::string text = point_label(g, g.slots[k], i, total);
      if (!text.empty()) {
        const dc::ChartTextStyle style = label_style(g.slots[k]);
        if (horizontal)
          paint_.label_at(style, text, std::max(a, b) + style.size, (y0 + y1) / 2);
        else
          paint_.label_at(style, text, (x0 + x1) / 2, std::min(a, b) - style.size * 0.8);
      }
    }
  }
}

}  // namespace velmora::render::charts
