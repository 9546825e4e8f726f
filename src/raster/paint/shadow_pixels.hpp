#pragma once
// The numeric steps of a drop shadow: blur radius, colouring of the offscreen
// coverage and the per-render area budget.
#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "raster/color.hpp"
#include "raster/error.hpp"

namespace velmora::raster {

inline constexpr std::uint64_t default_shadow_area_limit = 134'217'728;

// s * blur / 2 rounded half away from zero, at most 128; 0 when that is not
// finite or at most 0.5.
std::uint32_t shadow_blur_radius(float scale, float blur);

// Keeps only the coverage and alpha of the drawn shapes: every pixel becomes
// the shadow colour at (its alpha x the colour's alpha), premultiplied.
void colorize_shadow(std::span<std::uint32_t> argb, const RgbaColor& color);

// Adds `area` to `used`; past `limit` the render fails with "shadows cover
// more than {limit}px on one slide". Reaching the limit is allowed.
std::expected<void, RasterError> charge_shadow_area(std::uint64_t& used, std::uint64_t limit, std::uint64_t area);

}  // namespace velmora::raster
