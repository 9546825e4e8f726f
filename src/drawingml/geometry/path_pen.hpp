#pragma once
// The small drawing vocabulary shared by every preset outline: a pen that
// records move, line, quad, cubic, close and elliptical arcs, the preset box a
// builder computes in, and the conversion of points into path commands.
#include <initializer_list>
#include <numbers>
#include <span>
#include <utility>
#include <vector>

#include "pptx/model/geometry_path_command.hpp"

namespace velmora::drawingml {

using pptx::model::GeometryPathCommand;
using PathCommands = std::vector<GeometryPathCommand>;

// The fixed angles of the outlines, in radians, as exact multiples of pi.
inline constexpr double kDeg0 = 0;
inline constexpr double kDeg90 = std::numbers::pi / 2;
inline constexpr double kDeg180 = std::numbers::pi;
inline constexpr double kDeg270 = std::numbers::pi * 1.5;
inline constexpr double kDeg360 = 2 * std::numbers::pi;

struct Point {
  double x = 0;
  double y = 0;
};

// The box a preset is computed in: its shorter side is 1 and W / H follows the
// shape's width / height ratio. Points computed in the box are emitted divided
// by (W, H), so they land in the unit square.
struct PresetBox {
  double width = 1;
  double height = 1;
};

// W = max(ratio, 1) and H = max(1 / ratio, 1); a side whose source value is not
// a finite number greater than 0 becomes 1.
PresetBox preset_box(double ratio);
// As preset_box, with both sides capped at 1e12 (used by the builders that draw
// arcs or take the box explicitly).
PresetBox capped_preset_box(double ratio);

// Records commands in box units and stores them divided by the pen's width and
// height. The current point stays in box units; arcs start from it.
class PathPen {
 public:
  PathPen(double width, double height) : width_(width), height_(height) {}
  explicit PathPen(PresetBox box) : PathPen(box.width, box.height) {}

  PathPen& move(double x, double y);
  PathPen& line(double x, double y);
  // One line to each point, in order.
  PathPen& lines(std::initializer_list<Point> points);
  // A move to the first point and a line to each later one; no close.
  PathPen& polygon(std::span<const Point> points);
  PathPen& quad(double cx, double cy, double x, double y);
  PathPen& cubic(double c1x, double c1y, double c2x, double c2y, double x, double y);
  PathPen& close();
  // One DrawingML arcTo from the current point: radii in box units, start and
  // sweep angles in radians (visual angles, as DrawingML measures them).
  PathPen& arc(double wR, double hR, double stAng, double swAng);

  double width() const { return width_; }
  double height() const { return height_; }
  Point current() const { return current_; }
  const PathCommands& commands() const { return commands_; }
  PathCommands take() && { return std::move(commands_); }

 private:
  double width_;
  double height_;
  Point current_{};
  Point figure_start_{};
  PathCommands commands_;
};

// Appends the cubic pieces of one arcTo (at most 8) and moves the pen's current
// point to the end of the arc.
PathPen arc_to_cubics(PathPen pen, double wR, double hR, double stAng, double swAng);

// The first point becomes a move, every later point a line; no close.
PathCommands polygon_to_path(std::span<const Point> points);

// DrawingML angles come in 60000ths of a degree; the builders turn them into
// radians as value * pi / 10800000, multiplication first.
double angle_to_radians(double sixty_thousandths);
// An atan2 result in radians back into 60000ths of a degree.
double radians_to_angle(double radians);

}  // namespace velmora::drawingml
