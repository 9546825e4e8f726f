#pragma once
// Display-list paints as cairo sources laid over an item box in slide pixels.
#include <expected>
#include <string>
#include <vector>

#include "raster/cairo_guard.hpp"
#include "raster/color.hpp"
#include "raster/error.hpp"
#include "raster/pixels.hpp"
#include "render/display_list.hpp"

namespace velmora::raster {

// A solid colour or a linear or radial gradient with pad spread, in slide
// pixels. Failures: "bad color: {}", "gradient has no stops", "invalid
// gradient".
std::expected<Pattern, RasterError> make_gradient_shader(const render::Paint& paint, float x, float y, float w,
                                                         float h);

struct SortedStop {
  float position = 0;
  RgbaColor color;
};

// Positions clamped into 0..1 and sorted stably (a NaN before every other
// position when its sign bit is set, after them otherwise), then non-finite
// positions set to 0; the first bad colour in list order fails.
std::expected<std::vector<SortedStop>, RasterError> sort_gradient_stops(const std::vector<render::PaintStop>& stops);

// Makes `pattern`, defined in slide pixels, the source of `cr` for drawing
// in device space under `slide_to_device`. False when cairo could not hold
// the placement, in which case nothing should be drawn.
bool set_source_under(cairo_t* cr, cairo_pattern_t* pattern, const Affine& slide_to_device);

Pattern solid_pattern(const RgbaColor& color);

}  // namespace velmora::raster
