#include "drawingml/geometry/shade_color.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "json/utf8.hpp"

namespace velmora::drawingml {

namespace {

// The byte of the digit pair at `at`, or none when either is not a digit.
std::optional<int> hex_byte(const std::string& text, std::size_t at) {
  const int high = json::hex_digit_value(text[at]);
  const int low = json::hex_digit_value(text[at + 1]);
  if (high < 0 || low < 0) return std::nullopt;
  return high * 16 + low;
}

}  // namespace

void shade_hex_color(PresetFillMode mode, std::string& color) {
  if (mode != PresetFillMode::DarkenLess && mode != PresetFillMode::LightenLess) return;
  if ((color.size() != 7 && color.size() != 9) || color[0] != '#') return;
  if (std::any_of(color.begin(), color.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) return;
  const double add = mode == PresetFillMode::LightenLess ? 51 : 0;
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "#";
  for (std::size_t at = 1; at < 7; at += 2) {
    const std::optional<int> v = hex_byte(color, at);
    if (!v) return;
    const int shaded = static_cast<int>(std::clamp(std::round(*v * 0.8 + add), 0.0, 255.0));
    out += digits[shaded >> 4];
    out += digits[shaded & 15];
  }
  out.append(color, 7);
  color = std::move(out);
}

}  // namespace velmora::drawingml
