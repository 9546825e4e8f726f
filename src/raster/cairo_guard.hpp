#pragma once
// What stands between the engine and cairo. cairo keeps device coordinates in
// 24.8 fixed point, which wraps a few million pixels out, and a deck's offsets
// reach 10^11 pixels; its pattern matrices are 16.16 fixed point, and a
// singular or non-finite matrix puts the whole context into an error state
// that silently drops every later drawing. So paths reach cairo clipped to the
// canvas plus a margin (winding kept for fills), matrices are checked before
// use, and the context status is checked after each item.
#include <cairo.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora::raster {

struct Point {
  double x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return !(x1 > x0 && y1 > y0); }
  Rect grown(double by) const { return {x0 - by, y0 - by, x1 + by, y1 + by}; }
  bool intersects(const Rect& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// x' = xx x + xy y + x0, y' = yx x + yy y + y0 (cairo's layout).
struct Affine {
  double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

  static Affine translate(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
  static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  // Maps (x, y) to (x cos - y sin, x sin + y cos).
  static Affine rotate(double cos_theta, double sin_theta) {
    return {cos_theta, sin_theta, -sin_theta, cos_theta, 0, 0};
  }

  // this . other: `other` applies first.
  Affine operator*(const Affine& o) const {
    return {xx * o.xx + xy * o.yx, yx * o.xx + yy * o.yx,      xx * o.xy + xy * o.yy,
            yx * o.xy + yy * o.yy, xx * o.x0 + xy * o.y0 + x0, yx * o.x0 + yy * o.y0 + y0};
  }
  Point apply(Point p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
  // The linear part only.
  Point apply_vector(Point p) const { return {xx * p.x + xy * p.y, yx * p.x + yy * p.y}; }
  bool finite() const;
  // None for a singular or non-finite matrix.
  std::optional<Affine> inverse() const;
  // The largest factor by which the matrix stretches a length.
  double max_scale() const;
  cairo_matrix_t to_cairo() const { return {xx, yx, xy, yy, x0, y0}; }
  bool operator==(const Affine&) const = default;
};

enum class Verb : std::uint8_t { move, line, cubic, close };

// A path of moves, lines, cubics and closes; each move opens a sub-path.
struct Path {
  std::vector<Verb> verbs;
  std::vector<Point> points;  // one per move and line, three per cubic

  void move_to(Point p);
  void line_to(Point p);
  void cubic_to(Point c1, Point c2, Point p);
  void close();
  bool empty() const { return verbs.empty(); }
  // The bounds of every point (control points included); None when empty or
  // not finite.
  std::optional<Rect> bounds() const;
  Path transformed(const Affine& m) const;
};

// The largest pixel distance from the canvas that a path may reach cairo at.
inline constexpr double guard_margin = 1024.0;

// Appends a device-space path to `cr` for filling: beyond the canvas grown by
// the margin it is flattened and clipped, every sub-path closed, so the
// winding number of every point near the canvas is unchanged. cairo's matrix
// must be the identity.
void append_fill_path(cairo_t* cr, const Path& device_path, const Rect& canvas);

// Appends a device-space path for stroking under `user_to_device` (the
// stroke's transform, set on `cr` by the caller after this call): pieces
// beyond the canvas grown by `margin` (at least the reach of the pen) are
// cut off as open polylines. Returns false when the transform cannot be
// inverted, in which case nothing is appended.
bool append_stroke_path(cairo_t* cr, const Path& device_path, const Rect& canvas, double margin,
                        const Affine& user_to_device);

// Flattens a device-space path to polylines within `tolerance`, curves that
// lie wholly outside `visible` becoming chords only when `keep_length` is
// false. Each polyline starts with its move; `closed` tells which closed.
struct Polyline {
  std::vector<Point> points;
  bool closed = false;
};
// The parameter range [t0, t1] of the segment a-b that lies inside r
// (Liang-Barsky); false when none of it does.
bool clip_segment(Point a, Point b, const Rect& r, double& t0, double& t1);

std::vector<Polyline> flatten(const Path& device_path, const Rect& visible, bool keep_length);

// A pattern matrix cairo can hold: finite, invertible, and within the 16.16
// range of its pixel pipeline.
bool usable_pattern_matrix(const Affine& m);

}  // namespace velmora::raster
