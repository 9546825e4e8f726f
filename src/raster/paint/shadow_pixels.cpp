#include "raster/paint/shadow_pixels.hpp"

#include <cmath>

#include "raster/blur/box_blur.hpp"
#include "raster/pixels.hpp"

namespace velmora::raster {
namespace {

std::uint32_t round_component(float v) {
  const float r = std::round(v);
  if (!(r > 0.0f)) return 0;
  return r >= 255.0f ? 255u : static_cast<std::uint32_t>(r);
}

}  // namespace

std::uint32_t shadow_blur_radius(float scale, float blur) {
  const float b = scale * blur * 0.5f;
  if (!std::isfinite(b) || b <= 0.5f) return 0;
  const float r = std::round(b);
  return r >= static_cast<float>(max_blur_radius) ? max_blur_radius : static_cast<std::uint32_t>(r);
}

void colorize_shadow(std::span<std::uint32_t> argb, const RgbaColor& color) {
  const std::uint32_t r = round_component(color.r * 255.0f);
  const std::uint32_t g = round_component(color.g * 255.0f);
  const std::uint32_t b = round_component(color.b * 255.0f);
  // The result depends only on the pixel's alpha.
  std::uint32_t by_alpha[256];
  for (std::uint32_t alpha = 0; alpha < 256; ++alpha) {
    const std::uint32_t a = round_component(static_cast<float>(alpha) * color.a);
    by_alpha[alpha] =
        a == 255 ? pack_argb(r, g, b, 255) : pack_argb(mul_div255(r, a), mul_div255(g, a), mul_div255(b, a), a);
  }
  for (std::uint32_t& pixel : argb) pixel = by_alpha[pixel >> 24];
}

std::expected<void, RasterError> charge_shadow_area(std::uint64_t& used, std::uint64_t limit, std::uint64_t area) {
  used = area > UINT64_MAX - used ? UINT64_MAX : used + area;
  if (used > limit)
    return raster_failure(RasterErrorKind::ShadowLimit,
                          "shadows cover more than " + std::to_string(limit) + "px on one slide");
  return {};
}

}  // namespace velmora::raster
