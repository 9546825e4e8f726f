#include "render/chart/render_chart.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawingml/chart/label_text.hpp"
#include "drawingml/chart/legend.hpp"
#include "drawingml/chart/plot_geometry.hpp"
#include "drawingml/chart/series_slots.hpp"
#include "drawingml/chart/text_style.hpp"
#include "drawingml/chart/value_scale.hpp"
#include "pptx/content/chart_part.hpp"

namespace velmora::render {

namespace dc = drawingml::chart;
namespace model = pptx::model;

namespace {

constexpr double kPad = 8;
constexpr double kPi = std::numbers::pi;
constexpr std::string_view kGridColor = "#D9D9D9";
constexpr std::string_view kAxisColor = "#BFBFBF";
constexpr std::string_view kTextFallback = "#222222";

bool pie_like(std::string_view kind) { return kind == "pie" || kind == "doughnut" || kind == "ofPie"; }

std::string hex_byte(std::uint8_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[v >> 4], kDigits[v & 15]};
}

// A drawable colour, else the fallback.
std::string drawable(std::string color, std::string_view fallback) {
  return is_drawable_color(color) ? std::move(color) : std::string(fallback);
}

struct Point {
  double x = 0, y = 0;
};

// Whether a series colour is a fill of the series' own. The chart reader
// gives a series without a solid fill its outline's colour, else the palette
// colour of its index (of its position among the chart's series when it has
// no whole index); neither is a fill. A fill that happens to be one of those
// colours reads the same.
bool own_series_fill(const model::ChartSeries& series, std::size_t position) {
  if (series.line && series.line->color == series.color) return false;
  const std::optional<std::uint32_t> index = series.index ? dc::chart_index(*series.index) : std::nullopt;
  return series.color != pptx::content::chart_palette_color(index ? *index : position);
}

// Draws one chart: every primitive is charged to the sink's budget, checked
// before anything is built or measured; once the budget is spent or the
// measurer has failed, nothing more is made.
class Painter {
 public:
  Painter(const ChartRenderInput& input, ChartSink& sink) : input_(input), sink_(sink) {}

  bool open() const { return sink_.budget > 0 && !sink_.failure; }

  void add(DisplayItem item) {
    if (!open()) return;
    sink_.items.push_back(std::move(item));
    --sink_.budget;
  }

  // A shape from a pixel path: the item's box is the path's bounds and the
  // path is written in that box's unit square (a zero side maps to 0).
  void shape(const dc::ChartPath& px, std::optional<Paint> fill, std::optional<StrokeStyle> stroke) {
    if (!open() || px.empty()) return;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    auto extend = [&](double x, double y) {
      x0 = std::min(x0, x);
      y0 = std::min(y0, y);
      x1 = std::max(x1, x);
      y1 = std::max(y1, y);
    };
    for (const auto& c : px) {
      if (const auto* m = std::get_if<model::PathMove>(&c)) extend(m->x, m->y);
      if (const auto* l = std::get_if<model::PathLine>(&c)) extend(l->x, l->y);
      if (const auto* q = std::get_if<model::PathCubic>(&c)) {
        extend(q->cp1x, q->cp1y);
        extend(q->cp2x, q->cp2y);
        extend(q->x, q->y);
      }
    }
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
    const double w = x1 - x0, h = y1 - y0;
    auto ux = [&](double x) { return w > 0 ? (x - x0) / w : 0.0; };
    auto uy = [&](double y) { return h > 0 ? (y - y0) / h : 0.0; };
    ShapeItem item;
    item.object_id = sink_.object_id;
    item.shape_id = sink_.measurer.shape_id;
    item.x = static_cast<float>(x0);
    item.y = static_cast<float>(y0);
    item.w = static_cast<float>(w);
    item.h = static_cast<float>(h);
    item.geometry = "custom";
    for (const auto& c : px) {
      if (const auto* m = std::get_if<model::PathMove>(&c))
        item.path.push_back(model::PathMove{ux(m->x), uy(m->y)});
      else if (const auto* l = std::get_if<model::PathLine>(&c))
        item.path.push_back(model::PathLine{ux(l->x), uy(l->y)});
      else if (const auto* q = std::get_if<model::PathCubic>(&c))
        item.path.push_back(model::PathCubic{ux(q->cp1x), uy(q->cp1y), ux(q->cp2x), uy(q->cp2y), ux(q->x), uy(q->y)});
      else
        item.path.push_back(model::PathClose{});
    }
    item.fill = std::move(fill);
    item.stroke = std::move(stroke);
    add(DisplayItem{std::move(item)});
  }

