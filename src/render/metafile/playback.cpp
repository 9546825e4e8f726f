#include "render/metafile/playback.hpp"

#include <array>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <numbers>

namespace velmora::render::metafile {
namespace {

using pptx::model::PathClose;
using pptx::model::PathCubic;
using pptx::model::PathLine;
using pptx::model::PathMove;

// World transform, then window to viewport, then the frame onto the unit
// square. Later changes of the state affect later points only.
Point map_point(const MetafilePlayback& p, Point logical) {
  const MetafileDc& dc = p.dc;
  const double wx = logical.x * dc.m11 + logical.y * dc.m21 + dc.dx;
  const double wy = logical.x * dc.m12 + logical.y * dc.m22 + dc.dy;
  double kx = 1, ky = 1;
  if (dc.mapping_on) {
    kx = dc.viewport_extent.x / dc.window_extent.x;
    ky = dc.viewport_extent.y / dc.window_extent.y;
  }
  const double x = dc.viewport_origin.x + (wx - dc.window_origin.x) * kx;
  const double y = dc.viewport_origin.y + (wy - dc.window_origin.y) * ky;
  return {(x - p.frame.x) / p.frame.w, (y - p.frame.y) / p.frame.h};
}

bool finite(Point at) { return std::isfinite(at.x) && std::isfinite(at.y); }

// Appends one command; the element past the playback's limit aborts it, and
// so does a point that left the finite range (a finite but huge transform
// or mapping scale can still overflow once applied to a coordinate).
bool add_element(MetafilePlayback& p, pptx::model::GeometryPathCommand command, std::initializer_list<Point> points) {
  for (const Point& at : points) {
    if (!finite(at)) p.aborted = true;
  }
  if (p.aborted || p.element_count >= max_path_elements) {
    p.aborted = true;
    return false;
  }
  ++p.element_count;
  p.current_path.push_back(command);
  return true;
}

void add_move(MetafilePlayback& p, Point logical) {
  const Point at = map_point(p, logical);
  add_element(p, PathMove{at.x, at.y}, {at});
}

void add_line(MetafilePlayback& p, Point logical) {
  const Point at = map_point(p, logical);
  add_element(p, PathLine{at.x, at.y}, {at});
}

// A line or curve after nothing, or after a close, starts its figure at the
// pen.
void start_figure_if_needed(MetafilePlayback& p) {
  if (p.current_path.empty() || std::holds_alternative<PathClose>(p.current_path.back())) {
    metafile_move_to(p, p.position);
  }
}

}  // namespace

std::string color_text(ColorRef color) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text = "#";
  for (int shift : {0, 8, 16}) {
    const unsigned channel = (color >> shift) & 0xFF;
    text += digits[channel >> 4];
    text += digits[channel & 0xF];
  }
  return text;
}

void metafile_move_to(MetafilePlayback& p, Point to) {
  p.figure_start = to;
  p.position = to;
  add_move(p, to);
}

void metafile_line_to(MetafilePlayback& p, Point to) {
  start_figure_if_needed(p);
  add_line(p, to);
  p.position = to;
}

void metafile_bezier_to(MetafilePlayback& p, Point c1, Point c2, Point to) {
  start_figure_if_needed(p);
  const Point a = map_point(p, c1), b = map_point(p, c2), c = map_point(p, to);
  add_element(p, PathCubic{a.x, a.y, b.x, b.y, c.x, c.y}, {a, b, c});
  p.position = to;
}

void metafile_close_figure(MetafilePlayback& p) {
  add_element(p, PathClose{}, {});
  p.position = p.figure_start;
}

void add_metafile_rectangle(MetafilePlayback& p, double l, double t, double r, double b) {
  metafile_move_to(p, {l, t});
  metafile_line_to(p, {r, t});
  metafile_line_to(p, {r, b});
  metafile_line_to(p, {l, b});
  metafile_close_figure(p);
}

