#pragma once
// The "starN" presets: the star sizes drawn and the parameters of each.
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmora::drawingml {

// The shape parameters of a "starN" preset.
struct StarParams {
  std::uint32_t points = 0;
  double default_adjust = 0;
  double horizontal_factor = 1;  // hf
  double vertical_factor = 1;    // vf
};

// "star" followed by an unsigned decimal count (one leading '+' and leading
// zeros allowed) naming one of the drawn star sizes; none otherwise.
std::optional<StarParams> parse_star_preset(std::string_view name);

}  // namespace velmora::drawingml
