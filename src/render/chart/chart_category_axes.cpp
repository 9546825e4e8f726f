// Charts over categories (bars, columns, lines, areas and their combinations): the shared value scales, the gridlines,
// tick and category labels and the axis line, then each group drawn in turn.
#include <cmath>

#include "render/chart/chart_drawing.hpp"

namespace velmora::render::charts {

void ChartDrawing::draw_category_chart(dc::ChartRect plot) {
  const Group& first = groups_.front();
  const bool horizontal = first.kind == ChartKind::bar;
  const auto& axes = in_.layout.axes;
  const dc::ChartLayoutAxis* value_axis = dc::find_chart_value_axes(in_.layout, *first.group).second;
  const dc::ChartLayoutAxis* secondary = dc::find_chart_secondary_value_axis(in_.layout, horizontal);
  const dc::ChartLayoutAxis* category_axis = nullptr;
  for (const auto& a : axes)
    if (a.kind == dc::ChartAxisKind::category || a.kind == dc::ChartAxisKind::date) {
      category_axis = &a;
      break;
    }
  std::size_t categories = 0;
  for (const Group& g : groups_) categories = std::max(categories, dc::chart_category_count(g.slots));
  if (categories == 0) {
    // A chart without data still shows where its plot area is.
    paint_.line({{plot.x, plot.y + plot.h}, {plot.x + plot.w, plot.y + plot.h}}, std::string(kAxisColor), 0.75);
    return;
  }

  // The scales: groups drawn against one value axis share one scale over
  // all their series; the primary scale is the first group's.
  std::vector<const dc::ChartLayoutAxis*> group_axes;
  for (const Group& g : groups_) {
    const dc::ChartLayoutAxis* axis = dc::find_chart_value_axes(in_.layout, *g.group).second;
    group_axes.push_back(axis ? axis : value_axis);
  }
  std::vector<dc::ChartValueScale> scales;
  for (std::size_t k = 0; k < groups_.size(); ++k) {
    const dc::ChartLayoutAxis* axis = group_axes[k];
    const auto earlier = std::find(group_axes.begin(), group_axes.begin() + static_cast<std::ptrdiff_t>(k), axis);
    if (axis && earlier != group_axes.begin() + static_cast<std::ptrdiff_t>(k)) {
      scales.push_back(scales[static_cast<std::size_t>(earlier - group_axes.begin())]);
      continue;
    }
    std::vector<dc::ChartScaleGroup> shared;
    for (std::size_t j = k; j < groups_.size(); ++j)
      if (j == k || (axis && group_axes[j] == axis)) shared.push_back({group_grouping(groups_[j]), groups_[j].slots});
    scales.push_back(dc::compute_chart_shared_value_scale(shared, axis, {}));
  }
  const dc::ChartValueScale& primary = scales.front();

  const dc::ChartTextStyle value_style = axis_style(value_axis);
  const dc::ChartTextStyle category_style = axis_style(category_axis);
  const auto ticks = dc::list_chart_ticks(primary, value_axis ? value_axis->majorUnit : std::nullopt);
  std::vector<std::string> tick_texts;
  double tick_w = 0;
  const bool value_shown = !(value_axis && value_axis->hidden);
  if (value_shown) {
    for (double t : ticks) {
      tick_texts.push_back(tick_text(t, primary, value_axis));
      const auto w = paint_.width(value_style, tick_texts.back());
      if (!w) return;
      tick_w = std::max(tick_w, *w);
    }
  }
  const bool category_shown = !(category_axis && category_axis->hidden);
  const double category_h = category_shown ? category_style.size * 1.5 : 0;
  // The category axis line lies where the value 0 (or the nearest end) is
  // drawn. When a reversed value axis takes it off the near edge of the
  // plot (the bottom, or the left for horizontal bars), its labels sit
  // beside the line on its far side: above it (right of it), and outside
  // the plot when the line is on the far edge.
  const double base_value = std::clamp(0.0, primary.min, primary.max);
  const bool labels_beside = primary.reversed && base_value != primary.max;
  const bool labels_far = labels_beside && base_value == primary.min;
  const dc::ChartValueScale* secondary_scale = nullptr;
  for (std::size_t k = 0; k < groups_.size(); ++k)
    if (secondary && dc::find_chart_value_axes(in_.layout, *groups_[k].group).second == secondary)
      secondary_scale = &scales[k];

  if (!chart_.plotLayout) {
    if (horizontal) {
      const double labels_w =
          category_shown ? std::min(plot.w / 3, max_category_width(category_style, categories)) + 6 : 0;
      if (!labels_beside) plot.x += labels_w;
      if (!labels_beside || labels_far) plot.w -= labels_w;
      plot.h -= value_shown ? value_style.size * 1.5 : 0;
    } else {
      plot.x += value_shown ? tick_w + 6 : 0;
      plot.w -= (value_shown ? tick_w + 6 : 0) + (secondary_scale ? tick_w + 6 : 0);
      if (labels_far) plot.y += category_h;
      if (!labels_beside || labels_far) plot.h -= category_h;
    }
    if (value_axis && value_axis->title) {
      plot.x += value_style.size * 1.5;
      plot.w -= value_style.size * 1.5;
    }
    if (category_axis && category_axis->title) plot.h -= category_style.size * 1.5;
    plot.w = std::max(plot.w, 0.0);
    plot.h = std::max(plot.h, 0.0);
  }
  const auto value_orientation = horizontal ? dc::ChartOrientation::horizontal : dc::ChartOrientation::vertical;
  auto at = [&](const dc::ChartValueScale& s, double v) { return dc::map_chart_value(s, plot, value_orientation, v); };
  const double base = at(primary, base_value);

  // Gridlines and tick labels of the primary value axis.
  const bool gridlines = value_axis ? value_axis->majorGridlines : true;
  const std::string grid_color =
      drawable(std::string(value_axis && value_axis->majorGridline.color ? *value_axis->majorGridline.color
                                                                         : std::string_view()),
               kGridColor);
  for (std::size_t k = 0; k < ticks.size() && paint_.open(); ++k) {
    const double p = at(primary, ticks[k]);
    if (gridlines) {
      if (horizontal)
        paint_.line({{p, plot.y}, {p, plot.y + plot.h}}, grid_color, 0.75);
      else
        paint_.line({{plot.x, p}, {plot.x + plot.w, p}}, grid_color, 0.75);
    }
    if (!value_shown) continue;
    if (horizontal) {
      if (k % label_every(ticks.size(), tick_w, plot.w) == 0)
        paint_.label_at(value_style, tick_texts[k], p, plot.y + plot.h + value_style.size * 0.9);
    } else
      paint_.label(value_style, tick_texts[k], plot.x - 6 - tick_w, p - value_style.size * 0.6, tick_w, false);
  }
  if (secondary_scale && !secondary->hidden) {
    const dc::ChartTextStyle style = axis_style(secondary);
    for (double t : dc::list_chart_ticks(*secondary_scale, secondary->majorUnit)) {
      if (!paint_.open()) break;
      const double p = at(*secondary_scale, t);
      if (!horizontal)
        paint_.label(style, tick_text(t, *secondary_scale, secondary), plot.x + plot.w + 6, p - style.size * 0.6,
                     tick_w, false);
    }
  }

  // Category labels, thinned so that they do not overlap, and the axis line.
  const double band = (horizontal ? plot.h : plot.w) / static_cast<double>(categories);
  if (category_shown) {
    std::size_t step = 1;
    if (!horizontal) {
      double widest = 0;
      for (std::size_t i = 0; i < std::min<std::size_t>(categories, 64); ++i)
        widest = std::max(widest, dc::estimate_chart_text_width(dc::chart_category_label(groups_.front().slots, i),
                                                                category_style.size, category_style.spacing));
      step = std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil((widest + 4) / std::max(band, 1.0))));
    } else {
      step = std::max<std::size_t>(
          1, static_cast<std::size_t>(std::ceil(category_style.size * 1.2 / std::max(band, 1.0))));
    }
    for (std::size_t i = 0; i < categories && paint_.open(); i += step) {
      const std::string text = dc::chart_category_label(groups_.front().slots, i);
      if (horizontal) {
        const double cy = category_center(plot, band, i, true, category_axis);
        const auto w = paint_.width(category_style, text);
        if (!w) return;
        const double left = labels_beside ? base + 6 : plot.x - 6 - *w;
        paint_.label(category_style, text, left, cy - category_style.size * 0.6, *w, false);
      } else {
        const double cx = category_center(plot, band, i, false, category_axis);
        const double top = labels_beside ? base - 3 - category_style.size : plot.y + plot.h + 3;
        paint_.label(category_style, text, cx - band * step / 2, top, band * step, true);
      }
    }
  }
  if (!(category_axis && category_axis->hidden)) {
    const std::string axis_color = drawable(
        std::string(category_axis && category_axis->line.color ? *category_axis->line.color : std::string_view()),
        kAxisColor);
    if (horizontal)
      paint_.line({{base, plot.y}, {base, plot.y + plot.h}}, axis_color, 0.75);
    else
      paint_.line({{plot.x, base}, {plot.x + plot.w, base}}, axis_color, 0.75);
  }
  if (value_axis && value_axis->title && !horizontal)
    paint_.label_at(value_style, *value_axis->title, plot.x - tick_w - 6 - value_style.size, plot.y + plot.h / 2, -90);
  if (category_axis && category_axis->title)
    paint_.label_at(category_style, *category_axis->title, plot.x + plot.w / 2,
                    plot.y + plot.h + (labels_beside ? 0 : category_h) + category_style.size * 0.8);

  // The series: bars first, then areas under lines.
  for (std::size_t k = 0; k < groups_.size(); ++k) {
    const Group& g = groups_[k];
    const dc::ChartValueScale& scale = scales[k];
    if (g.kind == ChartKind::bar || g.kind == ChartKind::column)
      draw_bars(g, scale, plot, categories, g.kind == ChartKind::bar);
    else if (g.kind == ChartKind::area)
      draw_areas(g, scale, plot, categories, horizontal);
    else
      draw_lines(g, scale, plot, categories, horizontal, category_axis);
  }
}