void add_metafile_ellipse(MetafilePlayback& p, double l, double t, double r, double b) {
  // The 64 corners on the unit circle, computed once.
  static const std::array<Point, 64> circle = [] {
    std::array<Point, 64> corners;
    for (int k = 0; k < 64; ++k) {
      const double angle = k * 2 * std::numbers::pi / 64;
      corners[k] = {std::cos(angle), std::sin(angle)};
    }
    return corners;
  }();
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  metafile_move_to(p, {cx + rx, cy});
  for (int k = 1; k < 64; ++k) metafile_line_to(p, {cx + circle[k].x * rx, cy + circle[k].y * ry});
  metafile_close_figure(p);
}

void add_metafile_arc(MetafilePlayback& p, double l, double t, double r, double b, Point start, Point end) {
  const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
  if (rx == 0 || ry == 0) return;
  constexpr double turn = 2 * std::numbers::pi;
  const double a0 = std::atan2((start.y - cy) / ry, (start.x - cx) / rx);
  double sweep = std::atan2((end.y - cy) / ry, (end.x - cx) / rx) - a0;
  // Both angles lie in [-pi, pi], so one or two turns settle the sweep;
  // equal angles give a full turn.
  if (p.dc.clockwise_arcs) {
    while (sweep <= 0) sweep += turn;
  } else {
    while (sweep >= 0) sweep -= turn;
  }
  int n = static_cast<int>(std::ceil(std::fabs(sweep) / turn * 64));
  if (n < 3) n = 2;
  if (n > 64) n = 64;
  for (int k = 0; k <= n; ++k) {
    const double angle = a0 + k * sweep / n;
    const Point at{cx + std::cos(angle) * rx, cy + std::sin(angle) * ry};
    if (k == 0 && p.current_path.empty()) {
      metafile_move_to(p, at);
    } else {
      metafile_line_to(p, at);
    }
  }
}

void flush_pending_figure(MetafilePlayback& p) {
  if (p.in_path) return;
  if (p.figure_pending) {
    emit_metafile_shape(p, std::nullopt, pen_stroke(p));
  } else {
    p.current_path.clear();
  }
}

void emit_metafile_shape(MetafilePlayback& p, std::optional<std::string> fill, std::optional<MetafileStroke> stroke) {
  // The shape takes an exact copy, so the current path keeps its buffer for
  // the next figure and no shape holds spare capacity.
  Path path;
  if (fill || stroke) path.assign(p.current_path.begin(), p.current_path.end());
  p.current_path.clear();
  p.figure_pending = false;
  if (path.empty()) return;
  if (p.shapes.size() >= max_shapes || (stroke && !std::isfinite(stroke->width))) {
    p.aborted = true;
    return;
  }
  MetafileShape& shape = p.shapes.emplace_back();
  shape.has_clip = p.dc.has_clip;
  if (shape.has_clip) {
    shape.clip_min_x = p.dc.clip_min.x;
    shape.clip_min_y = p.dc.clip_min.y;
    shape.clip_max_x = p.dc.clip_max.x;
    shape.clip_max_y = p.dc.clip_max.y;
  }
  shape.path = std::move(path);
  shape.fill = std::move(fill);
  shape.stroke = std::move(stroke);
  shape.even_odd = p.dc.even_odd;
}

std::optional<std::string> brush_fill_text(const MetafileDc& dc) {
  if (!dc.brush_solid) return std::nullopt;
  return color_text(dc.brush_color);
}

std::optional<MetafileStroke> pen_stroke(const MetafilePlayback& p) {
  const MetafileDc& dc = p.dc;
  if (!dc.pen_visible) return std::nullopt;
  const double s = dc.mapping_on ? std::fabs(dc.viewport_extent.x / dc.window_extent.x) : 1.0;
  return MetafileStroke{color_text(dc.pen_color), std::fabs(std::hypot(dc.m11, dc.m12) * dc.pen_width * s / p.frame.w)};
}

bool save_metafile_dc(MetafilePlayback& p) {
  if (p.saved.size() >= max_saved_dcs) return false;
  p.saved.push_back(p.dc);
  return true;
}

bool restore_metafile_dc(MetafilePlayback& p, std::int32_t n) {
  flush_pending_figure(p);
  const std::int64_t depth = static_cast<std::int64_t>(p.saved.size());
  std::int64_t index;
  if (n < 0) {
    const std::int64_t back = -static_cast<std::int64_t>(n);
    if (back > depth) return false;
    index = depth - back;
  } else if (n > 0) {
    index = static_cast<std::int64_t>(n) - 1;
    if (index >= depth) return false;
  } else {
    return false;
  }
  p.dc = p.saved[static_cast<std::size_t>(index)];
  p.saved.resize(static_cast<std::size_t>(index));
  return true;
}

