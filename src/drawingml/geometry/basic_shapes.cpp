// Outlines made of straight lines and quarter-ellipse curves: rectangles,
// polygons, stars, simple arrows and connectors.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "drawingml/geometry/preset_builders.hpp"

namespace velmora::drawingml::detail {

namespace {

double degrees_to_radians(double degrees) { return degrees * std::numbers::pi / 180; }

}  // namespace

PathCommands build_rect(PresetBox box) {
  const double w = box.width, h = box.height;
  PathPen p(box);
  p.move(0, 0).lines({{w, 0}, {w, h}, {0, h}}).close();
  return std::move(p).take();
}

PathCommands build_line(PresetBox box) {
  PathPen p(box);
  p.move(0, 0).line(box.width, box.height);
  return std::move(p).take();
}

PathCommands build_ellipse(PresetBox box) {
  const double w = box.width, h = box.height, k = kKappa;
  PathPen p(box);
  p.move(w, h / 2)
      .cubic(w, h / 2 + k * h / 2, w / 2 + k * w / 2, h, w / 2, h)
      .cubic(w / 2 - k * w / 2, h, 0, h / 2 + k * h / 2, 0, h / 2)
      .cubic(0, h / 2 - k * h / 2, w / 2 - k * w / 2, 0, w / 2, 0)
      .cubic(w / 2 + k * w / 2, 0, w, h / 2 - k * h / 2, w, h / 2)
      .close();
  return std::move(p).take();
}

PathCommands build_triangle(PresetBox box, double a) {
  const double w = box.width, h = box.height;
  PathPen p(box);
  p.move(a * w, 0).lines({{w, h}, {0, h}}).close();
  return std::move(p).take();
}

PathCommands build_right_triangle(PresetBox box) {
  const double w = box.width, h = box.height;
  PathPen p(box);
  p.move(0, 0).lines({{w, h}, {0, h}}).close();
  return std::move(p).take();
}

PathCommands build_diamond(PresetBox box) {
  const double w = box.width, h = box.height;
  PathPen p(box);
  p.move(w / 2, 0).lines({{w, h / 2}, {w / 2, h}, {0, h / 2}}).close();
  return std::move(p).take();
}

PathCommands build_parallelogram(PresetBox box, double a) {
  const double w = box.width, h = box.height;
  PathPen p(box);
  p.move(a, 0).lines({{w, 0}, {w - a, h}, {0, h}}).close();
  return std::move(p).take();
}

PathCommands build_trapezoid(PresetBox box, double a) {
  const double w = box.width, h = box.height;
  PathPen p(box);
  p.move(a, 0).lines({{w - a, 0}, {w, h}, {0, h}}).close();
  return std::move(p).take();
}

PathCommands build_hexagon(PresetBox box, double a, double vf) {
  const double w = box.width, h = box.height;
  const double dy = h * vf * 0.5 * 0.8660254037844387;
  PathPen p(box);
  p.move(a, h / 2 - dy)
      .lines({{w - a, h / 2 - dy}, {w, h / 2}, {w - a, h / 2 + dy}, {a, h / 2 + dy}, {0, h / 2}})
      .close();
  return std::move(p).take();
}

PathCommands build_octagon(PresetBox box, double a) {
  const double w = box.width, h = box.height;
  PathPen p(box);
  p.move(a, 0).lines({{w - a, 0}, {w, a}, {w, h - a}, {w - a, h}, {a, h}, {0, h - a}, {0, a}}).close();
  return std::move(p).take();
}

PathCommands build_plus(double ratio, double a) {
  const PresetBox box = preset_box(ratio);
  const double w = box.width, h = box.height;
  PathPen p(box);
  p.move(0, a)
      .lines({{a, a},
              {a, 0},
              {w - a, 0},
              {w - a, a},
              {w, a},
              {w, h - a},
              {w - a, h - a},
              {w - a, h},
              {a, h},
              {a, h - a},
              {0, h - a}})
      .close();
  return std::move(p).take();
}

PathCommands build_chevron(PresetBox box, double a) {
  const double w = box.width, h = box.height;
  PathPen p(box);
  p.move(0, 0).lines({{w - a, 0}, {w, h / 2}, {w - a, h}, {0, h}, {a, h / 2}}).close();
  return std::move(p).take();
}

PathCommands build_home_plate(PresetBox box, double a) {
  const double w = box.width, h = box.height;
  PathPen p(box);
  p.move(0, 0).lines({{w - a, 0}, {w, h / 2}, {w - a, h}, {0, h}}).close();
  return std::move(p).take();
}

PathCommands build_round_rect(double ratio, double r) {
  const PresetBox box = preset_box(ratio);
  const double w = box.width, h = box.height, k = kKappa;
  PathPen p(box);
  p.move(r, 0)
      .line(w - r, 0)
      .cubic(w - r + k * r, 0, w, r - k * r, w, r)
      .line(w, h - r)
      .cubic(w, h - r + k * r, w - r + k * r, h, w - r, h)
      .line(r, h)
      .cubic(r - k * r, h, 0, h - r + k * r, 0, h - r)
      .line(0, r)
      .cubic(0, r - k * r, r - k * r, 0, r, 0)
      .close();
  return std::move(p).take();
}

PathCommands build_regular_polygon(PresetBox box, std::uint32_t n) {
  const double w = box.width, h = box.height;
  std::vector<Point> vertices(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const double theta = degrees_to_radians(i * 360.0 / n - 90.0);
    vertices[i] = {w / 2 + (w / 2) * std::cos(theta), h / 2 + (h / 2) * std::sin(theta)};
  }
  PathPen p(box);
  p.polygon(vertices).close();
  return std::move(p).take();
}

PathCommands build_star(PresetBox box, const StarParams& params, double a) {
  const double w = box.width, h = box.height;
  const double hf = params.horizontal_factor, vf = params.vertical_factor;
  // Outer and inner vertices alternate, starting with the outer one at the top.
  std::vector<Point> vertices(2 * params.points);
  for (std::uint32_t j = 0; j < vertices.size(); ++j) {
    const double theta = degrees_to_radians(j * 180.0 / params.points - 90.0);
    const double rho = j % 2 == 0 ? 1.0 : 2 * a;
    vertices[j] = {w / 2 + (w / 2) * hf * rho * std::cos(theta), (h / 2) * vf + (h / 2) * vf * rho * std::sin(theta)};
  }
  PathPen p(box);
  p.polygon(vertices).close();
  return std::move(p).take();
}

PathCommands build_left_right_arrow(PresetBox box) {
  const double w = box.width, h = box.height;
  PathPen p(box);
  p.move(0, h / 2)
      .lines({{w / 4, 0},
              {w / 4, h / 4},
              {3 * w / 4, h / 4},
              {3 * w / 4, 0},
              {w, h / 2},
              {3 * w / 4, h},
              {3 * w / 4, 3 * h / 4},
              {w / 4, 3 * h / 4},
              {w / 4, h}})
      .close();
  return std::move(p).take();
}

PathCommands build_up_down_arrow(PresetBox box) {
  const double w = box.width, h = box.height;
  PathPen p(box);
  p.move(w / 2, 0)
      .lines({{w, h / 4},
              {3 * w / 4, h / 4},
              {3 * w / 4, 3 * h / 4},
              {w, 3 * h / 4},
              {w / 2, h},
              {0, 3 * h / 4},
              {w / 4, 3 * h / 4},
              {w / 4, h / 4},
              {0, h / 4}})
      .close();
  return std::move(p).take();
}

PathCommands build_input_output_box(PresetBox box) {
  const double w = box.width, h = box.height;
  PathPen p(box);
  p.move(w / 4, 0).lines({{w, 0}, {3 * w / 4, h}, {0, h}}).close();
  return std::move(p).take();
}

// Orthogonal elbows: horizontal to a1 * w, then alternately vertical and
// horizontal. Three segments run down at a1 * w; four turn at half height and
// end with a vertical run; five also step across at the middle of the rest.
PathCommands build_bent_connector(PresetBox box, int n, double a1) {
  const double w = box.width, h = box.height;
  const double x1 = a1 * w;
  PathPen p(box);
  p.move(0, 0).line(x1, 0);
  switch (n) {
    case 2:
    case 3:
      p.lines({{x1, h}, {w, h}});
      break;
    case 4:
      p.lines({{x1, h / 2}, {w, h / 2}, {w, h}});
      break;
    default: {
      const double x2 = (x1 + w) / 2;
      p.lines({{x1, h / 2}, {x2, h / 2}, {x2, h}, {w, h}});
      break;
    }
  }
  return std::move(p).take();
}

PathCommands build_curved_connector(PresetBox box, int n) {
  const double w = box.width, h = box.height;
  PathPen p(box);
  p.move(0, 0);
  if (n == 2) {
    p.cubic(w / 2, 0, w, h / 2, w, h);
    return std::move(p).take();
  }
  for (int i = 1; i <= n - 1; ++i) {
    const double b = static_cast<double>(i - 1) / (n - 1);
    const double e = static_cast<double>(i) / (n - 1);
    const double m = (b + e) / 2;
    p.cubic(m * w, b * h, m * w, e * h, e * w, e * h);
  }
  return std::move(p).take();
}

PathCommands build_block_arrow(ArrowDirection direction, double adj1, double adj2, double ratio) {
  const bool horizontal = direction == ArrowDirection::Right || direction == ArrowDirection::Left;
  const double e = horizontal ? ratio : 1 / ratio;
  const double f = std::isfinite(e) && e > 0 ? std::max(e, 1.0) : 1.0;
  const double a1 = clamp_adjust(adj1, 0, 1);
  const double g = (1 - a1) / 2;
  const double a2 = clamp_adjust(adj2, 0, f);
  const double k = a2 / f;
  Point points[] = {{0, g}, {1 - k, g}, {1 - k, 0}, {1, 0.5}, {1 - k, 1}, {1 - k, 1 - g}, {0, 1 - g}};
  for (Point& q : points) {
    switch (direction) {
      case ArrowDirection::Right:
        break;
      case ArrowDirection::Left:
        q = {1 - q.x, q.y};
        break;
      case ArrowDirection::Up:
        q = {q.y, 1 - q.x};
        break;
      case ArrowDirection::Down:
        q = {q.y, q.x};
        break;
    }
  }
  // Already in the unit square.
  PathPen p(1, 1);
  p.polygon(points).close();
  return std::move(p).take();
}

}  // namespace velmora::drawingml::detail
