#pragma once
// Recolouring of a freshly decoded picture, on straight RGBA8 bytes in place
// (whole pixels only; a trailing remainder is left alone).
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velmora::raster {

struct EffectColor {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const EffectColor&) const = default;
};

// An optional "#", then 3 or 4 characters each read doubled, or 6 or 8 hex
// digits in pairs (R, G, B and A); A is 255 without an alpha pair.
std::optional<EffectColor> parse_effect_color(std::string_view text);

void effect_bi_level(std::span<std::uint8_t> pixels, float threshold);
void effect_grayscale(std::span<std::uint8_t> pixels);
void effect_alpha(std::span<std::uint8_t> pixels, float amount);
void effect_luminance(std::span<std::uint8_t> pixels, float brightness, float contrast);
// Invalid colour texts leave the pixels alone.
void effect_duotone(std::span<std::uint8_t> pixels, std::string_view shadow, std::string_view highlight);
void effect_color_change(std::span<std::uint8_t> pixels, std::string_view from, std::string_view to, bool use_alpha);

}  // namespace velmora::raster