void store_metafile_object_at(MetafilePlayback& p, std::uint32_t index, MetafileObject object) {
  if (index >= max_objects) return;
  if (p.objects.size() <= index) p.objects.resize(std::size_t{index} + 1);
  p.objects[index] = object;
}

void add_metafile_object(MetafilePlayback& p, MetafileObject object) {
  for (MetafileObject& slot : p.objects) {
    if (std::holds_alternative<std::monostate>(slot)) {
      slot = object;
      return;
    }
  }
  if (p.objects.size() < max_objects) p.objects.push_back(object);
}

void select_metafile_object(MetafilePlayback& p, std::uint64_t index) {
  if (index >= p.objects.size()) return;
  const MetafileObject& object = p.objects[index];
  if (const auto* pen = std::get_if<MetafilePen>(&object)) {
    p.dc.pen_width = pen->width;
    p.dc.pen_color = pen->color;
    p.dc.pen_visible = pen->visible;
  } else if (const auto* brush = std::get_if<MetafileBrush>(&object)) {
    p.dc.brush_color = brush->color;
    p.dc.brush_solid = brush->solid;
  }
}

void delete_metafile_object(MetafilePlayback& p, std::uint64_t index) {
  if (index < p.objects.size()) p.objects[index] = std::monostate{};
}

std::optional<std::vector<Point>> read_metafile_points(const RecordBytes& record, std::size_t offset,
                                                       std::uint64_t count, bool small) {
  if (count > max_point_count) return std::nullopt;
  const std::uint64_t width = small ? 4 : 8;
  if (offset > record.size() || (record.size() - offset) / width < count) return std::nullopt;
  std::vector<Point> points;
  points.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t at = offset + static_cast<std::size_t>(i * width);
    if (small) {
      points.push_back({static_cast<double>(record.i16(at)), static_cast<double>(record.i16(at + 2))});
    } else {
      points.push_back({static_cast<double>(record.i32(at)), static_cast<double>(record.i32(at + 4))});
    }
  }
  return points;
}

std::optional<std::pair<Point, Point>> clip_box_from_path(const Path& path) {
  std::vector<Point> points;
  for (const auto& command : path) {
    Point at;
    if (const auto* move = std::get_if<PathMove>(&command)) {
      at = {move->x, move->y};
    } else if (const auto* line = std::get_if<PathLine>(&command)) {
      at = {line->x, line->y};
    } else if (std::holds_alternative<PathClose>(command)) {
      continue;
    } else {
      return std::nullopt;  // a curve is never a rectangle
    }
    if (points.empty() || points.back() != at) points.push_back(at);
    if (points.size() > 5) return std::nullopt;
  }
  if (points.size() == 5 && points[4] == points[0]) points.pop_back();
  if (points.size() != 4) return std::nullopt;
  // Sides alternately horizontal and vertical, each of non-zero length.
  const auto horizontal = [](Point a, Point b) { return a.y == b.y && a.x != b.x; };
  const auto vertical = [](Point a, Point b) { return a.x == b.x && a.y != b.y; };
  const bool starts_horizontal = horizontal(points[0], points[1]);
  for (std::size_t i = 0; i < 4; ++i) {
    const Point a = points[i], b = points[(i + 1) % 4];
    const bool want_horizontal = (i % 2 == 0) == starts_horizontal;
    if (want_horizontal ? !horizontal(a, b) : !vertical(a, b)) return std::nullopt;
  }
  Point min = points[0], max = points[0];
  for (const Point& at : points) {
    min = {std::fmin(min.x, at.x), std::fmin(min.y, at.y)};
    max = {std::fmax(max.x, at.x), std::fmax(max.y, at.y)};
  }
  return std::pair{min, max};
}

std::optional<std::vector<MetafileShape>> finish_playback(MetafilePlayback& p) {
  flush_pending_figure(p);
  if (p.aborted || p.shapes.empty()) return std::nullopt;
  return std::move(p.shapes);
}

}  // namespace velmora::render::metafile