  void rect(double x, double y, double w, double h, const std::string& color) {
    if (!open()) return;
    shape({model::PathMove{x, y}, model::PathLine{x + w, y}, model::PathLine{x + w, y + h}, model::PathLine{x, y + h},
           model::PathClose{}},
          SolidPaint{color}, std::nullopt);
  }

  void line(const std::vector<Point>& points, const std::string& color, double width, bool dashed = false) {
    if (!open() || points.size() < 2) return;
    dc::ChartPath path{model::PathMove{points[0].x, points[0].y}};
    for (std::size_t i = 1; i < points.size(); ++i) path.push_back(model::PathLine{points[i].x, points[i].y});
    shape(path, std::nullopt, StrokeStyle{.color = color, .width = static_cast<float>(width), .dashed = dashed});
  }

  // A smooth curve through the points (Catmull-Rom as cubic pieces).
  void curve(const std::vector<Point>& p, const std::string& color, double width) {
    if (!open() || p.size() < 2) return;
    dc::ChartPath path{model::PathMove{p[0].x, p[0].y}};
    for (std::size_t i = 0; i + 1 < p.size(); ++i) {
      const Point& a = p[i == 0 ? 0 : i - 1];
      const Point& b = p[i];
      const Point& c = p[i + 1];
      const Point& d = p[std::min(i + 2, p.size() - 1)];
      path.push_back(model::PathCubic{b.x + (c.x - a.x) / 6, b.y + (c.y - a.y) / 6, c.x - (d.x - b.x) / 6,
                                      c.y - (d.y - b.y) / 6, c.x, c.y});
    }
    shape(path, std::nullopt, StrokeStyle{.color = color, .width = static_cast<float>(width)});
  }

  dc::ChartTextStyle body_style(const std::optional<model::ChartTextProperties>& own) const {
    return style_of(own, 400, 10);
  }
  dc::ChartTextStyle style_of(const std::optional<model::ChartTextProperties>& own, std::uint16_t weight,
                              double size) const {
    dc::ChartLayoutText t = dc::layout_text(input_.text);
    const dc::ChartLayoutText o = dc::layout_text(own);
    if (o.font) t.font = o.font;
    if (o.size) t.size = o.size;
    if (o.spacing) t.spacing = o.spacing;
    if (o.color) t.color = o.color;
    if (o.bold) t.bold = o.bold;
    if (o.italic) t.italic = o.italic;
    dc::ChartTextStyle style = dc::resolve_chart_text_style(t, weight, size);
    style.color = drawable(std::move(style.color), kTextFallback);
    return style;
  }

  ChartTextRequest request(const dc::ChartTextStyle& style, std::string_view text) const {
    ChartTextRequest r;
    r.family = first_family(style.family);
    r.size = style.size;
    r.spacing = style.spacing;
    r.weight = style.weight;
    r.italic = style.italic;
    r.text = text;
    r.object_id = sink_.object_id;
    return r;
  }

  // The measured width of a label; nothing once drawing has stopped.
  std::optional<double> width(const dc::ChartTextStyle& style, std::string_view text) {
    if (!open()) return std::nullopt;
    ChartTextRequest r = request(style, text);
    r.color = "#000000";
    auto width = measure_chart_text_width(sink_.measurer, r);
    if (!width) {
      sink_.failure = std::move(width.error());
      return std::nullopt;
    }
    return *width;
  }

  // A label whose top is at `top`, left at `x` (centred in `w` when asked).
  void label(const dc::ChartTextStyle& style, std::string_view text, double x, double top, double w, bool centred,
             double rotation = 0) {
    if (!open() || text.empty()) return;
    ChartTextRequest r = request(style, text);
    r.color = style.color;
    r.x = x;
    r.y = top + style.size * 0.8;
    r.width = w;
    r.centred = centred;
    r.rotation = rotation;
    auto item = measure_chart_text(sink_.measurer, r);
    if (!item) {
      sink_.failure = std::move(item.error());
      return;
    }
    add(DisplayItem{std::move(*item)});
  }

