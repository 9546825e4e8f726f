// Callout outlines drawn as one path: the wedge callouts and the cloud with
// its trail of bubbles.
#include <cmath>

#include "drawingml/geometry/preset_builders.hpp"

namespace velmora::drawingml::detail {

namespace {

// Half the opening of an elliptical callout's wedge (11 degrees).
constexpr double kWedgeHalfAngle = 0.19198621771937624;
constexpr double kTailBound = 100;

struct CloudArc {
  double wR, hR, stAng, swAng;
};

// The cloud's eleven lobes on the 43200 grid; angles in 60000ths of a degree.
constexpr CloudArc kCloudLobes[] = {
    {6753, 9190, -11429249, 7426832}, {5333, 7267, -8646143, 5396714},  {4365, 5945, -8748475, 5983381},
    {4857, 6595, -7859164, 7034504},  {5333, 7273, -4722533, 6541615},  {6775, 9220, -2776035, 7816140},
    {5785, 7867, 37501, 6842000},     {6752, 9215, 1347096, 6910353},   {7720, 10543, 3974558, 4542661},
    {4360, 5918, -16496525, 8804134}, {4345, 5945, -14809710, 9151131},
};

}  // namespace

PathPen draw_cloud_body() {
  PathPen p(43200, 43200);
  p.move(3900, 14370);
  for (const CloudArc& lobe : kCloudLobes) {
    p.arc(lobe.wR, lobe.hR, angle_to_radians(lobe.stAng), angle_to_radians(lobe.swAng));
  }
  p.close();
  return p;
}

PathCommands build_wedge_ellipse_callout(const AdjustValueMap& adjust, PresetBox box) {
  const double w = box.width, h = box.height;
  const double a1 = detail::adjust(adjust, "adj1", -0.20833, -kTailBound, kTailBound);
  const double a2 = detail::adjust(adjust, "adj2", 0.625, -kTailBound, kTailBound);
  const double dx = a1 * w;
  const double dy = a2 * h;
  const double p_ang = std::atan2(dy * w, dx * h);
  const double s_dx = (w / 2) * std::cos(p_ang + kWedgeHalfAngle);
  const double s_dy = (h / 2) * std::sin(p_ang + kWedgeHalfAngle);
  const double e_dx = (w / 2) * std::cos(p_ang - kWedgeHalfAngle);
  const double e_dy = (h / 2) * std::sin(p_ang - kWedgeHalfAngle);
  const double s1 = std::atan2(s_dy, s_dx);
  const double e1 = std::atan2(e_dy, e_dx);
  const double sweep = s1 < e1 ? e1 - s1 : e1 - s1 + kDeg360;
  PathPen p(box);
  p.move(w / 2 + dx, h / 2 + dy).line(w / 2 + s_dx, h / 2 + s_dy).arc(w / 2, h / 2, s1, sweep).close();
  return std::move(p).take();
}

PathCommands build_wedge_round_rect_callout(const AdjustValueMap& adjust, PresetBox box) {
  const double w = box.width, h = box.height;
  const double a1 = detail::adjust(adjust, "adj1", -0.20833, -kTailBound, kTailBound);
  const double a2 = detail::adjust(adjust, "adj2", 0.625, -kTailBound, kTailBound);
  const double r = detail::adjust(adjust, "adj3", 0.16667, 0, 0.5);
  const double dx = a1 * w;
  const double dy = a2 * h;
  const double x1 = w * (dx > 0 ? 7 : 2) / 12;
  const double x2 = w * (dx > 0 ? 10 : 5) / 12;
  const double y1 = h * (dy > 0 ? 7 : 2) / 12;
  const double y2 = h * (dy > 0 ? 10 : 5) / 12;
  const Point tip{w / 2 + dx, h / 2 + dy};
  Point left{0, y1}, top{x1, 0}, right{w, y1}, bottom{x1, h};
  if (std::abs(dy) <= std::abs(dx * h / w)) {
    (dx > 0 ? right : left) = tip;
  } else {
    (dy > 0 ? bottom : top) = tip;
  }
  PathPen p(box);
  p.move(0, r)
      .arc(r, r, kDeg180, kDeg90)
      .lines({{x1, 0}, top, {x2, 0}, {w - r, 0}})
      .arc(r, r, kDeg270, kDeg90)
      .lines({{w, y1}, right, {w, y2}, {w, h - r}})
      .arc(r, r, kDeg0, kDeg90)
      .lines({{x2, h}, bottom, {x1, h}, {r, h}})
      .arc(r, r, kDeg90, kDeg90)
      .lines({{0, y2}, left, {0, y1}})
      .close();
  return std::move(p).take();
}

PathCommands build_cloud_path(const AdjustValueMap& adjust, PresetBox box) {
  const double w = box.width, h = box.height;
  const double a1 = detail::adjust(adjust, "adj1", -0.20833, -kTailBound, kTailBound);
  const double a2 = detail::adjust(adjust, "adj2", 0.625, -kTailBound, kTailBound);
  PathCommands out = draw_cloud_body().take();

  // The bubbles step from the tail tip towards the point of the body's
  // ellipse that faces the tip, growing as they approach the cloud.
  const double dx = a1 * w;
  const double dy = a2 * h;
  const Point tip{w / 2 + dx, h / 2 + dy};
  const double p_ang = std::atan2(dy, dx);
  const double phi = std::atan2((w / 2) * std::sin(p_ang), (h / 2) * std::cos(p_ang));
  const Point edge{w / 2 + (w / 2) * std::cos(phi), h / 2 + (h / 2) * std::sin(phi)};
  const double ddx = edge.x - tip.x;
  const double ddy = edge.y - tip.y;
  const double d = std::hypot(ddx, ddy);
  const Point u = d > 0 ? Point{ddx / d, ddy / d} : Point{0, 0};
  const double g = (d - 0.3055555555555556) / 3;
  const double step2 = g + 0.08333333333333333;
  const double step3 = 2 * g + 0.2222222222222222;
  struct Bubble {
    Point centre;
    double radius;
  };
  const Bubble bubbles[] = {
      {tip, 0.027777777777777776},
      {{tip.x + step2 * u.x, tip.y + step2 * u.y}, 0.05555555555555555},
      {{tip.x + step3 * u.x, tip.y + step3 * u.y}, 0.08333333333333333},
  };
  for (const Bubble& b : bubbles) {
    PathPen p(box);
    p.move(b.centre.x + b.radius, b.centre.y).arc(b.radius, b.radius, kDeg0, kDeg360).close();
    const PathCommands& circle = p.commands();
    out.insert(out.end(), circle.begin(), circle.end());
  }
  return out;
}

}  // namespace velmora::drawingml::detail
