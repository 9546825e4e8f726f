// EMF: format detection, the frame, the record walk and the records.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "render/metafile/playback.hpp"

namespace velmora::render::metafile {
namespace {

constexpr std::uint32_t emf_signature = 0x464D4520;  // " EMF"
constexpr std::size_t emf_header_bytes = 88;         // up to szlMillimeters

bool in_range(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
  return offset <= total && size <= total - offset;
}

// Mapping scales by viewport over window only in MM_ANISOTROPIC, with both
// extents set and a usable window extent.
void recompute_mapping(MetafileDc& dc) {
  dc.mapping_on = dc.map_mode == 8 && dc.window_extent_set && dc.viewport_extent_set && dc.window_extent.x != 0 &&
                  dc.window_extent.y != 0;
}

struct Transform {
  double m11, m12, m21, m22, dx, dy;
  bool finite() const {
    return std::isfinite(m11) && std::isfinite(m12) && std::isfinite(m21) && std::isfinite(m22) && std::isfinite(dx) &&
           std::isfinite(dy);
  }
};

Transform transform_of(const MetafileDc& dc) { return {dc.m11, dc.m12, dc.m21, dc.m22, dc.dx, dc.dy}; }

// a × b applies a first, then b.
Transform multiply(const Transform& a, const Transform& b) {
  return {a.m11 * b.m11 + a.m12 * b.m21, a.m11 * b.m12 + a.m12 * b.m22,      a.m21 * b.m11 + a.m22 * b.m21,
          a.m21 * b.m12 + a.m22 * b.m22, a.dx * b.m11 + a.dy * b.m21 + b.dx, a.dx * b.m12 + a.dy * b.m22 + b.dy};
}

void set_transform(MetafileDc& dc, const Transform& t) {
  dc.m11 = t.m11;
  dc.m12 = t.m12;
  dc.m21 = t.m21;
  dc.m22 = t.m22;
  dc.dx = t.dx;
  dc.dy = t.dy;
}

std::optional<MetafileObject> stock_object(std::uint32_t index) {
  const auto grey = [](ColorRef level) { return MetafileBrush{level | level << 8 | level << 16, true}; };
  switch (index) {
    case 0:
      return grey(255);
    case 1:
      return grey(192);
    case 2:
      return grey(128);
    case 3:
      return grey(64);
    case 4:
      return grey(0);
    case 5:
      return MetafileBrush{0, false};
    case 6:
      return MetafilePen{0, 0xFFFFFF, true};
    case 7:
      return MetafilePen{0, 0, true};
    case 8:
      return MetafilePen{0, 0, false};
    default:
      return std::nullopt;
  }
}

void select_object(MetafilePlayback& p, std::uint32_t index) {
  if ((index & 0x80000000u) == 0) {
    select_metafile_object(p, index);
    return;
  }
  const std::optional<MetafileObject> stock = stock_object(index & 0x7FFFFFFFu);
  if (!stock) return;
  if (const auto* pen = std::get_if<MetafilePen>(&*stock)) {
    p.dc.pen_width = pen->width;
    p.dc.pen_color = pen->color;
    p.dc.pen_visible = pen->visible;
  } else if (const auto* brush = std::get_if<MetafileBrush>(&*stock)) {
    p.dc.brush_color = brush->color;
    p.dc.brush_solid = brush->solid;
  }
}

// Moves to the first point and draws lines, or Béziers by whole groups of
// three points, through the others.
void trace_points(MetafilePlayback& p, const std::vector<Point>& points, bool bezier) {
  metafile_move_to(p, points[0]);
  if (bezier) {
    for (std::size_t i = 1; i + 3 <= points.size(); i += 3) {
      metafile_bezier_to(p, points[i], points[i + 1], points[i + 2]);
    }
  } else {
    for (std::size_t i = 1; i < points.size(); ++i) metafile_line_to(p, points[i]);
  }
}

// POLYBEZIER, POLYGON and POLYLINE (and their 16-bit forms).
bool emf_poly(MetafilePlayback& p, const RecordBytes& r, bool small, bool bezier, bool closed) {
  if (r.size() < 28) return false;
  const std::uint32_t count = r.u32(24);
  if (count == 0) return false;
  auto points = read_metafile_points(r, 28, count, small);
  if (!points) return false;
  if (!p.in_path) flush_pending_figure(p);
  trace_points(p, *points, bezier);
  if (closed) metafile_close_figure(p);
  if (!p.in_path) emit_metafile_shape(p, closed ? brush_fill_text(p.dc) : std::nullopt, pen_stroke(p));
  return !r.failed();
}

// POLYBEZIERTO and POLYLINETO (and their 16-bit forms).
bool poly_to(MetafilePlayback& p, const RecordBytes& r, bool small, bool bezier) {
  if (r.size() < 28) return false;
  auto points = read_metafile_points(r, 28, r.u32(24), small);
  if (!points) return false;
  if (bezier) {
    for (std::size_t i = 0; i + 3 <= points->size(); i += 3) {
      metafile_bezier_to(p, (*points)[i], (*points)[i + 1], (*points)[i + 2]);
    }
  } else {
    for (const Point& at : *points) metafile_line_to(p, at);
  }
  p.figure_pending = !p.in_path;
  return !r.failed();
}

// POLYPOLYLINE and POLYPOLYGON (and their 16-bit forms): one shape.
bool poly_poly(MetafilePlayback& p, const RecordBytes& r, bool small, bool closed) {
  if (r.size() < 32) return false;
  const std::uint32_t polygons = r.u32(24), total = r.u32(28);
  if (polygons > max_point_count || total > max_point_count) return false;
  if (!in_range(32, std::uint64_t{polygons} * 4, r.size())) return false;
  std::vector<std::uint32_t> counts(polygons);
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < polygons; ++i) {
    counts[i] = r.u32(32 + std::size_t{i} * 4);
    sum += counts[i];
  }
  if (sum != total) return false;
  auto points = read_metafile_points(r, 32 + std::size_t{polygons} * 4, total, small);
  if (!points) return false;
  if (!p.in_path) flush_pending_figure(p);
  std::size_t next = 0;
  for (std::uint32_t count : counts) {
    if (count == 0) continue;
    metafile_move_to(p, (*points)[next]);
    for (std::size_t i = 1; i < count; ++i) metafile_line_to(p, (*points)[next + i]);
    if (closed) metafile_close_figure(p);
    next += count;
  }
  if (!p.in_path) emit_metafile_shape(p, closed ? brush_fill_text(p.dc) : std::nullopt, pen_stroke(p));
  return !r.failed();
}

// ELLIPSE and RECTANGLE.
bool box_shape(MetafilePlayback& p, const RecordBytes& r, bool ellipse) {
  if (r.size() < 24) return false;
  const double l = r.i32(8), t = r.i32(12), right = r.i32(16), b = r.i32(20);
  if (!p.in_path) flush_pending_figure(p);
  if (ellipse) {
    add_metafile_ellipse(p, l, t, right, b);
  } else {
    add_metafile_rectangle(p, l, t, right, b);
  }
  if (!p.in_path) emit_metafile_shape(p, brush_fill_text(p.dc), pen_stroke(p));
  return true;
}

bool pie(MetafilePlayback& p, const RecordBytes& r) {
  if (r.size() < 40) return false;
  const double l = r.i32(8), t = r.i32(12), right = r.i32(16), b = r.i32(20);
  const Point start{static_cast<double>(r.i32(24)), static_cast<double>(r.i32(28))};
  const Point end{static_cast<double>(r.i32(32)), static_cast<double>(r.i32(36))};
  if (!p.in_path) flush_pending_figure(p);
  metafile_move_to(p, {(l + right) / 2, (t + b) / 2});
  add_metafile_arc(p, l, t, right, b, start, end);
  metafile_close_figure(p);
  if (!p.in_path) emit_metafile_shape(p, brush_fill_text(p.dc), pen_stroke(p));
  return true;
}

bool world_transform(MetafilePlayback& p, const RecordBytes& r, bool modify) {
  if (r.size() < (modify ? 36u : 32u)) return false;
  const Transform given{r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28)};
  if (!given.finite()) return false;
  if (!modify) {
    set_transform(p.dc, given);
    return true;
  }
  Transform next;
  switch (r.u32(32)) {
    case 1:
      next = {1, 0, 0, 1, 0, 0};
      break;
    case 2:
      next = multiply(given, transform_of(p.dc));
      break;
    case 3:
      next = multiply(transform_of(p.dc), given);
      break;
    case 4:
      next = given;
      break;
    default:
      return false;
  }
  // Repeated products can overflow; no infinity or NaN may reach a point.
  if (!next.finite()) return false;
  set_transform(p.dc, next);
  return true;
}

