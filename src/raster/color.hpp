#pragma once
// Colour texts of a display list, the slide rectangle check and the number
// form of every rasteriser message.
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "raster/error.hpp"

namespace velmora::raster {

// Straight (not premultiplied) components, each 0..1.
struct RgbaColor {
  float r = 0, g = 0, b = 0, a = 0;
  bool operator==(const RgbaColor&) const = default;
};

// The red, green, blue and alpha bytes of hexadecimal colour digits: "rgb",
// "rgba", "rrggbb" or "rrggbbaa" (alpha 255 when absent); nothing otherwise.
std::optional<std::array<std::uint8_t, 4>> hex_color_bytes(std::string_view digits);

// "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" (hex digits in either case) or
// "transparent" in any letter case; anything else fails with
// "bad color: {text}".
std::expected<RgbaColor, RasterError> parse_css_color(std::string_view text);

// A component 0..1 as a byte: the integer part of c * 255 + 0.5, held within
// 0..255.
std::uint8_t unit_to_byte(float component);

// Shortest decimal form that reads back as the same float, never with an
// exponent, whole values without a point; "NaN", "inf", "-inf".
std::string format_message_number(float value);

struct SlideRect {
  float width = 0, height = 0;
};

// Width and height finite, not negative and below the largest float; else
// "invalid rectangle 0,0 {w}x{h}".
std::expected<SlideRect, RasterError> check_slide_rect(float width, float height);

}  // namespace velmora::raster
