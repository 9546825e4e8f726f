// The swept swoosh arrow and the circular arrow.
#include <algorithm>
#include <cmath>

#include "drawingml/geometry/subpath_builders.hpp"

namespace velmora::drawingml::detail {

namespace {

// Division whose zero divisor gives 0, as the guide formulas require.
double div0(double a, double b) { return b == 0 ? 0 : a / b; }

// The smaller of two values, a NaN among them ignored.
double smaller(double a, double b) { return std::fmin(a, b); }

// tan(90 degrees / 14): the slant of the swoosh head's edges.
constexpr double kSwooshSlant = 0.11267293990011104;

struct Centre {
  double hc, vc;
};

// The offset from the centre of the point of the ellipse (rx, ry) in the
// direction alpha (radians), the direction taken as on a circle.
Point ellipse_offset(double rx, double ry, double alpha) {
  const double wt = rx * std::sin(alpha);
  const double ht = ry * std::cos(alpha);
  const double theta = std::atan2(wt, ht);
  return {rx * std::cos(theta), ry * std::sin(theta)};
}

// An atan2 result as a positive angle in 60000ths of a degree.
double positive_angle(double radians) {
  const double a = radians_to_angle(radians);
  return a > 0 ? a : a + 21600000;
}

// Where the line through (x1, y1)-(x2, y2) meets the circle of radius r about
// the origin: both intersections, with the sign factor sdy applied to dx.
struct Intersections {
  double dx1, dy1, dx2, dy2;
};

Intersections line_circle(double x1, double y1, double x2, double y2, double r, double sdy) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const double d = std::hypot(dx, dy);
  const double det = x1 * y2 - x2 * y1;
  const double q4 = d * d;
  const double sdel = std::sqrt(std::max(r * r * q4 - det * det, 0.0));
  return {div0(det * dy + sdy * dx * sdel, q4), div0(-det * dx + std::abs(dy) * sdel, q4),
          div0(det * dy - sdy * dx * sdel, q4), div0(-det * dx - std::abs(dy) * sdel, q4)};
}

}  // namespace

Subpaths build_swoosh_arrow_subpaths(const AdjustValueMap& adjust, Frame f) {
  const double w = f.w, h = f.h;
  const double a1 = pin(1, guide(adjust, "adj1", 25000), 75000);
  const double max_adj2 = 70000 * w / kSs;
  const double a2 = std::min(std::max(max_adj2, 0.0), std::max(guide(adjust, "adj2", 16667), 0.0));
  const double ad1 = h * a1 / 100000;
  const double ad2 = kSs * a2 / 100000;
  const double xB = w - ad2;
  const double yB = kSs / 8;
  const double dx0 = 1408.411748751388;
  const double xC = xB - dx0;
  const double dx1 = ad1 * kSwooshSlant;
  const double xF = xB + dx1;
  const double yF = yB + ad1;
  const double xE = xF + dx0;
  const double yE = yF + kSs / 8;
  const double yD = yE / 2 - h / 20;
  const double hd6 = h / 6;
  const double xP1 = w / 6;
  const double yP1 = 2 * hd6;
  const double xP2 = w / 4;
  const double yP2 = yF + hd6 / 2;
  PathPen p(w, h);
  p.move(0, h).quad(xP1, yP1, xB, yB).lines({{xC, 0}, {w, yD}, {xE, yE}, {xF, yF}}).quad(xP2, yP2, 0, h).close();
  return {subpath(std::move(p), true, PresetFillMode::Norm)};
}

