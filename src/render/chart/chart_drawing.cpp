// What every chart family shares: the chart fill, title and legend, the groups as drawn, point labels and markers, the
// axis text styles and tick texts.
#include "render/chart/chart_drawing.hpp"

#include <cmath>
#include <numbers>

namespace velmora::render::charts {
namespace {

std::string hex_byte(std::uint8_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[v >> 4], kDigits[v & 15]};
}

}  // namespace

std::string series_color(const dc::ChartLayoutSeries& s, std::size_t palette) {
  std::string c = dc::series_color_or_palette(s.color, palette);
  return is_drawable_color(c) ? c : std::string(pptx::content::chart_palette_color(palette));
}

std::string point_color(const dc::ChartSeriesSlot& slot, std::size_t category, std::size_t palette) {
  std::string c = dc::chart_point_color(slot, category, palette);
  return is_drawable_color(c) ? c : series_color(*slot.series, palette);
}

std::string marker_color(const dc::ChartSeriesSlot& slot, std::size_t category, std::size_t palette) {
  std::string c = dc::chart_point_marker_color(slot, category, palette);
  return is_drawable_color(c) ? c : point_color(slot, category, palette);
}

void ChartDrawing::draw() {
  if (!paint_.open()) return;
  draw_fill();
  dc::ChartRect plot{area_.x + kPad, area_.y + kPad, area_.w - 2 * kPad, area_.h - 2 * kPad};
  draw_title(plot);
  draw_legend(plot);
  if (chart_.plotLayout) {
    const auto& l = *chart_.plotLayout;
    plot = {area_.x + l.x * area_.w, area_.y + l.y * area_.h, l.w * area_.w, l.h * area_.h};
  }
  plot.w = std::max(plot.w, 0.0);
  plot.h = std::max(plot.h, 0.0);
  build_groups();
  if (groups_.empty()) return;
  switch (chart_family(groups_.front().kind)) {
    case ChartFamily::pie:
      draw_pie(groups_.front(), plot);
      break;
    case ChartFamily::radar:
      draw_radar(groups_.front(), plot);
      break;
    case ChartFamily::xy:
      draw_xy(groups_.front(), plot);
      break;
    case ChartFamily::category:
      draw_category_chart(plot);
      break;
  }
}

void ChartDrawing::draw_fill() {
  if (!chart_.fill) return;
  std::optional<std::string> color;
  if (const auto* solid = std::get_if<model::ChartFillSolid>(&*chart_.fill)) {
    color = solid->color;
  } else if (const auto* pattern = std::get_if<model::ChartFillPattern>(&*chart_.fill)) {
    color = pattern->foreground;
  } else if (const auto* gradient = std::get_if<model::ChartFillGradient>(&*chart_.fill)) {
    std::vector<dc::ChartRgba> colors;
    std::span<const std::string> rest = gradient->colors;
    bool error = false;
    while (auto c = dc::next_chart_hex_rgba(rest, error)) colors.push_back(*c);
    if (!error && !colors.empty()) {
      std::string text = "#";
      for (std::size_t channel = 0; channel < 4; ++channel)
        text += hex_byte(dc::average_chart_color_channel(colors, channel));
      color = text;
    }
  }
  if (color && is_drawable_color(*color)) paint_.rect(area_.x, area_.y, area_.w, area_.h, *color);
}

void ChartDrawing::draw_title(dc::ChartRect& plot) {
  if (!chart_.title || chart_.title->empty()) return;
  const dc::ChartTextStyle style = paint_.style_of(chart_.titleText, 600, 13);
  paint_.label(style, *chart_.title, area_.x, area_.y + kPad, area_.w, true);
  const double used = style.size * 1.3 + kPad / 2;
  plot.y += used;
  plot.h -= used;
}

