#include "pptx/style/color_resolution.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "json/hex.hpp"
#include "pptx/style/theme_defaults.hpp"

namespace velmora::pptx::style {

namespace {

using Channels = std::array<double, 3>;  // red, green, blue, 0..255

// The text the colour starts from: its literal rgb, else its scheme slot in
// the theme (through the colour map), else the built-in slot, else black.
std::optional<std::string_view> base_text(const model::ColorValue& color, const model::Theme* theme) {
  if (color.rgb) return *color.rgb;
  if (!color.themeColor) return std::nullopt;
  if (theme)
    if (auto slot = lookup_scheme_color(theme->colorScheme, apply_color_map(theme->colorMap, *color.themeColor)))
      return slot;
  return lookup_default_scheme_color(*color.themeColor).value_or("000000");
}

// One "#" may lead; exactly six characters must follow, read as one number
// (so a "+" and five digits also pass, as they always have here).
std::optional<Channels> parse_rgb(std::string_view text) {
  if (text.starts_with('#')) text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  auto value = json::read_hex_unsigned(text, 0xFFFFFF);
  if (!value) return std::nullopt;
  return Channels{double(*value >> 16 & 0xFF), double(*value >> 8 & 0xFF), double(*value & 0xFF)};
}

// A tint or shade byte as a factor of 1; nothing when it does not parse.
std::optional<double> byte_factor(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  auto value = json::read_hex_unsigned(*text, 255);
  if (!value) return std::nullopt;
  return *value / 255.0;
}

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double to_byte(double v) { return std::clamp(std::round(v), 0.0, 255.0); }

std::optional<double> usable_modulation(const std::optional<double>& factor) {
  return factor && std::isfinite(*factor) && *factor >= 0 ? factor : std::nullopt;
}

// Saturation and luminance modulation and luminance offset, applied in HSL.
// Without a usable factor the channels stay exactly as they are.
void apply_hsl_modifiers(Channels& c, const model::ColorValue& color) {
  auto saturation_mod = usable_modulation(color.saturationModulation);
  auto luminance_mod = usable_modulation(color.luminanceModulation);
  std::optional<double> luminance_off = color.luminanceOffset;
  if (luminance_off && (!std::isfinite(*luminance_off) || *luminance_off == 0)) luminance_off.reset();
  if (!saturation_mod && !luminance_mod && !luminance_off) return;

  const double r = c[0] / 255, g = c[1] / 255, b = c[2] / 255;
  const double max = std::max({r, g, b}), min = std::min({r, g, b});
  double l = (max + min) * 0.5;
  const double d = max - min;
  double h = 0, s = 0;
  if (d > std::numeric_limits<double>::epsilon()) {
    s = clamp01(d / (1 - std::abs(2 * l - 1)));
    if (max == r) {
      h = std::fmod((g - b) / d, 6);
      if (h < 0) h += 6;
    } else if (max == g) {
      h = (b - r) / d + 2;
    } else {
      h = (r - g) / d + 4;
    }
    h *= 60;
  }
  if (saturation_mod) s = clamp01(s * *saturation_mod);
  if (luminance_mod) l = clamp01(l * *luminance_mod);
  if (luminance_off) l = clamp01(l + *luminance_off);

  const double chroma = (1 - std::abs(2 * l - 1)) * s;
  double hh = std::fmod(h, 360);
  if (hh < 0) hh += 360;
  hh /= 60;
  const double x = chroma * (1 - std::abs(std::fmod(hh, 2) - 1));
  const double m = l - chroma / 2;
  Channels rgb;
  switch (static_cast<int>(std::clamp(hh, 0.0, 255.0))) {
    case 0:
      rgb = {chroma, x, 0};
      break;
    case 1:
      rgb = {x, chroma, 0};
      break;
    case 2:
      rgb = {0, chroma, x};
      break;
    case 3:
      rgb = {0, x, chroma};
      break;
    case 4:
      rgb = {x, 0, chroma};
      break;
    default:
      rgb = {chroma, 0, x};
      break;
  }
  for (int i = 0; i < 3; ++i) c[i] = to_byte(clamp01(rgb[i] + m) * 255);
}

void append_hex_byte(std::string& out, double byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const auto v = static_cast<unsigned>(byte);
  out.push_back(kDigits[v >> 4]);
  out.push_back(kDigits[v & 0xF]);
}

}  // namespace

std::optional<std::string> resolve_color_hex(const model::ColorValue& color, const model::Theme* theme) {
  auto base = base_text(color, theme);
  if (!base) return std::nullopt;
  auto channels = parse_rgb(*base);
  if (!channels) return std::nullopt;
  Channels& c = *channels;
  if (auto shade = byte_factor(color.themeShade))
    for (double& v : c) v = to_byte(v * *shade);
  if (auto tint = byte_factor(color.themeTint))
    for (double& v : c) v = to_byte(v * *tint + (1 - *tint) * 255);
  apply_hsl_modifiers(c, color);

  std::string out = "#";
  for (double v : c) append_hex_byte(out, v);
  return out;
}

std::optional<std::string> format_color_with_alpha(const model::ColorValue& color, const model::Theme* theme) {
  auto hex = resolve_color_hex(color, theme);
  if (!hex) return std::nullopt;
  double alpha = 1;
  if (color.alpha && std::isfinite(*color.alpha)) alpha = std::min(*color.alpha, 1.0);
  append_hex_byte(*hex, to_byte(clamp01(alpha) * 255));
  return hex;
}

std::optional<model::ColorValue> resolve_reference_color(const model::StyleReference& reference,
                                                         const model::Theme* theme) {
  auto hex = resolve_color_hex(reference.color, theme);
  if (!hex) return std::nullopt;
  model::ColorValue out;
  out.rgb = hex->substr(1);
  out.alpha = reference.color->alpha;
  return out;
}

std::optional<model::ColorValue> substitute_placeholder_color(const std::optional<model::ColorValue>& color,
                                                              const std::optional<model::ColorValue>& reference) {
  if (!color || color->themeColor != "phClr" || !reference) return color;
  model::ColorValue out = *color;
  out.rgb = reference->rgb;
  out.themeColor.reset();
  out.autoColor.reset();
  if (!out.alpha) out.alpha = reference->alpha;
  return out;
}

model::ShapeFill resolve_fill_reference(const model::ThemeFormatScheme& scheme, const model::StyleReference& reference,
                                        const model::Theme* theme) {
  if (reference.index == 0 || reference.index == 1000) return model::ShapeFill{"none", std::nullopt, std::nullopt};
  auto ref = resolve_reference_color(reference, theme);
  const auto& list = reference.index < 1000 ? scheme.fills : scheme.backgroundFills;
  const std::size_t position = reference.index - (reference.index < 1000 ? 1 : 1001);
  if (position >= list.size() || !list[position]) return model::ShapeFill{"solid", ref, std::nullopt};
  model::ShapeFill fill = *list[position];
  fill.color = substitute_placeholder_color(fill.color, ref);
  if (fill.gradient)
    for (model::GradientStop& stop : fill.gradient->stops) stop.color = *substitute_placeholder_color(stop.color, ref);
  return fill;
}

}  // namespace velmora::pptx::style