bool pattern_blit(MetafilePlayback& p, const RecordBytes& r) {
  if (r.size() < 100 || r.u32(88) != 0 || r.u32(96) != 0) return false;  // a source bitmap is not played
  std::optional<std::string> fill;
  switch (r.u32(40)) {
    case 0xAA0029:
      break;  // leaves the destination
    case 0x42:
      fill = "#000000";
      break;
    case 0xF00021:
      fill = brush_fill_text(p.dc);
      break;
    case 0xFF0062:
      fill = "#ffffff";
      break;
    default:
      return false;
  }
  if (p.in_path) return false;
  if (r.u32(40) == 0xAA0029) return true;
  flush_pending_figure(p);
  const std::int32_t x = r.i32(24), y = r.i32(28), w = r.i32(32), h = r.i32(36);
  if (w == 0 || h == 0 || !fill) return true;
  add_metafile_rectangle(p, x, y, static_cast<double>(x) + w, static_cast<double>(y) + h);
  emit_metafile_shape(p, std::move(fill), std::nullopt);
  return true;
}

struct Vertex {
  double x, y;
  double c[3];  // red, green, blue, 0..255
};

std::uint32_t channel_byte(double value) {
  return static_cast<std::uint32_t>(std::clamp(std::round(value), 0.0, 255.0));
}