// Every how many tick labels one is shown along a horizontal axis, so that
// labels `widest` pixels wide do not overlap.
std::size_t ChartDrawing::label_every(std::size_t ticks, double widest, double length) {
  if (ticks < 2) return 1;
  const double spacing = length / static_cast<double>(ticks - 1);
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil((widest + 6) / std::max(spacing, 1.0))));
}

std::optional<std::string_view> ChartDrawing::group_grouping(const Group& g) {
  if (g.group->group && g.group->group->grouping) return *g.group->group->grouping;
  return std::nullopt;
}

double ChartDrawing::max_category_width(const dc::ChartTextStyle& style, std::size_t categories) const {
  double widest = 0;
  for (std::size_t i = 0; i < std::min<std::size_t>(categories, 64); ++i)
    widest = std::max(widest, dc::estimate_chart_text_width(dc::chart_category_label(groups_.front().slots, i),
                                                            style.size, style.spacing));
  return widest;
}

// Centre of category i along the category axis (reversed axes run the other way).
double ChartDrawing::category_center(const dc::ChartRect& plot, double band, std::size_t i, bool vertical_axis,
                                     const dc::ChartLayoutAxis* axis) {
  const bool reversed = axis && axis->reversed;
  const double offset = (static_cast<double>(i) + 0.5) * band;
  if (vertical_axis) return reversed ? plot.y + offset : plot.y + plot.h - offset;
  return reversed ? plot.x + plot.w - offset : plot.x + offset;
}

}  // namespace velmora::render::charts
