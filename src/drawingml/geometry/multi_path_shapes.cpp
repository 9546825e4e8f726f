// Presets painted in several ways: shaded faces (cube, foldedCorner,
// ribbon2) and filled areas outlined by a separate unfilled path (arc, the
// braces).
#include <algorithm>
#include <cmath>

#include "drawingml/geometry/subpath_builders.hpp"

namespace velmora::drawingml::detail {

namespace {

constexpr PresetFillMode kNorm = PresetFillMode::Norm;
constexpr PresetFillMode kNone = PresetFillMode::None;
constexpr PresetFillMode kDarken = PresetFillMode::DarkenLess;
constexpr PresetFillMode kLighten = PresetFillMode::LightenLess;

// Draws the braces' outline into a pen; the filled version closes it.
using BraceOutline = void (*)(PathPen& pen, Frame f, double y1, double y3);

Subpaths brace_subpaths(const AdjustValueMap& adjust, Frame f, BraceOutline draw) {
  const double h = f.h;
  const double a2 = pin(0, guide(adjust, "adj2", 50000), 100000);
  const double q1 = 100000 - a2;
  const double q2 = std::min(q1, a2);
  const double max_adj1 = (q2 / 2) * h / kSs;
  const double a1 = std::min(std::max(max_adj1, 0.0), std::max(guide(adjust, "adj1", 8333), 0.0));
  const double y1 = kSs * a1 / 100000;
  const double y3 = h * a2 / 100000;
  PathPen filled(f.w, f.h);
  draw(filled, f, y1, y3);
  PathPen outline = filled;
  filled.close();
  return {subpath(std::move(filled), false, kNorm), subpath(std::move(outline), true, kNone)};
}

}  // namespace

Subpaths build_cube_subpaths(const AdjustValueMap& adjust, Frame f) {
  const double w = f.w, h = f.h;
  const double a = pin(0, guide(adjust, "adj", 25000), 100000);
  const double y1 = kSs * a / 100000;
  const double x4 = w - y1;
  const double y4 = h - y1;
  PathPen front(w, h), side(w, h), top(w, h), edges(w, h);
  front.move(0, y1).lines({{x4, y1}, {x4, h}, {0, h}}).close();
  side.move(x4, y1).lines({{w, 0}, {w, y4}, {x4, h}}).close();
  top.move(0, y1).lines({{y1, 0}, {w, 0}, {x4, y1}}).close();
  edges.move(0, y1).lines({{y1, 0}, {w, 0}, {w, y4}, {x4, h}, {0, h}}).close();
  edges.move(0, y1).lines({{x4, y1}, {w, 0}});
  edges.move(x4, y1).line(x4, h);
  return {subpath(std::move(front), false, kNorm), subpath(std::move(side), false, kDarken),
          subpath(std::move(top), false, kLighten), subpath(std::move(edges), true, kNone)};
}

Subpaths build_folded_corner_subpaths(const AdjustValueMap& adjust, Frame f) {
  const double w = f.w, h = f.h;
  const double a = pin(0, guide(adjust, "adj", 16667), 50000);
  const double dy2 = kSs * a / 100000;
  const double dy1 = dy2 / 5;
  const double x1 = w - dy2;
  const double x2 = x1 + dy1;
  const double y2 = h - dy2;
  const double y1 = y2 + dy1;
  PathPen body(w, h), fold(w, h), outline(w, h);
  body.move(0, 0).lines({{w, 0}, {w, y2}, {x1, h}, {0, h}}).close();
  fold.move(x1, h).lines({{x2, y1}, {w, y2}}).close();
  outline.move(x1, h).lines({{x2, y1}, {w, y2}, {x1, h}, {0, h}, {0, 0}, {w, 0}, {w, y2}});
  return {subpath(std::move(body), false, kNorm), subpath(std::move(fold), false, kDarken),
          subpath(std::move(outline), true, kNone)};
}

Subpaths build_arc_subpaths(const AdjustValueMap& adjust, Frame f) {
  const double w = f.w, h = f.h;
  const double hc = w / 2, vc = h / 2, wd2 = w / 2, hd2 = h / 2;
  const double st_ang = pin(0, guide(adjust, "adj1", 16200000), 21599999);
  const double en_ang = pin(0, guide(adjust, "adj2", 0), 21599999);
  const double sw11 = en_ang - st_ang;
  const double sw_ang = sw11 > 0 ? sw11 : sw11 + 21600000;
  const double st = angle_to_radians(st_ang);
  const double sw = angle_to_radians(sw_ang);
  const double theta = std::atan2(std::sin(st) * wd2, std::cos(st) * hd2);
  const double x1 = hc + wd2 * std::cos(theta);
  const double y1 = vc + hd2 * std::sin(theta);
  PathPen pie(w, h), curve(w, h);
  pie.move(x1, y1).arc(wd2, hd2, st, sw).line(hc, vc).close();
  curve.move(x1, y1).arc(wd2, hd2, st, sw);
  return {subpath(std::move(pie), false, kNorm), subpath(std::move(curve), true, kNone)};
}

Subpaths build_left_brace_subpaths(const AdjustValueMap& adjust, Frame f) {
  return brace_subpaths(adjust, f, [](PathPen& p, Frame f, double y1, double y3) {
    const double w = f.w, h = f.h, hc = w / 2, wd2 = w / 2;
    const double y4 = y3 + y1;
    p.move(w, h)
        .arc(wd2, y1, kDeg90, kDeg90)
        .line(hc, y4)
        .arc(wd2, y1, kDeg0, -kDeg90)
        .arc(wd2, y1, kDeg90, -kDeg90)
        .line(hc, y1)
        .arc(wd2, y1, kDeg180, kDeg90);
  });
}

Subpaths build_right_brace_subpaths(const AdjustValueMap& adjust, Frame f) {
  return brace_subpaths(adjust, f, [](PathPen& p, Frame f, double y1, double y3) {
    const double w = f.w, h = f.h, hc = w / 2, wd2 = w / 2;
    const double y2 = y3 - y1;
    const double y4 = h - y1;
    p.move(0, 0)
        .arc(wd2, y1, kDeg270, kDeg90)
        .line(hc, y2)
        .arc(wd2, y1, kDeg180, -kDeg90)
        .arc(wd2, y1, kDeg270, -kDeg90)
        .line(hc, y4)
        .arc(wd2, y1, kDeg0, kDeg90);
  });
}

Subpaths build_ribbon2_subpaths(const AdjustValueMap& adjust, Frame f) {
  const double w = f.w, h = f.h, hc = w / 2;
  const double a1 = pin(0, guide(adjust, "adj1", 16667), 33333);
  const double a2 = pin(25000, guide(adjust, "adj2", 50000), 75000);
  const double wd8 = w / 8;
  const double wd32 = w * 0.03125;
  const double dx2 = w * a2 / 200000;
  const double x2 = hc - dx2;
  const double x9 = hc + dx2;
  const double x3 = x2 + wd32;
  const double x8 = x9 - wd32;
  const double x5 = x2 + wd8;
  const double x6 = x9 - wd8;
  const double x4 = x5 - wd32;
  const double x7 = x6 + wd32;
  const double x10 = w - wd8;
  const double dy1 = h * a1 / 200000;
  const double y1 = h - dy1;
  const double dy2 = h * a1 / 100000;
  const double y2 = h - dy2;
  const double y4 = dy2;
  const double y3 = (y4 + h) / 2;
  const double hR = h * a1 / 400000;
  const double y6 = h - hR;
  const double y7 = y1 - hR;

  PathPen band(w, h), folds(w, h), outline(w, h);
  // Every arc of the ribbon has the radii wd32 and hR.
  const auto arc = [&](PathPen& p, double st, double sw) -> PathPen& { return p.arc(wd32, hR, st, sw); };

  band.move(0, h).line(x4, h);
  arc(band, kDeg90, -kDeg180).line(x3, y1);
  arc(band, kDeg90, kDeg180).line(x8, y2);
  arc(band, kDeg270, kDeg180).line(x7, y1);
  arc(band, kDeg270, -kDeg180).lines({{w, h}, {x10, y3}, {w, y4}, {x9, y4}, {x9, hR}});
  arc(band, kDeg0, -kDeg90).line(x3, 0);
  arc(band, kDeg270, -kDeg90).lines({{x2, y4}, {0, y4}, {wd8, y3}}).close();

  folds.move(x5, y6);
  arc(folds, kDeg0, -kDeg90).line(x3, y1);
  arc(folds, kDeg90, kDeg180).line(x5, y2).close();
  folds.move(x6, y6);
  arc(folds, kDeg180, kDeg90).line(x8, y1);
  arc(folds, kDeg90, -kDeg180).line(x6, y2).close();

  outline.move(0, h).lines({{wd8, y3}, {0, y4}, {x2, y4}, {x2, hR}});
  arc(outline, kDeg180, kDeg90).line(x8, 0);
  // The line to (x9, y4) is drawn twice; the second one has zero length.
  arc(outline, kDeg270, kDeg90).lines({{x9, y4}, {x9, y4}, {w, y4}, {x10, y3}, {w, h}, {x7, h}});
  arc(outline, kDeg90, kDeg180).line(x8, y1);
  arc(outline, kDeg90, -kDeg180).line(x3, y2);
  arc(outline, kDeg270, -kDeg180).line(x4, y1);
  arc(outline, kDeg270, kDeg180).close();
  outline.move(x5, y2).line(x5, y6);
  outline.move(x6, y6).line(x6, y2);
  outline.move(x2, y7).line(x2, y4);
  outline.move(x9, y4).line(x9, y7);

  return {subpath(std::move(band), false, kNorm), subpath(std::move(folds), false, kDarken),
          subpath(std::move(outline), true, kNone)};
}

}  // namespace velmora::drawingml::detail