ColorRef color_of(const double c[3]) { return channel_byte(c[0]) | channel_byte(c[1]) << 8 | channel_byte(c[2]) << 16; }

void gradient_rectangle(MetafilePlayback& p, const Vertex& a, const Vertex& b, bool vertical) {
  if (a.x == b.x || a.y == b.y) return;
  double widest = 0;
  for (int k = 0; k < 3; ++k) widest = std::max(widest, std::fabs(b.c[k] - a.c[k]));
  const int n = static_cast<int>(std::clamp(std::ceil(widest), 1.0, 64.0));
  for (int i = 0; i < n && !p.aborted; ++i) {
    double c[3];
    for (int k = 0; k < 3; ++k) c[k] = a.c[k] + (b.c[k] - a.c[k]) * (i + 0.5) / n;
    if (vertical) {
      add_metafile_rectangle(p, a.x, a.y + (b.y - a.y) * i / n, b.x, b.y);
    } else {
      add_metafile_rectangle(p, a.x + (b.x - a.x) * i / n, a.y, b.x, b.y);
    }
    emit_metafile_shape(p, color_text(color_of(c)), std::nullopt);
  }
}

void fill_polygon(MetafilePlayback& p, const std::vector<Point>& corners, const double c[3]) {
  metafile_move_to(p, corners[0]);
  for (std::size_t i = 1; i < corners.size(); ++i) metafile_line_to(p, corners[i]);
  metafile_close_figure(p);
  emit_metafile_shape(p, color_text(color_of(c)), std::nullopt);
}

