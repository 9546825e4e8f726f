#pragma once
// The drawing of one chart, shared by the files of each chart family: the
// painter that charges every primitive to the sink's budget, the groups as
// drawn with their kind, and the common frame (fill, title, legend), axis
// text and point labels. Each family's drawing is defined in its own file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drawingml/chart/label_text.hpp"
#include "drawingml/chart/legend.hpp"
#include "drawingml/chart/plot_geometry.hpp"
#include "drawingml/chart/series_slots.hpp"
#include "drawingml/chart/text_style.hpp"
#include "drawingml/chart/value_scale.hpp"
#include "pptx/content/chart_part.hpp"
#include "render/chart/chart_io.hpp"
#include "render/chart/drawable_color.hpp"

namespace velmora::render::charts {

namespace dc = drawingml::chart;
namespace model = pptx::model;

inline constexpr double kPad = 8;
inline constexpr double kPi = std::numbers::pi;
inline constexpr std::string_view kGridColor = "#D9D9D9";
inline constexpr std::string_view kAxisColor = "#BFBFBF";
inline constexpr std::string_view kTextFallback = "#222222";

// The kind of a plot group, read once from its type name; names the drawing
// does not know are drawn as lines over the categories.
enum class ChartKind : std::uint8_t { bar, column, line, area, pie, doughnut, of_pie, radar, scatter, bubble, other };

ChartKind chart_kind(std::string_view type);

// The drawings a chart's first group chooses between.
enum class ChartFamily : std::uint8_t { category, pie, radar, xy };

ChartFamily chart_family(ChartKind kind);

// A drawable colour, else the fallback.
inline std::string drawable(std::string color, std::string_view fallback) {
  return is_drawable_color(color) ? std::move(color) : std::string(fallback);
}

// The chart's text properties with a part's own set over them, resolved
// with the part's default weight and size; a colour that cannot be drawn
// gives the text fallback.
inline dc::ChartTextStyle text_style_over(dc::ChartLayoutText t, const dc::ChartLayoutText& own, std::uint16_t weight,
                                          double size) {
  if (own.font) t.font = own.font;
  if (own.size) t.size = own.size;
  if (own.spacing) t.spacing = own.spacing;
  if (own.color) t.color = own.color;
  if (own.bold) t.bold = own.bold;
  if (own.italic) t.italic = own.italic;
  dc::ChartTextStyle style = dc::resolve_chart_text_style(t, weight, size);
  style.color = drawable(std::move(style.color), kTextFallback);
  return style;
}

struct Point {
  double x = 0, y = 0;
};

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
    return text_style_over(dc::layout_text(input_.text), dc::layout_text(own), weight, size);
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
  ChartKind kind;
  std::size_t first_palette = 0;  // palette index of its first series
};

std::string series_color(const dc::ChartLayoutSeries& s, std::size_t palette);
std::string point_color(const dc::ChartSeriesSlot& slot, std::size_t category, std::size_t palette);
// The fill of a point's marker; point_color when that is not drawable.
std::string marker_color(const dc::ChartSeriesSlot& slot, std::size_t category, std::size_t palette);

class ChartDrawing {
 public:
  ChartDrawing(const ChartRenderInput& input, ChartSink& sink, double x, double y, double w, double h)
      : in_(input), chart_(*input.chart), paint_(input, sink), area_{x, y, w, h} {}

  void draw();

 private:
  // The frame: fill, title and legend, which take room from the plot area.
  void draw_fill();
  void draw_title(dc::ChartRect& plot);
  void draw_legend(dc::ChartRect& plot);
  void build_groups();

  // Labels.
  std::string value_text(double v, std::optional<std::string_view> format) const;
  std::string point_label(const Group& g, const dc::ChartSeriesSlot& slot, std::size_t i, double total) const;
  dc::ChartTextStyle label_style(const dc::ChartSeriesSlot& slot) const;
  double category_total(const Group& g, std::size_t i) const;

  void marker(std::uint8_t symbol, double cx, double cy, double size, const std::string& color);

  // Axes.
  dc::ChartTextStyle axis_style(const dc::ChartLayoutAxis* axis) const;
  std::string tick_text(double t, const dc::ChartValueScale& scale, const dc::ChartLayoutAxis* axis) const;
  static std::size_t label_every(std::size_t ticks, double widest, double length);
  static std::optional<std::string_view> group_grouping(const Group& g);
  double max_category_width(const dc::ChartTextStyle& style, std::size_t categories) const;
  static double category_center(const dc::ChartRect& plot, double band, std::size_t i, bool vertical_axis,
                                const dc::ChartLayoutAxis* axis);

  // The families.
  void draw_category_chart(dc::ChartRect plot);
  void draw_bars(const Group& g, const dc::ChartValueScale& scale, const dc::ChartRect& plot, std::size_t categories,
                 bool horizontal);
  void draw_lines(const Group& g, const dc::ChartValueScale& scale, const dc::ChartRect& plot, std::size_t categories,
                  bool horizontal, const dc::ChartLayoutAxis* category_axis);
  void draw_areas(const Group& g, const dc::ChartValueScale& scale, const dc::ChartRect& plot, std::size_t categories,
                  bool horizontal);
  void draw_pie(const Group& g, const dc::ChartRect& plot);
  void draw_radar(const Group& g, const dc::ChartRect& plot);
  void draw_xy(const Group& g, dc::ChartRect plot);

  const ChartRenderInput& in_;
  const model::ChartSpace& chart_;
  Painter paint_;
  dc::ChartRect area_;
  dc::ChartLayoutBudget budget_;
  dc::ChartLayoutGroup chart_level_;
  std::vector<Group> groups_;
};

}  // namespace velmora::render::charts
