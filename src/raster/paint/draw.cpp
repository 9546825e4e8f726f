#include "raster/paint/draw.hpp"

#include <algorithm>
#include <cmath>

#include "raster/paint/gradient.hpp"

namespace velmora::raster {
namespace {

Point along(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

}  // namespace

Rect whole_pixels_within(const Rect& r, const Rect& area) {
  return {std::max(area.x0, std::floor(r.x0)), std::max(area.y0, std::floor(r.y0)), std::min(area.x1, std::ceil(r.x1)),
          std::min(area.y1, std::ceil(r.y1))};
}

void fill_path(const Target& target, const Path& path, const Affine& transform, cairo_pattern_t* paint, bool even_odd,
               const ClipMask* mask) {
  const Path device = path.transformed(transform);
  const auto bounds = device.bounds();
  if (!bounds || !bounds->intersects(target.area)) return;
  through_mask(target, mask, *bounds, [&] {
    if (!set_source_under(target.cr, paint, transform)) return;
    append_fill_path(target.cr, device, target.area);
    cairo_set_fill_rule(target.cr, even_odd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_fill(target.cr);
  });
}

Path dash_device_path(const Path& device_path, const Affine& transform, double on, double off, const Rect& visible) {
  Path dashes;
  const auto to_user = transform.inverse();
  const double period = on + off;
  if (!to_user || !(on > 0) || !(off >= 0) || !std::isfinite(period)) return dashes;
  for (auto& polyline : flatten(device_path, visible, true)) {
    std::vector<Point>& pts = polyline.points;
    if (polyline.closed) pts.push_back(pts.front());
    double phase = 0;  // position within the pattern, 0..period
    bool drawing = false;
    auto advance = [&](double length) {
      phase = std::fmod(phase + length, period);
      drawing = false;
    };
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
      const Point a = pts[i], b = pts[i + 1];
      const Point d = to_user->apply_vector({b.x - a.x, b.y - a.y});
      const double length = std::hypot(d.x, d.y);
      if (!(length > 0) || !std::isfinite(length)) continue;
      double t0 = 0, t1 = 1;
      if (!clip_segment(a, b, visible, t0, t1)) {
        advance(length);
        continue;
      }
      if (t0 > 0) advance(t0 * length);
      double s = t0 * length;
      const double end = t1 * length;
      while (s < end) {
        if (phase < on) {
          const double run = std::min(on - phase, end - s);
          if (!drawing) dashes.move_to(along(a, b, s / length));
          dashes.line_to(along(a, b, (s + run) / length));
          drawing = true;
          s += run;
          phase += run;
          if (phase >= on) drawing = false;
        } else {
          const double run = std::min(period - phase, end - s);
          s += run;
          phase += run;
          if (phase >= period) phase = 0;
        }
      }
      if (t1 < 1) advance((1 - t1) * length);
    }
  }
  return dashes;
}

void stroke_path(const Target& target, const Path& path, const Affine& transform, cairo_pattern_t* paint,
                 const StrokeSettings& settings, const ClipMask* mask) {
  if (!(settings.width > 0) || !std::isfinite(settings.width)) return;
  Path device = path.transformed(transform);
  const double reach = 2 * settings.width * transform.max_scale() + 2;
  if (!std::isfinite(reach)) return;
  const auto bounds = device.bounds();
  if (!bounds || !bounds->grown(reach).intersects(target.area)) return;
  if (settings.dash_on > 0) {
    device = dash_device_path(device, transform, settings.dash_on, settings.dash_off,
                              target.area.grown(std::max(reach, guard_margin)));
    if (device.empty()) return;
  }
  through_mask(target, mask, bounds->grown(reach), [&] {
    if (!set_source_under(target.cr, paint, transform)) return;
    if (!append_stroke_path(target.cr, device, target.area, reach, transform)) {
      cairo_new_path(target.cr);
      return;
    }
    cairo_set_line_width(target.cr, settings.width);
    cairo_set_line_cap(target.cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(target.cr, settings.join);
    cairo_set_miter_limit(target.cr, 4);
    cairo_stroke(target.cr);
    cairo_identity_matrix(target.cr);
  });
}

}  // namespace velmora::raster
