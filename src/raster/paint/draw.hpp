#pragma once
// Filling and stroking slide-pixel paths onto a surface under a transform and
// an optional clip mask, through the cairo guard.
#include <optional>

#include "raster/cairo_guard.hpp"
#include "raster/paint/clip.hpp"
#include "raster/pixels.hpp"

namespace velmora::raster {

// A surface being painted and its cairo context, kept at the identity
// matrix between drawings.
struct Target {
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  Rect area;  // (0, 0, width, height)
};

struct StrokeSettings {
  double width = 1;
  cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;
  double dash_on = 0, dash_off = 0;  // no dashes when dash_on is 0
};

// Runs `draw` (which paints on target.cr) so that its result is limited to
// `reach` (device pixels) and multiplied by the mask, if any.
template <typename Draw>
void through_mask(const Target& target, const ClipMask* mask, const Rect& reach, Draw&& draw);

// Fills a slide-pixel path under `transform` with `paint` (a pattern in slide
// pixels), anti-aliased, source-over.
void fill_path(const Target& target, const Path& path, const Affine& transform, cairo_pattern_t* paint, bool even_odd,
               const ClipMask* mask);

// Strokes a slide-pixel path with butt caps and miter limit 4; width and
// dashes scale with the transform. Dashes are cut by the engine, which
// carries the dash phase arithmetically across stretches away from the
// surface, so the work follows the visible length.
void stroke_path(const Target& target, const Path& path, const Affine& transform, cairo_pattern_t* paint,
                 const StrokeSettings& settings, const ClipMask* mask);

// The dashes of a device-space path as open device-space sub-paths: on and
// off lengths measured in the space before `transform`, phase 0 at each
// sub-path start; only dashes that reach `visible` are produced.
Path dash_device_path(const Path& device_path, const Affine& transform, double on, double off, const Rect& visible);

// The whole pixels of `r` within `area`.
Rect whole_pixels_within(const Rect& r, const Rect& area);

template <typename Draw>
void through_mask(const Target& target, const ClipMask* mask, const Rect& reach, Draw&& draw) {
  if (mask == nullptr) {
    draw();
    return;
  }
  const Rect r = whole_pixels_within(reach, mask->bounds);
  if (r.empty()) return;
  cairo_save(target.cr);
  cairo_rectangle(target.cr, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
  cairo_clip(target.cr);
  cairo_push_group(target.cr);
  draw();
  cairo_pop_group_to_source(target.cr);
  cairo_mask_surface(target.cr, mask->coverage.get(), mask->x, mask->y);
  cairo_restore(target.cr);
}

}  // namespace velmora::raster
