// The rectangular wedge callout and the cloud callout with its bubbles and
// inner arcs.
#include <cmath>

#include "drawingml/geometry/preset_builders.hpp"
#include "drawingml/geometry/subpath_builders.hpp"

namespace velmora::drawingml::detail {

namespace {

struct TailPoint {
  double dx_pos, dy_pos, x_pos, y_pos;
};

// The tail point may lie anywhere, also outside the box.
TailPoint tail_point(const AdjustValueMap& adjust, Frame f) {
  const double a1 = guide(adjust, "adj1", -20833);
  const double a2 = guide(adjust, "adj2", 62500);
  const double dx_pos = f.w * a1 / 100000;
  const double dy_pos = f.h * a2 / 100000;
  return {dx_pos, dy_pos, f.w / 2 + dx_pos, f.h / 2 + dy_pos};
}

double divide_or_zero(double a, double b) { return b == 0 ? 0 : a / b; }

struct InnerArc {
  double x, y, wR, hR, st, sw;
};

// The cloud's inner arcs on the 43200 grid; angles in 60000ths of a degree.
constexpr InnerArc kInnerArcs[] = {
    {4693, 26177, 4345, 5945, 5204520, 1585770},   {6928, 34899, 4360, 5918, 4416628, 686848},
    {16478, 39090, 6752, 9215, 8257449, 844866},   {28827, 34751, 6752, 9215, 387196, 959901},
    {34129, 22954, 5785, 7867, -4217541, 4255042}, {41798, 15354, 5333, 7273, 1819082, 1665090},
    {38324, 5426, 4857, 6595, -824660, 891534},    {29078, 3952, 4857, 6595, -8950887, 1091722},
    {22141, 4720, 4365, 5945, -9809656, 1061181},  {14000, 5192, 6753, 9190, -4002417, 739161},
    {4127, 15789, 6753, 9190, 9459261, 711490},
};

}  // namespace

Subpaths build_wedge_rect_callout_subpaths(const AdjustValueMap& adjust, Frame f) {
  const double w = f.w, h = f.h;
  const TailPoint t = tail_point(adjust, f);
  const double dq = t.dx_pos * h / w;
  const double ady = std::abs(t.dy_pos);
  const double adq = std::abs(dq);
  const bool steep = ady - adq > 0;
  const double x1 = w * (t.dx_pos > 0 ? 7 : 2) / 12;
  const double x2 = w * (t.dx_pos > 0 ? 10 : 5) / 12;
  const double y1 = h * (t.dy_pos > 0 ? 7 : 2) / 12;
  const double y2 = h * (t.dy_pos > 0 ? 10 : 5) / 12;
  const Point tip{t.x_pos, t.y_pos};
  const Point top = steep && t.dy_pos <= 0 ? tip : Point{x1, 0};
  const Point right = !steep && t.dx_pos > 0 ? tip : Point{w, y1};
  const Point bottom = steep && t.dy_pos > 0 ? tip : Point{x1, h};
  const Point left = !steep && t.dx_pos <= 0 ? tip : Point{0, y1};
  PathPen p(w, h);
  p.move(0, 0)
      .lines({{x1, 0},
              top,
              {x2, 0},
              {w, 0},
              {w, y1},
              right,
              {w, y2},
              {w, h},
              {x2, h},
              bottom,
              {x1, h},
              {0, h},
              {0, y2},
              left,
              {0, y1}})
      .close();
  return {subpath(std::move(p), true, PresetFillMode::Norm)};
}

Subpaths build_cloud_callout_subpaths(const AdjustValueMap& adjust, Frame f) {
  const double w = f.w, h = f.h;
  const double hc = w / 2, vc = h / 2, wd2 = w / 2, hd2 = h / 2;
  const TailPoint t = tail_point(adjust, f);
  const double theta = std::atan2(t.dy_pos, t.dx_pos);
  const double ht = hd2 * std::cos(theta);
  const double wt = wd2 * std::sin(theta);
  const double phi = std::atan2(wt, ht);
  const double g4 = hc + wd2 * std::cos(phi);
  const double g5 = vc + hd2 * std::sin(phi);
  const double g6 = g4 - t.x_pos;
  const double g7 = g5 - t.y_pos;
  const double g8 = std::hypot(g6, g7);
  const double g9 = kSs * 6600 / 21600;
  const double g10 = g8 - g9;
  const double g11 = g10 / 3;
  const double g12 = kSs * 1800 / 21600;
  const double g13 = g11 + g12;
  const double g14 = divide_or_zero(g13 * g6, g8);
  const double g15 = divide_or_zero(g13 * g7, g8);
  const double g16 = g14 + t.x_pos;
  const double g17 = g15 + t.y_pos;
  const double g18 = kSs * 4800 / 21600;
  const double g20 = g18 + 2 * g11;
  const double g21 = divide_or_zero(g20 * g6, g8);
  const double g22 = divide_or_zero(g20 * g7, g8);
  const double g23 = g21 + t.x_pos;
  const double g24 = g22 + t.y_pos;
  const double g25 = kSs * 1200 / 21600;
  const double g26 = kSs * 600 / 21600;
  const double x23 = t.x_pos + g26;
  const double x24 = g16 + g25;
  const double x25 = g23 + g12;

  PathPen small(w, h), middle(w, h), large(w, h);
  small.move(x23, t.y_pos).arc(g26, g26, kDeg0, kDeg360).close();
  middle.move(x24, g17).arc(g25, g25, kDeg0, kDeg360).close();
  large.move(x25, g24).arc(g12, g12, kDeg0, kDeg360).close();

  PathPen inner(43200, 43200);
  for (const InnerArc& a : kInnerArcs) {
    inner.move(a.x, a.y).arc(a.wR, a.hR, angle_to_radians(a.st), angle_to_radians(a.sw));
  }

  return {subpath(draw_cloud_body(), true, PresetFillMode::Norm), subpath(std::move(small), true, PresetFillMode::Norm),
          subpath(std::move(middle), true, PresetFillMode::Norm), subpath(std::move(large), true, PresetFillMode::Norm),
          subpath(std::move(inner), true, PresetFillMode::None)};
}

}  // namespace velmora::drawingml::detail
