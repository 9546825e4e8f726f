#include "raster/color.hpp"

#include <cmath>
#include <limits>

#include "json/hex.hpp"
#include "json/number.hpp"

namespace velmora::raster {
namespace {

bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

}  // namespace

std::optional<std::array<std::uint8_t, 4>> hex_color_bytes(std::string_view digits) {
  const auto rgba = json::read_hex_color(digits, {.leading_hash = false, .alpha = true, .short_digits = true});
  if (!rgba) return std::nullopt;
  return std::array<std::uint8_t, 4>{rgba->red, rgba->green, rgba->blue, rgba->alpha};
}

std::expected<RgbaColor, RasterError> parse_css_color(std::string_view text) {
  if (equals_ignoring_ascii_case(text, "transparent")) return RgbaColor{};
  auto bad = [&] { return raster_failure(RasterErrorKind::BadColor, "bad color: " + std::string(text)); };
  if (text.empty() || text[0] != '#') return bad();
  const auto bytes = hex_color_bytes(text.substr(1));
  if (!bytes) return bad();
  return RgbaColor{static_cast<float>((*bytes)[0]) / 255.0f, static_cast<float>((*bytes)[1]) / 255.0f,
                   static_cast<float>((*bytes)[2]) / 255.0f, static_cast<float>((*bytes)[3]) / 255.0f};
}

std::uint8_t unit_to_byte(float component) {
  const float v = component * 255.0f + 0.5f;
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v);
}

std::string format_message_number(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const json::ShortestDecimal d = json::shortest_decimal(value);
  std::string out;
  if (d.negative) out += '-';
  // value = 0.d1d2...dn x 10^(exponent + 1): the point goes after `point`
  // digits (none or all of them may stand before it).
  const int point = d.exponent + 1;
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out.append(d.digits, static_cast<std::size_t>(d.length));
  } else if (point >= d.length) {
    out.append(d.digits, static_cast<std::size_t>(d.length));
    out.append(static_cast<std::size_t>(point - d.length), '0');
  } else {
    out.append(d.digits, static_cast<std::size_t>(point));
    out += '.';
    out.append(d.digits + point, static_cast<std::size_t>(d.length - point));
  }
  return out;
}

std::expected<SlideRect, RasterError> check_slide_rect(float width, float height) {
  constexpr float largest = std::numeric_limits<float>::max();
  auto usable = [](float v) { return std::isfinite(v) && v >= 0.0f && v < largest; };
  if (!usable(width) || !usable(height)) {
    return raster_failure(RasterErrorKind::InvalidSize, "invalid rectangle 0,0 " + format_message_number(width) + "x" +
                                                            format_message_number(height));
  }
  return SlideRect{width, height};
}

}  // namespace velmora::raster
