#include "raster/paint/gradient.hpp"

#include <algorithm>
#include <cmath>

#include "json/try.hpp"

namespace velmora::raster {
namespace {

// Sort rank of a position: NaN with the sign bit set first, NaN without it
// last; -0 and 0 equal.
int nan_rank(float v) {
  if (!std::isnan(v)) return 1;
  return std::signbit(v) ? 0 : 2;
}

}  // namespace

Pattern solid_pattern(const RgbaColor& c) { return Pattern(cairo_pattern_create_rgba(c.r, c.g, c.b, c.a)); }

std::expected<std::vector<SortedStop>, RasterError> sort_gradient_stops(const std::vector<render::PaintStop>& stops) {
  std::vector<SortedStop> sorted;
  sorted.reserve(stops.size());
  for (const render::PaintStop& stop : stops) {
    const float p = std::isnan(stop.position) ? stop.position : std::clamp(stop.position, 0.0f, 1.0f);
    sorted.push_back({p, VELMORA_TRY(parse_css_color(stop.color))});
  }
  std::stable_sort(sorted.begin(), sorted.end(), [](const SortedStop& a, const SortedStop& b) {
    const int ra = nan_rank(a.position), rb = nan_rank(b.position);
    if (ra != rb) return ra < rb;
    return ra == 1 && a.position < b.position;
  });
  for (SortedStop& stop : sorted) {
    if (!std::isfinite(stop.position)) stop.position = 0;
  }
  return sorted;
}

std::expected<Pattern, RasterError> make_gradient_shader(const render::Paint& paint, float x, float y, float w,
                                                         float h) {
  if (const auto* solid = std::get_if<render::SolidPaint>(&paint)) {
    return solid_pattern(VELMORA_TRY(parse_css_color(solid->color)));
  }
  const auto& gradient = std::get<render::GradientPaint>(paint);
  const std::vector<SortedStop> stops = VELMORA_TRY(sort_gradient_stops(gradient.stops));
  if (stops.empty()) return raster_failure(RasterErrorKind::InvalidItem, "gradient has no stops");
  if (stops.size() == 1) return solid_pattern(stops[0].color);
  const float cx = x + w * 0.5f, cy = y + h * 0.5f;
  const float r = std::hypot(w, h) * 0.5f;
  Pattern pattern;
  if (gradient.gradient_type == render::GradientType::linear) {
    const float theta = gradient.angle_deg ? *gradient.angle_deg * 0.017453292f : 0.0f;
    const float dx = r * std::cos(theta), dy = r * std::sin(theta);
    const double coords[4] = {cx - dx, cy - dy, cx + dx, cy + dy};
    if (!std::all_of(coords, coords + 4, [](double v) { return std::isfinite(v); })) {
      return raster_failure(RasterErrorKind::InvalidItem, "invalid gradient");
    }
    pattern.reset(cairo_pattern_create_linear(coords[0], coords[1], coords[2], coords[3]));
  } else {
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r))
      return raster_failure(RasterErrorKind::InvalidItem, "invalid gradient");
    pattern.reset(cairo_pattern_create_radial(cx, cy, 0, cx, cy, r));
  }
  cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
  for (const SortedStop& stop : stops) {
    cairo_pattern_add_color_stop_rgba(pattern.get(), stop.position, stop.color.r, stop.color.g, stop.color.b,
                                      stop.color.a);
  }
  if (cairo_pattern_status(pattern.get()) != CAIRO_STATUS_SUCCESS)
    return raster_failure(RasterErrorKind::InvalidItem, "invalid gradient");
  return pattern;
}

bool set_source_under(cairo_t* cr, cairo_pattern_t* pattern, const Affine& slide_to_device) {
  if (cairo_pattern_get_type(pattern) != CAIRO_PATTERN_TYPE_SOLID) {
    const auto inverse = slide_to_device.inverse();
    if (!inverse || !usable_pattern_matrix(*inverse)) return false;
    const cairo_matrix_t m = inverse->to_cairo();
    cairo_pattern_set_matrix(pattern, &m);
  }
  cairo_set_source(cr, pattern);
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace velmora::raster