  // A label centred on (cx, cy).
  void label_at(const dc::ChartTextStyle& style, std::string_view text, double cx, double cy, double rotation = 0) {
    if (!open() || text.empty()) return;
    const auto w = width(style, text);
    if (!w) return;
    label(style, text, cx - *w / 2, cy - style.size * 0.6, *w, false, rotation);
  }

 private:
  // The first family of a CSS family list: the measurer takes one typeface.
  static std::string_view first_family(std::string_view list) {
    const std::size_t comma = list.find(',');
    return comma == std::string_view::npos ? list : list.substr(0, comma);
  }

  const ChartRenderInput& input_;
  ChartSink& sink_;
};

// One group as drawn: its layout group, slots and kind.
struct Group {
  const dc::ChartLayoutGroup* group;
  std::vector<dc::ChartSeriesSlot> slots;
  std::string_view kind;
  std::size_t first_palette = 0;  // palette index of its first series
};

std::string series_color(const dc::ChartLayoutSeries& s, std::size_t palette) {
  std::string c = dc::series_color_or_palette(s.color, palette);
  return is_drawable_color(c) ? c : std::string(pptx::content::chart_palette_color(palette));
}

std::string point_color(const dc::ChartSeriesSlot& slot, std::size_t category, std::size_t palette) {
  std::string c = dc::chart_point_color(slot, category, palette);
  return is_drawable_color(c) ? c : series_color(*slot.series, palette);
}

class ChartDrawing {
 public:
  ChartDrawing(const ChartRenderInput& input, ChartSink& sink, double x, double y, double w, double h)
      : in_(input), chart_(*input.chart), paint_(input, sink), area_{x, y, w, h} {}

  void draw() {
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
    const std::string_view kind = groups_.front().kind;
    if (pie_like(kind))
      draw_pie(groups_.front(), plot);
    else if (kind == "radar")
      draw_radar(groups_.front(), plot);
    else if (kind == "scatter" || kind == "bubble")
      draw_xy(groups_.front(), plot);
    else
      draw_category_chart(plot);
  }

