// Scatter and bubble charts: both axes carry values; points are markers or bubbles sized by area.
#include <cmath>

#include "render/chart/chart_drawing.hpp"

namespace velmora::render::charts {

void ChartDrawing::draw_xy(const Group& g, dc::ChartRect plot) {
  const auto [x_axis, y_axis] = dc::find_chart_value_axes(in_.layout, *g.group);
  const dc::ChartTextStyle style = axis_style(y_axis);
  const dc::ChartValueScale ys = dc::compute_chart_value_scale(std::nullopt, g.slots, y_axis, {});
  const auto y_ticks = dc::list_chart_ticks(ys, y_axis ? y_axis->majorUnit : std::nullopt);
  double tick_w = 0;
  std::vector<std::string> y_texts;
  for (double t : y_ticks) {
    y_texts.push_back(tick_text(t, ys, y_axis));
    const auto w = paint_.width(style, y_texts.back());
    if (!w) return;
    tick_w = std::max(tick_w, *w);
  }
  if (!chart_.plotLayout) {
    plot.x += tick_w + 6;
    plot.w = std::max(0.0, plot.w - tick_w - 6);
    plot.h = std::max(0.0, plot.h - style.size * 1.5);
  }
  const bool bubble = g.kind == ChartKind::bubble;
  double max_size = 0;
  if (bubble)
    for (const auto& slot : g.slots)
      for (double s : slot.series->bubbleSizes)
        if (std::isfinite(s)) max_size = std::max(max_size, std::fabs(s));
  const double scale_factor =
      g.group->group && g.group->group->bubbleScale ? std::clamp(*g.group->group->bubbleScale, 0.0, 300.0) / 100 : 1;
  if (bubble) {
    // The largest bubble fits inside the plot area around any point.
    const double inset = std::min(std::min(plot.w, plot.h) / 8 * scale_factor, std::min(plot.w, plot.h) / 2);
    plot = {plot.x + inset, plot.y + inset, plot.w - 2 * inset, plot.h - 2 * inset};
  }
  const dc::ChartValueScale xs = dc::compute_chart_x_scale(g.slots, x_axis, plot.w);
  for (std::size_t k = 0; k < y_ticks.size() && paint_.open(); ++k) {
    const double p = dc::map_chart_value(ys, plot, dc::ChartOrientation::vertical, y_ticks[k]);
    paint_.line({{plot.x, p}, {plot.x + plot.w, p}}, std::string(kGridColor), 0.75);
    paint_.label(style, y_texts[k], plot.x - 6 - tick_w, p - style.size * 0.6, tick_w, false);
  }
  const auto x_ticks = dc::list_chart_ticks(xs, x_axis ? x_axis->majorUnit : std::nullopt);
  std::vector<std::string> x_texts;
  double x_widest = 0;
  for (double t : x_ticks) {
    x_texts.push_back(tick_text(t, xs, x_axis));
    x_widest = std::max(x_widest, dc::estimate_chart_text_width(x_texts.back(), style.size, style.spacing));
  }
  const std::size_t every = label_every(x_ticks.size(), x_widest, plot.w);
  for (std::size_t k = 0; k < x_ticks.size(); k += every) {
    if (!paint_.open()) return;
    const double p = dc::map_chart_value(xs, plot, dc::ChartOrientation::horizontal, x_ticks[k]);
    paint_.label_at(style, x_texts[k], p, plot.y + plot.h + style.size * 0.9);
  }
  paint_.line({{plot.x, plot.y + plot.h}, {plot.x + plot.w, plot.y + plot.h}}, std::string(kAxisColor), 0.75);

  const bool lines = !(g.group->group && g.group->group->scatterStyle &&
                       (*g.group->group->scatterStyle == "marker" || *g.group->group->scatterStyle == "none"));
  for (std::size_t k = 0; k < g.slots.size() && paint_.open(); ++k) {
    const dc::ChartSeriesSlot& slot = g.slots[k];
    const std::string color = series_color(*slot.series, g.first_palette + k);
    const auto& xv = slot.series->xValues;
    std::vector<std::pair<Point, std::size_t>> points;
    const std::size_t n = std::min<std::size_t>(std::max(xv.size(), slot.series->values.size()), 200000);
    for (std::size_t i = 0; i < n; ++i) {
      const auto y = dc::chart_point_finite_value(slot, i);
      const double x = i < xv.size() ? xv[i] : static_cast<double>(i + 1);
      if (!y || !std::isfinite(x)) continue;
      points.emplace_back(Point{dc::map_chart_value(xs, plot, dc::ChartOrientation::horizontal, x),
                                dc::map_chart_value(ys, plot, dc::ChartOrientation::vertical, *y)},
                          i);
    }
    if (!bubble && lines && dc::chart_series_line_visible(*slot.series)) {
      std::vector<Point> line;
      for (const auto& p : points) line.push_back(p.first);
      if (slot.series->smooth)
        paint_.curve(line, color, 2.25);
      else
        paint_.line(line, color, 2.25);
    }
    for (const auto& [p, i] : points) {
      if (!paint_.open()) return;
      if (bubble) {
        const auto& sizes = slot.series->bubbleSizes;
        const double s = i < sizes.size() && std::isfinite(sizes[i]) ? std::fabs(sizes[i]) : 0;
        const double r = max_size > 0 ? std::sqrt(s / max_size) * std::min(plot.w, plot.h) / 8 * scale_factor : 0;
        if (r > 0)
          paint_.shape(dc::chart_polygon_path(p.x, p.y, r, 32, 0),
                       SolidPaint{point_color(slot, i, g.first_palette + k)}, std::nullopt);
      } else {
        marker(dc::chart_point_marker_symbol(slot, i, g.first_palette + k), p.x, p.y,
               dc::chart_point_marker_size(slot, i), marker_color(slot, i, g.first_palette + k));
      }
      const std::string text = point_label(g, slot, i, category_total(g, i));
      if (!text.empty()) paint_.label_at(label_style(slot), text, p.x, p.y - label_style(slot).size);
    }
  }
}

}  // namespace velmora::render::charts
