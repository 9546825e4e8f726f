#include "drawingml/geometry/shade_color.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "json/hex.hpp"

namespace velmora::drawingml {

void shade_hex_color(PresetFillMode mode, std::string& color) {
  if (mode != PresetFillMode::DarkenLess && mode != PresetFillMode::LightenLess) return;
  if ((color.size() != 7 && color.size() != 9) || color[0] != '#') return;
  if (std::any_of(color.begin(), color.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) return;
  const double add = mode == PresetFillMode::LightenLess ? 51 : 0;
  // Only "#RRGGBB" is read; an alpha pair after it is kept as written.
  const auto rgb = json::read_hex_color(std::string_view(color).substr(0, 7));
  if (!rgb) return;
  static constexpr char digits[] = "0123456789abcdef";
  std::string out = "#";
  for (const int v : {rgb->red, rgb->green, rgb->blue}) {
    const int shaded = static_cast<int>(std::clamp(std::round(v * 0.8 + add), 0.0, 255.0));
    out += digits[shaded >> 4];
    out += digits[shaded & 15];
  }
  out.append(color, 7);
  color = std::move(out);
}

}  // namespace velmora::drawingml
