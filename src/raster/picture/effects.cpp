#include "raster/picture/effects.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "raster/color.hpp"

namespace velmora::raster {
namespace {

// Nearest, halves away from zero, held within 0..255.
std::uint8_t clamp_round(double v) {
  const double r = std::round(v);
  if (!(r > 0.0)) return 0;
  return r >= 255.0 ? 255 : static_cast<std::uint8_t>(r);
}

double luma(const std::uint8_t* p) { return (0.299 * p[0] + 0.587 * p[1]) + 0.114 * p[2]; }

float clamp_unit(float v, float low) { return std::isnan(v) ? low : std::clamp(v, low, 1.0f); }

template <typename F>
void each_pixel(std::span<std::uint8_t> pixels, F&& f) {
  const std::size_t whole = pixels.size() / 4 * 4;
  for (std::size_t i = 0; i < whole; i += 4) f(pixels.data() + i);
}

}  // namespace

std::optional<EffectColor> parse_effect_color(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  const auto bytes = hex_color_bytes(text);
  if (!bytes) return std::nullopt;
  return EffectColor{(*bytes)[0], (*bytes)[1], (*bytes)[2], (*bytes)[3]};
}

void effect_bi_level(std::span<std::uint8_t> pixels, float threshold) {
  const double t = static_cast<double>(clamp_unit(threshold, 0.0f)) * 255.0;
  each_pixel(pixels, [&](std::uint8_t* p) {
    const std::uint8_t v = luma(p) >= t ? 255 : 0;
    p[0] = p[1] = p[2] = v;
  });
}

void effect_grayscale(std::span<std::uint8_t> pixels) {
  each_pixel(pixels, [](std::uint8_t* p) { p[0] = p[1] = p[2] = clamp_round(luma(p)); });
}

void effect_alpha(std::span<std::uint8_t> pixels, float amount) {
  const double f = clamp_unit(amount, 0.0f);
  each_pixel(pixels, [&](std::uint8_t* p) { p[3] = clamp_round(p[3] * f); });
}

void effect_luminance(std::span<std::uint8_t> pixels, float brightness, float contrast) {
  const double b = clamp_unit(brightness, -1.0f);
  const double c = clamp_unit(contrast, -1.0f);
  const double slope = c >= 0 ? 128.0 / (128.0 - 127.0 * c) : (128.0 + 127.0 * c) / 128.0;
  const double offset = 128.0 * (1.0 - slope) + 0.5 * 255.0 * b * (slope + 1.0);
  std::array<std::uint8_t, 256> table;
  for (int i = 0; i < 256; ++i) table[i] = clamp_round(i * slope + offset);
  each_pixel(pixels, [&](std::uint8_t* p) {
    p[0] = table[p[0]];
    p[1] = table[p[1]];
    p[2] = table[p[2]];
  });
}

void effect_duotone(std::span<std::uint8_t> pixels, std::string_view shadow_text, std::string_view highlight_text) {
  const auto shadow = parse_effect_color(shadow_text);
  const auto highlight = parse_effect_color(highlight_text);
  if (!shadow || !highlight) return;
  each_pixel(pixels, [&](std::uint8_t* p) {
    const double l = luma(p) / 255.0, k = 1.0 - l;
    p[0] = clamp_round(k * shadow->r + l * highlight->r);
    p[1] = clamp_round(k * shadow->g + l * highlight->g);
    p[2] = clamp_round(k * shadow->b + l * highlight->b);
    p[3] = clamp_round(p[3] * (k * shadow->a + l * highlight->a) / 255.0);
  });
}

void effect_color_change(std::span<std::uint8_t> pixels, std::string_view from_text, std::string_view to_text,
                         bool use_alpha) {
  const auto from = parse_effect_color(from_text);
  const auto to = parse_effect_color(to_text);
  if (!from || !to) return;
  each_pixel(pixels, [&](std::uint8_t* p) {
    if (p[0] != from->r || p[1] != from->g || p[2] != from->b) return;
    if (use_alpha && p[3] != from->a) return;
    p[0] = to->r;
    p[1] = to->g;
    p[2] = to->b;
    if (use_alpha) p[3] = to->a;
  });
}

}  // namespace velmora::raster