 private:
  void draw_fill() {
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

  void draw_title(dc::ChartRect& plot) {
    if (!chart_.title || chart_.title->empty()) return;
    const dc::ChartTextStyle style = paint_.style_of(chart_.titleText, 600, 13);
    paint_.label(style, *chart_.title, area_.x, area_.y + kPad, area_.w, true);
    const double used = style.size * 1.3 + kPad / 2;
    plot.y += used;
    plot.h -= used;
  }

  void draw_legend(dc::ChartRect& plot) {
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
      paint_.label(style, entries[i].text, cx + swatch + gap, cy + (line - style.size) / 2 - style.size * 0.1,
                   widths[i], false);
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

  void build_groups() {
    std::size_t palette = 0;
    for (const dc::ChartLayoutGroup& g : in_.layout.groups) {
      Group group{&g, dc::build_chart_series_slots(g.series, budget_), dc::chart_group_kind(in_.layout, g), palette};
      palette += group.slots.size();
      groups_.push_back(std::move(group));
    }
    if (groups_.empty() && !in_.layout.series.empty()) {
      chart_level_.series = in_.layout.series;
      groups_.push_back(
          Group{&chart_level_, dc::build_chart_series_slots(chart_level_.series, budget_), in_.layout.chartType, 0});
    }
  }

  // ---- labels ---------------------------------------------------------------------------

  std::string value_text(double v, std::optional<std::string_view> format) const {
    if (format)
      if (auto text = dc::format_chart_number(v, *format)) return *text;
    return dc::chart_number_text(v);
  }

  // The label text of a point, or empty when it shows none.
  std::string point_label(const Group& g, const dc::ChartSeriesSlot& slot, std::size_t i, double total) const {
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

  dc::ChartTextStyle label_style(const dc::ChartSeriesSlot& slot) const {
    dc::ChartLayoutText t = dc::layout_text(in_.text);
    if (slot.series->labels) {
      const dc::ChartLayoutText& o = slot.series->labels->text;
      if (o.font) t.font = o.font;
      if (o.size) t.size = o.size;
      if (o.spacing) t.spacing = o.spacing;
      if (o.color) t.color = o.color;
      if (o.bold) t.bold = o.bold;
      if (o.italic) t.italic = o.italic;
    }
    dc::ChartTextStyle style = dc::resolve_chart_text_style(t, 400, 10);
    style.color = drawable(std::move(style.color), kTextFallback);
    return style;
  }

  double category_total(const Group& g, std::size_t i) const {
    double total = 0;
    for (const auto& slot : g.slots) total += std::fabs(dc::chart_point_finite_value(slot, i).value_or(0));
    return total;
  }

  // ---- markers -------------------------------------------------------------------------

  void marker(std::uint8_t symbol, double cx, double cy, double size, const std::string& color) {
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

  // ---- category charts --------------------------------------------------------------------

  void draw_category_chart(dc::ChartRect plot) {
    const Group& first = groups_.front();
    const bool horizontal = first.kind == "bar";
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
    auto at = [&](const dc::ChartValueScale& s, double v) {
      return dc::map_chart_value(s, plot, value_orientation, v);
    };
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
      paint_.label_at(value_style, *value_axis->title, plot.x - tick_w - 6 - value_style.size, plot.y + plot.h / 2,
                      -90);
    if (category_axis && category_axis->title)
      paint_.label_at(category_style, *category_axis->title, plot.x + plot.w / 2,
                      plot.y + plot.h + (labels_beside ? 0 : category_h) + category_style.size * 0.8);

    // The series: bars first, then areas under lines.
    for (std::size_t k = 0; k < groups_.size(); ++k) {
      const Group& g = groups_[k];
      const dc::ChartValueScale& scale = scales[k];
      if (g.kind == "bar" || g.kind == "column")
        draw_bars(g, scale, plot, categories, g.kind == "bar");
      else if (g.kind == "area")
        draw_areas(g, scale, plot, categories, horizontal);
      else
        draw_lines(g, scale, plot, categories, horizontal, category_axis);
    }
  }

  // Every how many tick labels one is shown along a horizontal axis, so that
  // labels `widest` pixels wide do not overlap.
  static std::size_t label_every(std::size_t ticks, double widest, double length) {
    if (ticks < 2) return 1;
    const double spacing = length / static_cast<double>(ticks - 1);
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil((widest + 6) / std::max(spacing, 1.0))));
  }

  static std::optional<std::string_view> group_grouping(const Group& g) {
    if (g.group->group && g.group->group->grouping) return *g.group->group->grouping;
    return std::nullopt;
  }

  dc::ChartTextStyle axis_style(const dc::ChartLayoutAxis* axis) const {
    dc::ChartTextStyle style = dc::resolve_chart_axis_text_style(dc::layout_text(in_.text), axis);
    style.color = drawable(std::move(style.color), kTextFallback);
    if (!axis || !axis->text.color) style.color = "#595959";
    return style;
  }

  std::string tick_text(double t, const dc::ChartValueScale& scale, const dc::ChartLayoutAxis* axis) const {
    if (axis && axis->numberFormat)
      if (auto text = dc::format_chart_number(t, *axis->numberFormat)) return *text;
    return scale.percent ? dc::chart_percent_text(t) : dc::chart_number_text(t);
  }

  double max_category_width(const dc::ChartTextStyle& style, std::size_t categories) const {
    double widest = 0;
    for (std::size_t i = 0; i < std::min<std::size_t>(categories, 64); ++i)
      widest = std::max(widest, dc::estimate_chart_text_width(dc::chart_category_label(groups_.front().slots, i),
                                                              style.size, style.spacing));
    return widest;
  }

  // Centre of category i along the category axis (reversed axes run the other way).
  static double category_center(const dc::ChartRect& plot, double band, std::size_t i, bool vertical_axis,
                                const dc::ChartLayoutAxis* axis) {
    const bool reversed = axis && axis->reversed;
    const double offset = (static_cast<double>(i) + 0.5) * band;
    if (vertical_axis) return reversed ? plot.y + offset : plot.y + plot.h - offset;
    return reversed ? plot.x + plot.w - offset : plot.x + offset;
  }

  void draw_bars(const Group& g, const dc::ChartValueScale& scale, const dc::ChartRect& plot, std::size_t categories,
                 bool horizontal) {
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

  void draw_lines(const Group& g, const dc::ChartValueScale& scale, const dc::ChartRect& plot, std::size_t categories,
                  bool horizontal, const dc::ChartLayoutAxis* category_axis) {
    const double band = (horizontal ? plot.h : plot.w) / static_cast<double>(categories);
    const bool markers = g.kind == "line" && g.group->group && g.group->group->marker != false;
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
                 dc::chart_point_marker_size(slot, i), point_color(slot, i, g.first_palette + k));
        const std::string text = point_label(g, slot, i, category_total(g, i));
        if (!text.empty()) paint_.label_at(label_style(slot), text, p.x, p.y - label_style(slot).size);
      }
    }
  }

