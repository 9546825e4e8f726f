// Line and area groups over the categories: lines (straight or smooth) with markers and labels, and filled areas
// between stacked values.
#include "render/chart/chart_drawing.hpp"

namespace velmora::render::charts {

void ChartDrawing::draw_lines(const Group& g, const dc::ChartValueScale& scale, const dc::ChartRect& plot,
                              std::size_t categories, bool horizontal, const dc::ChartLayoutAxis* category_axis) {
  const double band = (horizontal ? plot.h : plot.w) / static_cast<double>(categories);
  const bool markers = g.kind == ChartKind::line && g.group->group && g.group->group->marker != false;
  const dc::ChartStacking stacking = dc::chart_stacking(group_grouping(g), g.slots);
  const auto orientation = horizontal ? dc::ChartOrientation::horizontal : dc::ChartOrientation::vertical;
  std::vector<std::vector<std::pair<double, double>>> stacks;
  for (std::size_t i = 0; i < categories; ++i) stacks.push_back(dc::stack_chart_category(stacking, g.slots, i));
  for (std::size_t k = 0; k < g.slots.size() && paint_.open(); ++k) {
    const dc::ChartSeriesSlot& slot = g.slots[k];
    const std::string color = series_color(*slot.series, g.first_palette + k);
    std::vector<std::vector<Point>> runs(1);
    std::vector<std::pair<Point, std::size_t>> points;
    for (std::size_t i = 0; i < categories; ++i) {
      if (!dc::chart_point_finite_value(slot, i)) {
        if (!runs.back().empty()) runs.emplace_back();
        continue;
      }
      const double c = category_center(plot, band, i, horizontal, category_axis);
      const double v = dc::map_chart_value(scale, plot, orientation, stacks[i][k].second);
      const Point p = horizontal ? Point{v, c} : Point{c, v};
      runs.back().push_back(p);
      points.emplace_back(p, i);
    }
    if (dc::chart_series_line_visible(*slot.series)) {
      const std::string stroke =
          slot.series->line.color ? drawable(std::string(*slot.series->line.color), color) : color;
      for (const auto& run : runs) {
        if (slot.series->smooth)
          paint_.curve(run, stroke, 2.25);
        else
          paint_.line(run, stroke, 2.25);
      }
    }
    for (const auto& [p, i] : points) {
      if (!paint_.open()) return;
      if (markers || (slot.series->marker && slot.series->marker->symbol != dc::kMarkerUnset &&
                      slot.series->marker->symbol != dc::kMarkerAuto))
        marker(dc::chart_point_marker_symbol(slot, i, g.first_palette + k), p.x, p.y,
               dc::chart_point_marker_size(slot, i), marker_color(slot, i, g.first_palette + k));
      const std::string text = point_label(g, slot, i, category_total(g, i));
      if (!text.empty()) paint_.label_at(label_style(slot), text, p.x, p.y - label_style(slot).size);
    }
  }
}

void ChartDrawing::draw_areas(const Group& g, const dc::ChartValueScale& scale, const dc::ChartRect& plot,
                              std::size_t categories, bool horizontal) {
  const double band = (horizontal ? plot.h : plot.w) / static_cast<double>(categories);
  const dc::ChartStacking stacking = dc::chart_stacking(group_grouping(g), g.slots);
  const auto orientation = horizontal ? dc::ChartOrientation::horizontal : dc::ChartOrientation::vertical;
  std::vector<std::vector<std::pair<double, double>>> stacks;
  for (std::size_t i = 0; i < categories; ++i) stacks.push_back(dc::stack_chart_category(stacking, g.slots, i));
  // Later series are drawn first in a standard area chart so that none hides another entirely.
  for (std::size_t n = 0; n < g.slots.size() && paint_.open(); ++n) {
    const std::size_t k = stacking == dc::ChartStacking::clustered ? g.slots.size() - 1 - n : n;
    dc::ChartPath path;
    auto point = [&](std::size_t i, double v) {
      const double c = category_center(plot, band, i, horizontal, nullptr);
      const double p = dc::map_chart_value(scale, plot, orientation, v);
      return horizontal ? Point{p, c} : Point{c, p};
    };
    for (std::size_t i = 0; i < categories; ++i) {
      const Point p = point(i, stacks[i][k].second);
      if (i == 0)
        path.push_back(model::PathMove{p.x, p.y});
      else
        path.push_back(model::PathLine{p.x, p.y});
    }
    for (std::size_t i = categories; i-- > 0;) {
      const Point p = point(i, stacks[i][k].first);
      path.push_back(model::PathLine{p.x, p.y});
    }
    path.push_back(model::PathClose{});
    paint_.shape(path, SolidPaint{series_color(*g.slots[k].series, g.first_palette + k)}, std::nullopt);
  }
}

}  // namespace velmora::render::charts
