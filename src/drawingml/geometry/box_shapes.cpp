// Outlines computed in the capped preset box: rings, folded and bent shapes,
// ribbons, and the shapes whose guides depend on one another.
#include <algorithm>
#include <cmath>

#include "drawingml/geometry/preset_builders.hpp"

namespace velmora::drawingml::detail {

PathCommands build_donut(const AdjustValueMap& adjust, PresetBox box) {
  const double w = box.width, h = box.height;
  const double a = detail::adjust(adjust, "adj", 0.25, 0, 0.5);
  PathPen p(box);
  p.move(0, h / 2).arc(w / 2, h / 2, kDeg180, kDeg360).close();
  p.move(a, h / 2).arc(w / 2 - a, h / 2 - a, kDeg180, -kDeg360).close();
  return std::move(p).take();
}

PathCommands build_no_smoking(const AdjustValueMap& adjust, PresetBox box) {
  const double w = box.width, h = box.height;
  const double a = detail::adjust(adjust, "adj", 0.1875, 0, 0.5);
  const double theta = std::atan2(h, w);
  const double iw = w / 2 - a;
  const double ih = h / 2 - a;
  const double m = std::hypot(ih * std::cos(theta), iw * std::sin(theta));
  const double q = m > 0 ? iw * ih / m : 0;
  const double dang = std::atan2(a / 2, q);
  const double st1 = theta - dang;
  const double sw = 2 * dang - kDeg180;
  const double m1 = std::hypot(ih * std::cos(st1), iw * std::sin(st1));
  const double q1 = m1 > 0 ? iw * ih / m1 : 0;
  const double dx = q1 * std::cos(st1);
  const double dy = q1 * std::sin(st1);
  PathPen p(box);
  p.move(0, h / 2).arc(w / 2, h / 2, kDeg180, kDeg360).close();
  p.move(w / 2 + dx, h / 2 + dy).arc(iw, ih, st1, sw).close();
  p.move(w / 2 - dx, h / 2 - dy).arc(iw, ih, st1 - kDeg180, sw).close();
  return std::move(p).take();
}

PathCommands build_corner(const AdjustValueMap& adjust, PresetBox box) {
  const double w = box.width, h = box.height;
  const double a1 = detail::adjust(adjust, "adj1", 0.5, 0, h);
  const double a2 = detail::adjust(adjust, "adj2", 0.5, 0, w);
  PathPen p(box);
  p.move(0, 0).lines({{a2, 0}, {a2, h - a1}, {w, h - a1}, {w, h}, {0, h}}).close();
  return std::move(p).take();
}

PathCommands build_folded_corner(const AdjustValueMap& adjust, PresetBox box) {
  const double w = box.width, h = box.height;
  const double a = detail::adjust(adjust, "adj", 0.16667, 0, 0.5);
  PathPen p(box);
  p.move(0, 0).lines({{w, 0}, {w, h - a}, {w - a, h}, {0, h}}).close();
  p.move(w - a, h).lines({{w - a + a / 5, h - a + a / 5}, {w, h - a}}).close();
  return std::move(p).take();
}

PathCommands build_math_multiply(const AdjustValueMap& adjust, PresetBox box) {
  const double w = box.width, h = box.height;
  const double a1 = detail::adjust(adjust, "adj1", 0.2352, 0, 0.51965);
  const double theta = std::atan2(h, w);
  const double lM = std::hypot(w, h) * 0.48035000000000005;
  const double xM = std::cos(theta) * lM / 2;
  const double yM = std::sin(theta) * lM / 2;
  const double dxAM = std::sin(theta) * a1 / 2;
  const double dyAM = std::cos(theta) * a1 / 2;
  const double xA = xM - dxAM;
  const double yA = yM + dyAM;
  const double xB = xM + dxAM;
  const double yB = yM - dyAM;
  const double yC = (w / 2 - xB) * std::tan(theta) + yB;
  const double xD = w - xB;
  const double xE = w - xA;
  const double dxFE = (h / 2 - yA) / std::tan(theta);
  const double xF = xE - dxFE;
  const double xL = xA + dxFE;
  const double yG = h - yA;
  const double yH = h - yB;
  const double yI = h - yC;
  PathPen p(box);
  p.move(xA, yA)
      .lines({{xB, yB},
              {w / 2, yC},
              {xD, yB},
              {xE, yA},
              {xF, h / 2},
              {xE, yG},
              {xD, yH},
              {w / 2, yI},
              {xB, yH},
              {xA, yG},
              {xL, h / 2}})
      .close();
  return std::move(p).take();
}

PathCommands build_bent_arrow(const AdjustValueMap& adjust, PresetBox box) {
  const double w = box.width, h = box.height;
  const double a2 = detail::adjust(adjust, "adj2", 0.25, 0, 0.5);
  const double a1 = detail::adjust(adjust, "adj1", 0.25, 0, 2 * a2);
  const double a3 = detail::adjust(adjust, "adj3", 0.25, 0, 0.5);
  const double dh2 = a2 - a1 / 2;
  const double x4 = w - a3;
  const double a4 = detail::adjust(adjust, "adj4", 0.4375, 0, std::min(x4, h - dh2));
  const double bd2 = std::max(a4 - a1, 0.0);
  const double x3 = a1 + bd2;
  const double y3 = dh2 + a1;
  const double y4 = y3 + dh2;
  const double y5 = dh2 + a4;
  PathPen p(box);
  p.move(0, h)
      .line(0, y5)
      .arc(a4, a4, kDeg180, kDeg90)
      .lines({{x4, dh2}, {x4, 0}, {w, a2}, {x4, y4}, {x4, y3}, {x3, y3}})
      .arc(bd2, bd2, kDeg270, -kDeg90)
      .line(a1, h)
      .close();
  return std::move(p).take();
}

PathCommands build_ribbon(const AdjustValueMap& adjust, PresetBox box) {
  const double w = box.width, h = box.height;
  const double a1 = detail::adjust(adjust, "adj1", 0.16667, 0, 0.33333);
  const double a2 = detail::adjust(adjust, "adj2", 0.5, 0.25, 0.75);
  const double wd8 = w / 8;
  const double wd32 = w / 32;
  const double dx2 = a2 * w / 2;
  const double x2 = w / 2 - dx2;
  const double x9 = w / 2 + dx2;
  const double x3 = x2 + wd32;
  const double x4 = x2 + wd8 - wd32;
  const double x7 = x9 - wd8 + wd32;
  const double x8 = x9 - wd32;
  const double x10 = w - wd8;
  const double y1 = a1 * h / 2;
  const double y2 = a1 * h;
  const double y4 = h - y2;
  const double y3 = y4 / 2;
  const double hR = a1 * h / 4;
  const double y5 = h - hR;
  PathPen p(box);
  p.move(0, 0)
      .line(x4, 0)
      .arc(wd32, hR, kDeg270, kDeg180)
      .line(x3, y1)
      .arc(wd32, hR, kDeg270, -kDeg180)
      .line(x8, y2)
      .arc(wd32, hR, kDeg90, -kDeg180)
      .line(x7, y1)
      .arc(wd32, hR, kDeg90, kDeg180)
      .lines({{w, 0}, {x10, y3}, {w, y4}, {x9, y4}, {x9, y5}})
      .arc(wd32, hR, kDeg0, kDeg90)
      .line(x3, h)
      .arc(wd32, hR, kDeg90, kDeg90)
      .lines({{x2, y4}, {0, y4}, {wd8, y3}})
      .close();
  return std::move(p).take();
}

// The filled outline of the curved ribbon: its top and bottom edges are
// parabolas through the band's ends, drawn as quadratic curves.
PathCommands build_ellipse_ribbon(const AdjustValueMap& adjust, PresetBox box) {
  const double w = box.width, h = box.height;
  const double a1 = detail::adjust(adjust, "adj1", 0.25, 0, 1);
  const double a2 = detail::adjust(adjust, "adj2", 0.5, 0.25, 0.75);
  const double min_a3 = std::max(0.0, a1 - (1 - a1) / 2);
  const double a3 = detail::adjust(adjust, "adj3", 0.125, min_a3, a1);
  const double hc = w / 2;
  const double wd8 = w / 8;
  const double dx2 = w * a2 / 2;
  const double x2 = hc - dx2;
  const double x3 = x2 + wd8;
  const double x4 = w - x3;
  const double x5 = w - x2;
  const double x6 = w - wd8;
  const double dy1 = h * a3;
  const double f1 = 4 * dy1 / w;
  const double y1 = f1 * (x3 - x3 * x3 / w);
  const double cx1 = x3 / 2;
  const double cy1 = f1 * cx1;
  const double cx2 = w - cx1;
  const double band = h * a1;
  const double dy3 = band - dy1;
  const double q5 = f1 * (x2 - x2 * x2 / w);
  const double y3 = q5 + dy3;
  const double cy3 = dy1 + dy3 - y3 + dy1 + dy3;
  const double rh = h - band;
  const double y2 = (dy1 * 14 / 16 + rh) / 2;
  const double y5 = q5 + rh;
  const double y6 = y3 + rh;
  const double cx4 = x2 / 2;
  const double cy4 = f1 * cx4 + rh;
  const double cx5 = w - cx4;
  const double cy6 = cy3 + rh;
  PathPen p(box);
  p.move(0, 0)
      .quad(cx1, cy1, x3, y1)
      .line(x2, y3)
      .quad(hc, cy3, x5, y3)
      .line(x4, y1)
      .quad(cx2, cy1, w, 0)
      .line(x6, y2)
      .line(w, rh)
      .quad(cx5, cy4, x5, y6)
      .line(x5, y5)
      .quad(hc, cy6, x2, y5)
      .line(x2, y6)
      .quad(cx4, cy4, 0, rh)
      .line(wd8, y2)
      .close();
  return std::move(p).take();
}

}  // namespace velmora::drawingml::detail
