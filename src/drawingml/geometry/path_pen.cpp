#include "drawingml/geometry/path_pen.hpp"

#include <cmath>
#include <numbers>

namespace velmora::drawingml {

namespace {

using pptx::model::PathClose;
using pptx::model::PathCubic;
using pptx::model::PathLine;
using pptx::model::PathMove;
using pptx::model::PathQuad;

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kHalfPi = std::numbers::pi / 2;
constexpr double kBoxCap = 1e12;
constexpr int kMaxArcPieces = 8;
// A quarter-turn boundary this close to the piece start (in quarter turns)
// counts as already passed, so rounding never leaves a sliver piece.
constexpr double kBoundarySlack = 1e-9;

bool finite_positive(double v) { return std::isfinite(v) && v > 0; }

double side(double v) { return finite_positive(v) ? std::max(v, 1.0) : 1.0; }

}  // namespace

PresetBox preset_box(double ratio) { return {side(ratio), side(1.0 / ratio)}; }

PresetBox capped_preset_box(double ratio) {
  PresetBox box = preset_box(ratio);
  return {std::min(box.width, kBoxCap), std::min(box.height, kBoxCap)};
}

PathPen& PathPen::move(double x, double y) {
  commands_.emplace_back(PathMove{x / width_, y / height_});
  current_ = {x, y};
  figure_start_ = current_;
  return *this;
}

PathPen& PathPen::line(double x, double y) {
  commands_.emplace_back(PathLine{x / width_, y / height_});
  current_ = {x, y};
  return *this;
}

PathPen& PathPen::lines(std::initializer_list<Point> points) {
  for (const Point& p : points) line(p.x, p.y);
  return *this;
}

PathPen& PathPen::polygon(std::span<const Point> points) {
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i == 0) {
      move(points[i].x, points[i].y);
    } else {
      line(points[i].x, points[i].y);
    }
  }
  return *this;
}

PathPen& PathPen::quad(double cx, double cy, double x, double y) {
  commands_.emplace_back(PathQuad{cx / width_, cy / height_, x / width_, y / height_});
  current_ = {x, y};
  return *this;
}

PathPen& PathPen::cubic(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  commands_.emplace_back(PathCubic{c1x / width_, c1y / height_, c2x / width_, c2y / height_, x / width_, y / height_});
  current_ = {x, y};
  return *this;
}

PathPen& PathPen::close() {
  commands_.emplace_back(PathClose{});
  current_ = figure_start_;
  return *this;
}

PathPen& PathPen::arc(double wR, double hR, double stAng, double swAng) {
  const double enAng = stAng + swAng;
  double a0 = stAng;
  double a1 = enAng;
  if (wR > 0 && hR > 0) {
    // DrawingML angles are visual angles; the ellipse is drawn by its
    // parameter angle, kept within half a turn of the visual one.
    const double p0 = std::atan2(std::sin(stAng) * wR, std::cos(stAng) * hR);
    const double p1 = std::atan2(std::sin(enAng) * wR, std::cos(enAng) * hR);
    a0 = p0 - kTwoPi * std::round((p0 - stAng) / kTwoPi);
    a1 = p1 - kTwoPi * std::round((p1 - enAng) / kTwoPi);
  }
  const double cx = current_.x - wR * std::cos(a0);
  const double cy = current_.y - hR * std::sin(a0);

  double u = a0;
  for (int piece = 1; piece <= kMaxArcPieces; ++piece) {
    double v;
    if (piece == kMaxArcPieces) {
      v = a1;
    } else if (a1 >= a0) {
      const double boundary = (std::floor(u / kHalfPi + kBoundarySlack) + 1) * kHalfPi;
      v = a1 < boundary ? a1 : boundary;
    } else {
      const double boundary = (std::ceil(u / kHalfPi - kBoundarySlack) - 1) * kHalfPi;
      v = a1 > boundary ? a1 : boundary;
    }
    const double k = 4.0 / 3.0 * std::tan((v - u) / 4);
    const double cos_u = std::cos(u);
    const double sin_u = std::sin(u);
    const double cos_v = std::cos(v);
    const double sin_v = std::sin(v);
    const double p0x = cx + wR * cos_u;
    const double p0y = cy + hR * sin_u;
    const double p3x = cx + wR * cos_v;
    const double p3y = cy + hR * sin_v;
    const double c1x = p0x + k * (-wR * sin_u);
    const double c1y = p0y + k * (hR * cos_u);
    const double c2x = p3x - k * (-wR * sin_v);
    const double c2y = p3y - k * (hR * cos_v);
    cubic(c1x, c1y, c2x, c2y, p3x, p3y);
    if (v == a1) break;
    u = v;
  }
  return *this;
}

PathPen arc_to_cubics(PathPen pen, double wR, double hR, double stAng, double swAng) {
  pen.arc(wR, hR, stAng, swAng);
  return pen;
}

PathCommands polygon_to_path(std::span<const Point> points) {
  PathPen pen(1, 1);
  pen.polygon(points);
  return std::move(pen).take();
}

double angle_to_radians(double sixty_thousandths) { return sixty_thousandths * kPi / 10800000; }

double radians_to_angle(double radians) { return radians * 57.29577951308232 * 60000; }

}  // namespace velmora::drawingml