void ChartDrawing::draw_legend(dc::ChartRect& plot) {
  if (!chart_.legend || !chart_.legend->visible) return;
  const auto entries = dc::chart_legend_entries(in_.layout, budget_);
  if (entries.empty()) return;
  const dc::ChartTextStyle style = paint_.style_of(chart_.legend->text, 400, 10);
  const double swatch = style.size * 0.8, gap = 4, line = style.size * 1.5;
  std::vector<double> widths;
  for (const auto& e : entries) {
    const auto w = paint_.width(style, e.text);
    if (!w) return;
    widths.push_back(*w);
  }
  const std::string position = chart_.legend->position.value_or("right");
  const bool row = position == "top" || position == "bottom";
  double total_w = 0, max_w = 0;
  for (double w : widths) {
    total_w += swatch + gap + w + 2 * gap;
    max_w = std::max(max_w, swatch + gap + w);
  }
  const double block_w = row ? total_w : max_w;
  const double block_h = row ? line : line * static_cast<double>(entries.size());
  double bx, by;
  if (position == "top") {
    bx = plot.x + (plot.w - block_w) / 2;
    by = plot.y;
  } else if (position == "bottom") {
    bx = plot.x + (plot.w - block_w) / 2;
    by = plot.y + plot.h - block_h;
  } else if (position == "left") {
    bx = plot.x;
    by = plot.y + (plot.h - block_h) / 2;
  } else if (position == "topRight") {
    bx = plot.x + plot.w - block_w;
    by = plot.y;
  } else {
    bx = plot.x + plot.w - block_w;
    by = plot.y + (plot.h - block_h) / 2;
  }
  double cx = bx, cy = by;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string color = drawable(entries[i].color, pptx::content::chart_palette_color(i));
    paint_.rect(cx, cy + (line - swatch) / 2, swatch, swatch, color);
    paint_.label(style, entries[i].text, cx + swatch + gap, cy + (line - style.size) / 2 - style.size * 0.1, widths[i],
                 false);
    if (row)
      cx += swatch + gap + widths[i] + 2 * gap;
    else
      cy += line;
  }
  if (chart_.legend->overlay) return;
  if (position == "top") {
    plot.y += block_h + gap;
    plot.h -= block_h + gap;
  } else if (position == "bottom") {
    plot.h -= block_h + gap;
  } else if (position == "left") {
    plot.x += block_w + 2 * gap;
    plot.w -= block_w + 2 * gap;
  } else if (position != "topRight") {
    plot.w -= block_w + 2 * gap;
  }
}

void ChartDrawing::build_groups() {
  std::size_t palette = 0;
  for (const dc::ChartLayoutGroup& g : in_.layout.groups) {
    Group group{&g, dc::build_chart_series_slots(g.series, budget_), chart_kind(dc::chart_group_kind(in_.layout, g)),
                palette};
    palette += group.slots.size();
    groups_.push_back(std::move(group));
  }
  if (groups_.empty() && !in_.layout.series.empty()) {
    chart_level_.series = in_.layout.series;
    groups_.push_back(Group{&chart_level_, dc::build_chart_series_slots(chart_level_.series, budget_),
                            chart_kind(in_.layout.chartType), 0});
  }
}

std::string ChartDrawing::value_text(double v, std::optional<std::string_view> format) const {
  if (format)
    if (auto text = dc::format_chart_number(v, *format)) return *text;
  return dc::chart_number_text(v);
}