  void draw_areas(const Group& g, const dc::ChartValueScale& scale, const dc::ChartRect& plot, std::size_t categories,
                  bool horizontal) {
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

  // ---- pie and doughnut ----------------------------------------------------------------------

  void draw_pie(const Group& g, const dc::ChartRect& plot) {
    if (g.slots.empty()) return;
    const dc::ChartSeriesSlot& slot = g.slots.front();
    const std::size_t n = dc::chart_category_count(std::span<const dc::ChartSeriesSlot>(&slot, 1));
    double total = 0;
    for (std::size_t i = 0; i < n; ++i) total += std::max(0.0, dc::chart_point_finite_value(slot, i).value_or(0));
    if (!(total > 0)) return;
    const model::ChartPlotGroup* model_group = g.group->group;
    double hole = 0;
    if (g.kind == "doughnut") {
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
      paint_.shape(path, SolidPaint{point_color(slot, i, vary ? i : 0)},
                   StrokeStyle{.color = "#FFFFFF", .width = 0.75f});
      const std::string text = point_label(g, slot, i, total);
      if (!text.empty()) {
        const double r = hole > 0 ? radius * (1 + hole) / 2 : radius * 0.65;
        paint_.label_at(label_style(slot), text, ox + r * std::cos(mid), oy + r * std::sin(mid));
      }
      angle += sweep;
    }
  }

  // ---- radar ---------------------------------------------------------------------------------

  void draw_radar(const Group& g, const dc::ChartRect& plot) {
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

  // ---- scatter and bubble ------------------------------------------------------------------

  void draw_xy(const Group& g, dc::ChartRect plot) {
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
    const bool bubble = g.kind == "bubble";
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
                 dc::chart_point_marker_size(slot, i), point_color(slot, i, g.first_palette + k));
        }
        const std::string text = point_label(g, slot, i, category_total(g, i));
        if (!text.empty()) paint_.label_at(label_style(slot), text, p.x, p.y - label_style(slot).size);
      }
    }
  }

  const ChartRenderInput& in_;
  const model::ChartSpace& chart_;
  Painter paint_;
  dc::ChartRect area_;
  dc::ChartLayoutBudget budget_;
  dc::ChartLayoutGroup chart_level_;
  std::vector<Group> groups_;
};

}  // namespace