// The part of a convex polygon where f(point) = a·x + b·y stays on one side
// of a level (keep_above: f ≥ level).
std::vector<Point> clip_polygon(const std::vector<Point>& polygon, double a, double b, double level, bool keep_above) {
  std::vector<Point> out;
  const auto side = [&](Point q) {
    const double f = a * q.x + b * q.y - level;
    return keep_above ? f : -f;
  };
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point from = polygon[i], to = polygon[(i + 1) % polygon.size()];
    const double sf = side(from), st = side(to);
    if (sf >= 0) out.push_back(from);
    if ((sf >= 0) != (st >= 0)) {
      const double t = sf / (sf - st);
      out.push_back({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
  }
  return out;
}

// A triangle whose colour is the plane through its three vertex colours,
// cut into bands across the gradient of its widest channel.
void gradient_triangle(MetafilePlayback& p, const Vertex& v0, const Vertex& v1, const Vertex& v2) {
  const double e1x = v1.x - v0.x, e1y = v1.y - v0.y, e2x = v2.x - v0.x, e2y = v2.y - v0.y;
  const double det = e1x * e2y - e2x * e1y;  // twice the signed area
  if (det == 0) return;
  // Each channel as c(x, y) = c0 + gx·(x − v0.x) + gy·(y − v0.y).
  double gx[3], gy[3];
  int widest = 0;
  double widest_range = -1;
  for (int k = 0; k < 3; ++k) {
    const double d1 = v1.c[k] - v0.c[k], d2 = v2.c[k] - v0.c[k];
    gx[k] = (d1 * e2y - d2 * e1y) / det;
    gy[k] = (e1x * d2 - e2x * d1) / det;
    const double range = std::max({v0.c[k], v1.c[k], v2.c[k]}) - std::min({v0.c[k], v1.c[k], v2.c[k]});
    if (range > widest_range) {
      widest_range = range;
      widest = k;
    }
  }
  const auto color_at = [&](Point q, double out[3]) {
    for (int k = 0; k < 3; ++k) out[k] = v0.c[k] + gx[k] * (q.x - v0.x) + gy[k] * (q.y - v0.y);
  };
  const std::vector<Point> triangle = {{v0.x, v0.y}, {v1.x, v1.y}, {v2.x, v2.y}};
  const double length = std::hypot(gx[widest], gy[widest]);
  if (!std::isfinite(length) || length < DBL_MIN) {
    fill_polygon(p, triangle, v0.c);
    return;
  }
  const double low = std::min({v0.c[widest], v1.c[widest], v2.c[widest]});
  const int n = static_cast<int>(std::clamp(std::ceil(widest_range), 1.0, 64.0));
  // Levels of the widest channel, as a linear function of the point alone.
  const double a = gx[widest], b = gy[widest];
  const double offset = v0.c[widest] - a * v0.x - b * v0.y;
  for (int i = 0; i < n && !p.aborted; ++i) {
    const double from = low + widest_range * i / n - offset;
    const double to = low + widest_range * (i + 1) / n - offset;
    std::vector<Point> band = clip_polygon(triangle, a, b, from, true);
    if (i + 1 < n) band = clip_polygon(band, a, b, to, false);
    if (band.size() < 3) continue;
    Point mean{0, 0};
    for (const Point& q : band) mean = {mean.x + q.x, mean.y + q.y};
    mean = {mean.x / static_cast<double>(band.size()), mean.y / static_cast<double>(band.size())};
    double c[3];
    color_at(mean, c);
    fill_polygon(p, band, c);
  }
}

bool gradient_fill(MetafilePlayback& p, const RecordBytes& r) {
  if (r.size() < 36 || p.in_path) return false;
  const std::uint32_t vertices = r.u32(24), meshes = r.u32(28), mode = r.u32(32);
  if (mode > 2 || vertices > 4096 || meshes > 4096) return false;
  const std::uint64_t mesh_bytes = mode == 2 ? 12 : 8;
  const std::uint64_t mesh_start = 36 + std::uint64_t{vertices} * 16;
  if (!in_range(36, std::uint64_t{vertices} * 16 + mesh_bytes * meshes, r.size())) return false;
  std::vector<Vertex> table(vertices);
  for (std::uint32_t i = 0; i < vertices; ++i) {
    const std::size_t at = 36 + std::size_t{i} * 16;
    table[i] = {static_cast<double>(r.i32(at)),
                static_cast<double>(r.i32(at + 4)),
                {static_cast<double>(r.u16(at + 8) >> 8), static_cast<double>(r.u16(at + 10) >> 8),
                 static_cast<double>(r.u16(at + 12) >> 8)}};
  }
  flush_pending_figure(p);
  for (std::uint32_t m = 0; m < meshes && !p.aborted; ++m) {
    const std::size_t at = static_cast<std::size_t>(mesh_start + mesh_bytes * m);
    if (mode == 2) {
      const std::uint32_t i0 = r.u32(at), i1 = r.u32(at + 4), i2 = r.u32(at + 8);
      if (i0 >= vertices || i1 >= vertices || i2 >= vertices) return false;
      gradient_triangle(p, table[i0], table[i1], table[i2]);
    } else {
      const std::uint32_t upper_left = r.u32(at), lower_right = r.u32(at + 4);
      if (upper_left >= vertices || lower_right >= vertices) return false;
      gradient_rectangle(p, table[upper_left], table[lower_right], mode == 1);
    }
  }
  return !r.failed();
}

bool create_pen(MetafilePlayback& p, const RecordBytes& r, bool extended) {
  if (r.size() < (extended ? 44u : 28u)) return false;
  const std::uint32_t style = r.u32(extended ? 28 : 12) & 0xF;
  if (style != 0 && style != 5) return false;  // only solid and null pens
  const double width = extended ? static_cast<double>(r.u32(32)) : static_cast<double>(r.i32(16));
  store_metafile_object_at(p, r.u32(8), MetafilePen{width, r.u32(extended ? 40 : 24), style != 5});
  return true;
}

bool create_brush(MetafilePlayback& p, const RecordBytes& r) {
  if (r.size() < 20) return false;
  const std::uint32_t style = r.u32(12);
  if (style > 1) return false;  // only solid and null brushes
  store_metafile_object_at(p, r.u32(8), MetafileBrush{r.u32(16), style == 0});
  return true;
}

}  // namespace

bool play_emf_record(MetafilePlayback& p, const RecordBytes& r, std::uint32_t type) {
  MetafileDc& dc = p.dc;
  switch (type) {
    case 1:
    case 13:
    case 16:
    case 18:
    case 21:
    case 22:
    case 24:
    case 25:
    case 28:
    case 58:
    case 69:
    case 70:
    case 98:
      return true;
    case 2:
      return emf_poly(p, r, false, true, false);
    case 85:
      return emf_poly(p, r, true, true, false);
    case 3:
      return emf_poly(p, r, false, false, true);
    case 86:
      return emf_poly(p, r, true, false, true);
    case 4:
      return emf_poly(p, r, false, false, false);
    case 87:
      return emf_poly(p, r, true, false, false);
    case 5:
      return poly_to(p, r, false, true);
    case 88:
      return poly_to(p, r, true, true);
    case 6:
      return poly_to(p, r, false, false);
    case 89:
      return poly_to(p, r, true, false);
    case 7:
      return poly_poly(p, r, false, false);
    case 90:
      return poly_poly(p, r, true, false);
    case 8:
      return poly_poly(p, r, false, true);
    case 91:
      return poly_poly(p, r, true, true);
    case 9:
    case 11: {
      if (r.size() < 16) return false;
      const std::int32_t x = r.i32(8), y = r.i32(12);
      if (x == 0 || y == 0) return false;
      if (type == 9) {
        dc.window_extent = {static_cast<double>(x), static_cast<double>(y)};
        dc.window_extent_set = true;
      } else {
        dc.viewport_extent = {static_cast<double>(x), static_cast<double>(y)};
        dc.viewport_extent_set = true;
      }
      recompute_mapping(dc);
      return true;
    }
    case 10:
    case 12: {
      if (r.size() < 16) return false;
      const Point origin{static_cast<double>(r.i32(8)), static_cast<double>(r.i32(12))};
      (type == 10 ? dc.window_origin : dc.viewport_origin) = origin;
      recompute_mapping(dc);
      return true;
    }
    case 17: {
      if (r.size() < 12) return false;
      const std::int32_t mode = r.i32(8);
      if (mode != 1 && mode != 8) return false;
      dc.map_mode = mode;
      recompute_mapping(dc);
      return true;
    }
    case 19: {
      if (r.size() < 12) return false;
      const std::uint32_t mode = r.u32(8);
      if (mode != 1 && mode != 2) return false;
      dc.even_odd = mode == 1;
      return true;
    }
    case 20:
      return r.size() >= 12 && r.u32(8) == 13;  // only R2_COPYPEN
    case 27:
      if (r.size() < 16) return false;
      if (!p.in_path) flush_pending_figure(p);
      metafile_move_to(p, {static_cast<double>(r.i32(8)), static_cast<double>(r.i32(12))});
      return true;
    case 33:
      return save_metafile_dc(p);
    case 34:
      return r.size() >= 12 && restore_metafile_dc(p, r.i32(8));
    case 35:
      return world_transform(p, r, false);
    case 36:
      return world_transform(p, r, true);
    case 37:
      if (r.size() < 12) return false;
      flush_pending_figure(p);
      select_object(p, r.u32(8));
      return true;
    case 38:
      return create_pen(p, r, false);
    case 95:
      return create_pen(p, r, true);
    case 39:
      return create_brush(p, r);
    case 40:
      if (r.size() >= 12) delete_metafile_object(p, r.u32(8));
      return true;
    case 42:
      return box_shape(p, r, true);
    case 43:
      return box_shape(p, r, false);
    case 47:
      return pie(p, r);
    case 54:
      if (r.size() < 16) return false;
      metafile_line_to(p, {static_cast<double>(r.i32(8)), static_cast<double>(r.i32(12))});
      p.figure_pending = !p.in_path;
      return true;
    case 57: {
      if (r.size() < 12) return false;
      const std::uint32_t direction = r.u32(8);
      if (direction != 1 && direction != 2) return false;
      dc.clockwise_arcs = direction == 2;
      return true;
    }
    case 59:
      flush_pending_figure(p);
      p.current_path.clear();
      p.saved_path.clear();
      p.in_path = true;
      return true;
    case 60:
      p.in_path = false;
      p.saved_path = std::move(p.current_path);
      p.current_path.clear();
      return true;
    case 61:
      metafile_close_figure(p);
      return true;
    case 62:
    case 63:
    case 64:
      flush_pending_figure(p);
      p.current_path = std::move(p.saved_path);
      p.saved_path.clear();
      emit_metafile_shape(p, type == 64 ? std::nullopt : brush_fill_text(dc),
                          type == 62 ? std::nullopt : pen_stroke(p));
      return true;
    case 67: {
      if (r.size() < 12 || r.u32(8) != 5) return false;  // RGN_COPY only
      flush_pending_figure(p);
      const Path path = std::move(p.saved_path);
      p.saved_path.clear();
      const auto box = clip_box_from_path(path);
      if (!box) return false;  // only rectangular clips are played
      dc.has_clip = true;
      dc.clip_min = box->first;
      dc.clip_max = box->second;
      return true;
    }
    case 68:
      p.current_path.clear();
      p.saved_path.clear();
      p.in_path = false;
      p.figure_pending = false;
      return true;
    case 75:
      if (r.size() < 16 || r.u32(8) != 0 || r.u32(12) != 5) return false;
      flush_pending_figure(p);
      dc.has_clip = false;
      return true;
    case 76:
      return pattern_blit(p, r);
    case 82:
      if (r.size() < 12) return false;
      store_metafile_object_at(p, r.u32(8), MetafilePlaceholder{});
      return true;
    case 118:
      return gradient_fill(p, r);
    default:
      return false;
  }
}

namespace {

// The device rectangle that maps onto the unit square, from the header;
// computed in f64 since hostile headers overflow 32-bit sums and products.
std::optional<MetafileFrame> emf_frame(const RecordBytes& h) {
  const double left = h.i32(8), top = h.i32(12), right = h.i32(16), bottom = h.i32(20);
  const MetafileFrame bounds{left, top, right + 1 - left, bottom + 1 - top};
  MetafileFrame frame = bounds;
  const std::int32_t mm_x = h.i32(80), mm_y = h.i32(84);
  if (mm_x >= 1 && mm_y >= 1) {
    const double sx = h.i32(72) / (static_cast<double>(mm_x) * 100);
    const double sy = h.i32(76) / (static_cast<double>(mm_y) * 100);
    frame.x = h.i32(24) * sx;
    frame.y = h.i32(28) * sy;
    frame.w = h.i32(32) * sx - frame.x;
    frame.h = h.i32(36) * sy - frame.y;
  }
  const auto tiny = [](const MetafileFrame& f) { return std::fabs(f.w) < DBL_EPSILON || std::fabs(f.h) < DBL_EPSILON; };
  if (tiny(frame)) frame = bounds;
  if (tiny(frame)) return std::nullopt;
  return frame;
}

std::optional<std::vector<MetafileShape>> play_emf(std::span<const std::uint8_t> data) {
  const RecordBytes header(data);
  // The frame reads the header up to byte 88: shorter data, or data shorter
  // than the header's declared size, is not played.
  if (data.size() < emf_header_bytes || header.u32(4) > data.size()) return std::nullopt;
  const auto frame = emf_frame(header);
  if (!frame) return std::nullopt;
  MetafilePlayback p;
  p.frame = *frame;
  std::size_t offset = 0;
  for (std::size_t records = 0; records < max_records; ++records) {
    if (data.size() - offset < 8) return std::nullopt;
    const RecordBytes at(data.subspan(offset));
    const std::uint32_t type = at.u32(0), size = at.u32(4);
    if (size < 8 || size % 4 != 0 || size > data.size() - offset) return std::nullopt;
    const RecordBytes record(data.subspan(offset, size));
    if (type == 14) {  // EOF
      if (size < 20) return std::nullopt;
      return finish_playback(p);
    }
    if (!play_emf_record(p, record, type) || p.aborted) return std::nullopt;
    offset += size;
  }
  return std::nullopt;
}

}  // namespace
}  // namespace velmora::render::metafile

namespace velmora::render {

std::optional<std::vector<MetafileShape>> render_metafile(std::span<const std::uint8_t> data) {
  const metafile::RecordBytes header(data);
  if (data.size() >= 58 && header.u32(0) == 1 && header.u32(40) == metafile::emf_signature && header.u32(4) >= 88) {
    return metafile::play_emf(data);
  }
  return metafile::play_wmf(data);
}

}  // namespace velmora::render