// The label text of a point, or empty when it shows none.
std::string ChartDrawing::point_label(const Group& g, const dc::ChartSeriesSlot& slot, std::size_t i,
                                      double total) const {
  const dc::ChartLayoutSeries& s = *slot.series;
  std::optional<dc::ChartLayoutLabels> labels = s.labels;
  const dc::ChartLayoutPoint* point = nullptr;
  if (auto record = dc::chart_point_record(slot, i)) {
    point = &s.points[*record];
    if (point->labels || point->labelText || point->labelRuns) labels = point->labels;
  }
  if (!labels) return {};
  if (point && point->labelRuns) {
    std::string text;
    for (const model::ChartLabelRun& run : *point->labelRuns)
      text += run.kind == model::ChartLabelRun::Kind::text
                  ? run.value
                  : dc::chart_label_field_text(run.value, g.slots, slot, total, i, labels->numberFormat);
    return text;
  }
  if (point && point->labelText) return std::string(*point->labelText);
  std::vector<std::string> parts;
  if (labels->showSeriesName && s.name) parts.emplace_back(*s.name);
  if (labels->showCategoryName) parts.push_back(dc::chart_category_label(g.slots, i));
  const auto value = dc::chart_point_finite_value(slot, i);
  if (labels->showValue && value) parts.push_back(value_text(*value, labels->numberFormat));
  if (labels->showPercent && value) parts.push_back(dc::chart_percent_text(total > 0 ? *value / total : 0));
  std::string text;
  const std::string_view separator = labels->separator.value_or(", ");
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k) text += separator;
    text += parts[k];
  }
  return text;
}

dc::ChartTextStyle ChartDrawing::label_style(const dc::ChartSeriesSlot& slot) const {
  const dc::ChartLayoutText none;
  return text_style_over(dc::layout_text(in_.text), slot.series->labels ? slot.series->labels->text : none, 400, 10);
}

double ChartDrawing::category_total(const Group& g, std::size_t i) const {
  double total = 0;
  for (const auto& slot : g.slots) total += std::fabs(dc::chart_point_finite_value(slot, i).value_or(0));
  return total;
}

void ChartDrawing::marker(std::uint8_t symbol, double cx, double cy, double size, const std::string& color) {
  if (symbol == dc::kMarkerUnset || !paint_.open()) return;
  const double r = size / 2;
  dc::ChartPath path;
  switch (symbol) {
    case dc::kMarkerSquare:
      path = dc::chart_polygon_path(cx, cy, r * std::numbers::sqrt2, 4, kPi / 4);
      break;
    case dc::kMarkerDiamond:
      path = dc::chart_polygon_path(cx, cy, r * 1.2, 4, -kPi / 2);
      break;
    case dc::kMarkerTriangle:
      path = dc::chart_polygon_path(cx, cy, r * 1.2, 3, -kPi / 2);
      break;
    case dc::kMarkerX:
      path = dc::chart_plus_marker_path(cx, cy, r, kPi / 4);
      break;
    case dc::kMarkerPlus:
      path = dc::chart_plus_marker_path(cx, cy, r, 0);
      break;
    case dc::kMarkerStar:
      path = dc::chart_polygon_path(cx, cy, r * 1.2, 5, -kPi / 2);
      break;
    case dc::kMarkerDash:
      path = {model::PathMove{cx - r, cy - r / 4}, model::PathLine{cx + r, cy - r / 4},
              model::PathLine{cx + r, cy + r / 4}, model::PathLine{cx - r, cy + r / 4}, model::PathClose{}};
      break;
    case dc::kMarkerDot:
      path = dc::chart_polygon_path(cx, cy, r / 2, 12, 0);
      break;
    default:
      path = dc::chart_polygon_path(cx, cy, r, 16, 0);
      break;
  }
  paint_.shape(path, SolidPaint{color}, std::nullopt);
}

dc::ChartTextStyle ChartDrawing::axis_style(const dc::ChartLayoutAxis* axis) const {
  dc::ChartTextStyle style = dc::resolve_chart_axis_text_style(dc::layout_text(in_.text), axis);
  style.color = drawable(std::move(style.color), kTextFallback);
  if (!axis || !axis->text.color) style.color = "#595959";
  return style;
}

std::string ChartDrawing::tick_text(double t, const dc::ChartValueScale& scale, const dc::ChartLayoutAxis* axis) const {
  if (axis && axis->numberFormat)
    if (auto text = dc::format_chart_number(t, *axis->numberFormat)) return *text;
  return scale.percent ? dc::chart_percent_text(t) : dc::chart_number_text(t);
}

}  // namespace velmora::render::charts