bool is_drawable_color(std::string_view color) {
  if (color.size() == 11) {
    bool same = true;
    for (std::size_t i = 0; i < 11; ++i)
      same = same && static_cast<char>(std::tolower(static_cast<unsigned char>(color[i]))) == "transparent"[i];
    if (same) return true;
  }
  if (color.empty() || color.front() != '#') return false;
  const std::string_view digits = color.substr(1);
  if (digits.size() != 3 && digits.size() != 4 && digits.size() != 6 && digits.size() != 8) return false;
  return std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

ChartRenderInput prepare_chart_input(const model::ChartSpace& chart, std::string_view default_font) {
  ChartRenderInput input;
  input.chart = &chart;
  input.text = chart.text;
  if (!default_font.empty() && (!input.text || !input.text->font)) {
    if (!input.text) input.text.emplace();
    input.text->font = std::string(default_font);
  }
  input.layout.chartType = chart.chartType;
  std::size_t position = 0;  // of a group's first series among all the chart's series
  for (const model::ChartSeries& s : chart.series)
    input.layout.series.push_back(dc::convert_chart_series_for_layout(s, nullptr));
  for (const model::ChartPlotGroup& g : chart.plotGroups) {
    dc::ChartLayoutGroup group;
    if (g.chartType) group.kind = *g.chartType;
    group.varyColors = g.varyColors;
    group.axisIds = g.axisIds;
    group.group = &g;
    for (const model::ChartSeries& s : g.series) {
      dc::ChartLayoutSeries converted = dc::convert_chart_series_for_layout(s, g.dataLabels ? &*g.dataLabels : nullptr);
      if (g.showDataLabels && !s.dataLabels && !g.dataLabels) {
        dc::ChartLayoutLabels values;
        values.showValue = true;
        values.numberFormat = converted.labels ? converted.labels->numberFormat : std::nullopt;
        if (!values.numberFormat && s.valueFormat) values.numberFormat = *s.valueFormat;
        converted.labels = values;
      }
      group.series.push_back(std::move(converted));
    }
    // A group whose points vary in colour (a pie or doughnut, or a single bar
    // series) colours each point without a colour of its own by category,
    // unless its series has a fill of its own, which every point keeps. The
    // reader gives every series a colour, so one that is not a fill is set
    // aside here; otherwise every slice would take it.
    const std::string_view kind = group.kind ? *group.kind : std::string_view(chart.chartType);
    const bool bars = kind == "bar" || kind == "column";
    const bool vary =
        g.varyColors && (kind == "pie" || kind == "doughnut" || kind == "ofPie" || (bars && g.series.size() == 1));
    for (std::size_t k = 0; k < group.series.size(); ++k)
      if (vary && !own_series_fill(g.series[k], position + k)) group.series[k].color = {};
    position += g.series.size();
    input.layout.groups.push_back(std::move(group));
  }
  if (chart.axisList)
    for (const model::ChartAxis& a : *chart.axisList) input.layout.axes.push_back(dc::convert_chart_axis_for_layout(a));
  return input;
}

void render_chart(const ChartRenderInput& input, double x, double y, double w, double h, ChartSink& sink) {
  if (!input.chart) return;
  ChartDrawing(input, sink, x, y, w, h).draw();
}

std::string chart_item_label(const model::ChartSpace& chart) {
  const std::string title = chart.title && !chart.title->empty() ? *chart.title : "Untitled chart";
  std::string kind;
  if (chart.plotGroups.size() >= 2) {
    kind = "combo chart";
  } else {
    std::string_view type = chart.chartType;
    if (chart.plotGroups.size() == 1 && chart.plotGroups[0].chartType) type = *chart.plotGroups[0].chartType;
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kLabels{{
        {"bar", "bar chart"},
        {"pie", "pie chart"},
        {"ofPie", "pie chart"},
        {"line", "line chart"},
        {"area", "area chart"},
        {"radar", "radar chart"},
        {"stock", "stock chart"},
        {"bubble", "bubble chart"},
        {"scatter", "scatter chart"},
        {"surface", "surface chart"},
        {"doughnut", "doughnut chart"},
    }};
    kind = "column chart";
    for (const auto& [t, label] : kLabels)
      if (t == type) kind = label;
  }
  std::size_t series = chart.series.size();
  std::vector<const model::ChartSeries*> counted;
  if (series != 0) {
    for (const auto& s : chart.series) counted.push_back(&s);
  } else {
    for (const auto& g : chart.plotGroups)
      for (const auto& s : g.series) counted.push_back(&s);
    series = counted.size();
  }
  std::size_t categories = 0;
  for (const model::ChartSeries* s : counted) {
    categories = std::max({categories, s->categories.size(), s->values.size()});
    if (s->xValues) categories = std::max(categories, s->xValues->size());
    if (s->bubbleSizes) categories = std::max(categories, s->bubbleSizes->size());
  }
  return title + ", " + kind + ", " + std::to_string(series) + " series, " + std::to_string(categories) + " categories";
}

}  // namespace velmora::render
