#include "raster/cairo_guard.hpp"

#include <algorithm>
#include <cmath>

namespace velmora::raster {
namespace {

constexpr double flatten_tolerance = 0.1;
// Beyond this many pieces a curve is split in halves first.
constexpr double max_uniform_pieces = 64;

double sq(double v) { return v * v; }

Point mix(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

Rect hull(std::initializer_list<Point> points) {
  Rect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (Point p : points) {
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
  }
  return r;
}

bool touches(const Rect& hull_rect, const Rect& visible) {
  return hull_rect.x0 <= visible.x1 && visible.x0 <= hull_rect.x1 && hull_rect.y0 <= visible.y1 &&
         visible.y0 <= hull_rect.y1;
}

bool inside(const Rect& inner, const Rect& outer) {
  return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 && inner.y1 <= outer.y1;
}

// Pieces a cubic needs to stay within the tolerance (Wang's bound).
double cubic_pieces(Point p0, Point p1, Point p2, Point p3) {
  const double dx = std::max(std::abs(p0.x - 2 * p1.x + p2.x), std::abs(p1.x - 2 * p2.x + p3.x));
  const double dy = std::max(std::abs(p0.y - 2 * p1.y + p2.y), std::abs(p1.y - 2 * p2.y + p3.y));
  return std::ceil(std::sqrt(0.75 * std::sqrt(dx * dx + dy * dy) / flatten_tolerance));
}

void uniform_cubic(Point p0, Point p1, Point p2, Point p3, double pieces, std::vector<Point>& out) {
  const int n = std::max(1, static_cast<int>(pieces));
  for (int i = 1; i < n; ++i) {
    const double t = static_cast<double>(i) / n, u = 1 - t;
    out.push_back({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                   u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
  }
  out.push_back(p3);
}

void flatten_cubic(Point p0, Point p1, Point p2, Point p3, const Rect& visible, bool keep_length, int depth,
                   std::vector<Point>& out) {
  const Rect h = hull({p0, p1, p2, p3});
  const bool near = touches(h, visible);
  if (!near && !keep_length) {
    // The curve lies in its hull, so its chord stays outside too.
    out.push_back(p3);
    return;
  }
  const double pieces = cubic_pieces(p0, p1, p2, p3);
  if (!(pieces > max_uniform_pieces) || depth >= 24 || !near) {
    uniform_cubic(p0, p1, p2, p3, std::min(pieces, near ? 4096.0 : 256.0), out);
    return;
  }
  const Point a = mix(p0, p1, 0.5), b = mix(p1, p2, 0.5), c = mix(p2, p3, 0.5);
  const Point d = mix(a, b, 0.5), e = mix(b, c, 0.5), m = mix(d, e, 0.5);
  flatten_cubic(p0, a, d, m, visible, keep_length, depth + 1, out);
  flatten_cubic(m, e, c, p3, visible, keep_length, depth + 1, out);
}

// Sutherland-Hodgman against one edge of the rectangle.
template <typename Inside, typename Cross>
void clip_edge(std::vector<Point>& polygon, std::vector<Point>& scratch, Inside in, Cross cross) {
  scratch.clear();
  const std::size_t n = polygon.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Point cur = polygon[i], prev = polygon[(i + n - 1) % n];
    const bool cur_in = in(cur), prev_in = in(prev);
    if (cur_in) {
      if (!prev_in) scratch.push_back(cross(prev, cur));
      scratch.push_back(cur);
    } else if (prev_in) {
      scratch.push_back(cross(prev, cur));
    }
  }
  polygon.swap(scratch);
}

void clip_polygon(std::vector<Point>& polygon, const Rect& r) {
  std::vector<Point> scratch;
  auto at_x = [](Point a, Point b, double x) { return Point{x, a.y + (b.y - a.y) * ((x - a.x) / (b.x - a.x))}; };
  auto at_y = [](Point a, Point b, double y) { return Point{a.x + (b.x - a.x) * ((y - a.y) / (b.y - a.y)), y}; };
  clip_edge(polygon, scratch, [&](Point p) { return p.x >= r.x0; }, [&](Point a, Point b) { return at_x(a, b, r.x0); });
  if (polygon.empty()) return;
  clip_edge(polygon, scratch, [&](Point p) { return p.x <= r.x1; }, [&](Point a, Point b) { return at_x(a, b, r.x1); });
  if (polygon.empty()) return;
  clip_edge(polygon, scratch, [&](Point p) { return p.y >= r.y0; }, [&](Point a, Point b) { return at_y(a, b, r.y0); });
  if (polygon.empty()) return;
  clip_edge(polygon, scratch, [&](Point p) { return p.y <= r.y1; }, [&](Point a, Point b) { return at_y(a, b, r.y1); });
}

void append_raw(cairo_t* cr, const Path& path, const Affine* to_user) {
  auto map = [&](Point p) { return to_user ? to_user->apply(p) : p; };
  std::size_t k = 0;
  for (Verb verb : path.verbs) {
    switch (verb) {
      case Verb::move: {
        const Point p = map(path.points[k++]);
        cairo_move_to(cr, p.x, p.y);
        break;
      }
      case Verb::line: {
        const Point p = map(path.points[k++]);
        cairo_line_to(cr, p.x, p.y);
        break;
      }
      case Verb::cubic: {
        const Point a = map(path.points[k]), b = map(path.points[k + 1]), c = map(path.points[k + 2]);
        k += 3;
        cairo_curve_to(cr, a.x, a.y, b.x, b.y, c.x, c.y);
        break;
      }
      case Verb::close:
        cairo_close_path(cr);
        break;
    }
  }
}

}  // namespace

bool clip_segment(Point a, Point b, const Rect& r, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - r.x0, r.x1 - a.x, a.y - r.y0, r.y1 - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
  }
  return t0 <= t1;
}

bool Affine::finite() const {
  return std::isfinite(xx) && std::isfinite(yx) && std::isfinite(xy) && std::isfinite(yy) && std::isfinite(x0) &&
         std::isfinite(y0);
}

std::optional<Affine> Affine::inverse() const {
  const double det = xx * yy - xy * yx;
  if (!finite() || !std::isfinite(det) || det == 0) return std::nullopt;
  const double i = 1.0 / det;
  Affine inv{yy * i, -yx * i, -xy * i, xx * i, 0, 0};
  inv.x0 = -(inv.xx * x0 + inv.xy * y0);
  inv.y0 = -(inv.yx * x0 + inv.yy * y0);
  if (!inv.finite()) return std::nullopt;
  return inv;
}

double Affine::max_scale() const {
  // The largest singular value of the linear part.
  const double a = sq(xx) + sq(yx), b = xx * xy + yx * yy, c = sq(xy) + sq(yy);
  const double mean = (a + c) / 2, spread = std::sqrt(sq((a - c) / 2) + sq(b));
  return std::sqrt(mean + spread);
}

void Path::move_to(Point p) {
  verbs.push_back(Verb::move);
  points.push_back(p);
}
void Path::line_to(Point p) {
  verbs.push_back(Verb::line);
  points.push_back(p);
}
void Path::cubic_to(Point c1, Point c2, Point p) {
  verbs.push_back(Verb::cubic);
  points.insert(points.end(), {c1, c2, p});
}
void Path::close() { verbs.push_back(Verb::close); }

std::optional<Rect> Path::bounds() const {
  if (points.empty()) return std::nullopt;
  Rect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (Point p : points) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    r.x0 = std::min(r.x0, p.x);
    r.y0 = std::min(r.y0, p.y);
    r.x1 = std::max(r.x1, p.x);
    r.y1 = std::max(r.y1, p.y);
  }
  return r;
}

Path Path::transformed(const Affine& m) const {
  Path out{verbs, points};
  for (Point& p : out.points) p = m.apply(p);
  return out;
}

std::vector<Polyline> flatten(const Path& path, const Rect& visible, bool keep_length) {
  std::vector<Polyline> lines;
  std::size_t k = 0;
  Point start{};
  for (Verb verb : path.verbs) {
    switch (verb) {
      case Verb::move:
        start = path.points[k++];
        lines.push_back({{start}, false});
        break;
      case Verb::line:
        lines.back().points.push_back(path.points[k++]);
        break;
      case Verb::cubic: {
        const Point p0 = lines.back().points.back();
        flatten_cubic(p0, path.points[k], path.points[k + 1], path.points[k + 2], visible, keep_length, 0,
                      lines.back().points);
        k += 3;
        break;
      }
      case Verb::close:
        lines.back().closed = true;
        // Drawing after a close continues from the sub-path's start.
        lines.push_back({{start}, false});
        break;
    }
  }
  std::erase_if(lines, [](const Polyline& l) { return l.points.size() < 2; });
  return lines;
}

void append_fill_path(cairo_t* cr, const Path& path, const Rect& canvas) {
  const auto bounds = path.bounds();
  if (!bounds) return;
  const Rect limit = canvas.grown(guard_margin);
  if (inside(*bounds, limit)) {
    append_raw(cr, path, nullptr);
    return;
  }
  for (Polyline& line : flatten(path, limit, false)) {
    clip_polygon(line.points, limit);
    if (line.points.size() < 3) continue;
    cairo_move_to(cr, line.points[0].x, line.points[0].y);
    for (std::size_t i = 1; i < line.points.size(); ++i) cairo_line_to(cr, line.points[i].x, line.points[i].y);
    cairo_close_path(cr);
  }
}

bool append_stroke_path(cairo_t* cr, const Path& path, const Rect& canvas, double margin,
                        const Affine& user_to_device) {
  const auto to_user = user_to_device.inverse();
  if (!to_user) return false;
  const cairo_matrix_t m = user_to_device.to_cairo();
  cairo_set_matrix(cr, &m);
  const auto bounds = path.bounds();
  if (!bounds) return true;
  const Rect limit = canvas.grown(std::clamp(margin, guard_margin, 4'194'304.0));
  if (inside(*bounds, limit)) {
    append_raw(cr, path, &*to_user);
    return true;
  }
  auto move = [&](Point p) {
    const Point u = to_user->apply(p);
    cairo_move_to(cr, u.x, u.y);
  };
  auto line = [&](Point p) {
    const Point u = to_user->apply(p);
    cairo_line_to(cr, u.x, u.y);
  };
  for (Polyline& polyline : flatten(path, limit, false)) {
    std::vector<Point>& pts = polyline.points;
    if (polyline.closed) {
      const auto b = Path{{}, pts}.bounds();
      if (b && inside(*b, limit)) {
        move(pts[0]);
        for (std::size_t i = 1; i < pts.size(); ++i) line(pts[i]);
        cairo_close_path(cr);
        continue;
      }
      pts.push_back(pts[0]);
    }
    bool open = false;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      double t0 = 0, t1 = 1;
      if (!clip_segment(pts[i], pts[i + 1], limit, t0, t1)) {
        open = false;
        continue;
      }
      if (!open || t0 > 0) move(mix(pts[i], pts[i + 1], t0));
      line(mix(pts[i], pts[i + 1], t1));
      open = t1 >= 1;
    }
  }
  return true;
}

bool usable_pattern_matrix(const Affine& m) {
  // cairo moves whole-pixel offsets out of the matrix it hands on; the
  // linear part stays in 16.16.
  constexpr double linear_limit = 32767.0, offset_limit = 1e7;
  if (!m.inverse()) return false;
  for (double v : {m.xx, m.yx, m.xy, m.yy}) {
    if (!(std::abs(v) < linear_limit)) return false;
  }
  return std::abs(m.x0) < offset_limit && std::abs(m.y0) < offset_limit;
}

}  // namespace velmora::raster