Subpaths build_circular_arrow_subpaths(const AdjustValueMap& adjust, Frame f) {
  const double w = f.w, h = f.h;
  const double hc = w / 2, vc = h / 2, wd2 = w / 2, hd2 = h / 2;
  const double A2 = guide(adjust, "adj2", 1142319);

  const double a5 = pin(0, guide(adjust, "adj5", 12500), 25000);
  const double max_adj1 = 2 * a5;
  const double a1 = std::min(std::max(max_adj1, 0.0), std::max(guide(adjust, "adj1", 12500), 0.0));
  const double en_ang = pin(1, guide(adjust, "adj3", 20457681), 21599999);
  const double st_ang = pin(0, guide(adjust, "adj4", 10800000), 21599999);

  const double th = kSs * a1 / 100000;
  const double thh = kSs * a5 / 100000;
  const double th2 = th / 2;
  const double rw1 = wd2 + th2 - thh;
  const double rh1 = hd2 + th2 - thh;
  const double rw2 = rw1 - th;
  const double rh2 = rh1 - th;
  const double rw3 = rw2 + th2;
  const double rh3 = rh2 + th2;

  const Point dH = ellipse_offset(rw3, rh3, angle_to_radians(en_ang));
  const double xH = hc + dH.x;
  const double yH = vc + dH.y;
  const double rI = smaller(rw2, rh2);

  // The head's angular width: where the circle of radius rI meets the line
  // from the centre through the head's base.
  const double u1 = dH.x * dH.x;
  const double u2 = dH.y * dH.y;
  const double u3 = rI * rI;
  const double u4 = u1 - u3;
  const double u5 = u2 - u3;
  const double u6 = div0(u4 * u5, u1);
  const double u7 = div0(u6, u2);
  const double u9 = std::sqrt(std::max(1 - u7, 0.0));
  const double u10 = div0(u4, dH.x);
  const double u11 = div0(u10, dH.y);
  const double u12 = div0(1 + u9, u11);
  const double u15 = positive_angle(std::atan2(u12, 1));
  const double u16 = u15 - en_ang;
  const double u18 = u16 > 0 ? u16 : u16 + 21600000;
  const double u19 = u18 - 10800000;
  const double u20 = u18 - 21600000;
  const double u21 = u19 > 0 ? u20 : u18;
  const double max_ang = std::abs(u21);
  const double a_ang = smaller(max_ang, std::max(A2, 0.0));
  const double pt_ang = en_ang + a_ang;

  const Point dA = ellipse_offset(rw3, rh3, angle_to_radians(pt_ang));
  const double xA = hc + dA.x;
  const double yA = vc + dA.y;
  const Point dE = ellipse_offset(rw1, rh1, angle_to_radians(st_ang));
  const double xE = hc + dE.x;
  const double yE = vc + dE.y;

  const double pt_rad = angle_to_radians(pt_ang);
  const double dxG = thh * std::cos(pt_rad);
  const double dyG = thh * std::sin(pt_rad);
  const double xG = xH + dxG;
  const double yG = yH + dyG;
  const double xB = xH - dxG;
  const double yB = yH - dyG;
  const double sx1 = xB - hc;
  const double sy1 = yB - vc;
  const double sx2 = xG - hc;
  const double sy2 = yG - vc;

  // Outer edge: where the head's base line meets the outer ellipse.
  const double rO = smaller(rw1, rh1);
  const double x1O = div0(sx1 * rO, rw1);
  const double y1O = div0(sy1 * rO, rh1);
  const double x2O = div0(sx2 * rO, rw1);
  const double y2O = div0(sy2 * rO, rh1);
  const double sdyO = y2O - y1O < 0 ? -1 : 1;
  const Intersections o = line_circle(x1O, y1O, x2O, y2O, rO, sdyO);
  const double q20 = std::hypot(x2O - o.dx1, y2O - o.dy1);
  const double q21 = std::hypot(x2O - o.dx2, y2O - o.dy2);
  const double dxF = q21 > q20 ? o.dx1 : o.dx2;
  const double dyF = q21 > q20 ? o.dy1 : o.dy2;
  const double sdxF = div0(dxF * rw1, rO);
  const double sdyF = div0(dyF * rh1, rO);
  const double xF = hc + sdxF;
  const double yF = vc + sdyF;

  // Inner edge: the same with the inner ellipse and the first point (the
  // sign factor stays the outer one).
  const double x1I = div0(sx1 * rI, rw2);
  const double y1I = div0(sy1 * rI, rh2);
  const double x2I = div0(sx2 * rI, rw2);
  const double y2I = div0(sy2 * rI, rh2);
  const Intersections in = line_circle(x1I, y1I, x2I, y2I, rI, sdyO);
  const double iq20 = std::hypot(x1I - in.dx1, y1I - in.dy1);
  const double iq21 = std::hypot(x1I - in.dx2, y1I - in.dy2);
  const double dxC = iq21 > iq20 ? in.dx1 : in.dx2;
  const double dyC = iq21 > iq20 ? in.dy1 : in.dy2;
  const double sdxC = div0(dxC * rw2, rI);
  const double sdyC = div0(dyC * rh2, rI);
  const double xC = hc + sdxC;
  const double yC = vc + sdyC;

  const double ist_ang = positive_angle(std::atan2(sdyC, sdxC));
  const double isw1 = st_ang - ist_ang;
  const double isw_ang = isw1 > 0 ? isw1 - 21600000 : isw1;

  // A head narrower than the band's edges is drawn from the edge points.
  const double p4 = std::hypot(xF - xC, yF - yC) / 2;
  const bool wide = p4 > thh;
  const Point gp = wide ? Point{xF, yF} : Point{xG, yG};
  const Point bp = wide ? Point{xC, yC} : Point{xB, yB};

  const double sw0 = positive_angle(std::atan2(sdyF, sdxF)) - st_ang;
  const double sw_ang = sw0 > 0 ? sw0 : sw0 + 21600000;

  PathPen p(w, h);
  p.move(xE, yE)
      .arc(rw1, rh1, angle_to_radians(st_ang), angle_to_radians(sw_ang))
      .lines({gp, {xA, yA}, bp, {xC, yC}})
      .arc(rw2, rh2, angle_to_radians(ist_ang), angle_to_radians(isw_ang))
      .close();
  return {subpath(std::move(p), true, PresetFillMode::Norm)};
}

}  // namespace velmora::drawingml::detail
