#pragma once
// Single outlines of preset shapes in the unit square.
#include <cstdint>
#include <optional>
#include <string_view>

#include "drawingml/geometry/adjust_values.hpp"
#include "drawingml/geometry/path_pen.hpp"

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

// The one outline of a preset, from its exact (case-sensitive) name, its
// adjust values and the shape's width / height ratio. None when the name is no
// preset drawn as a single outline; the caller picks the fallback.
std::optional<PathCommands> build_preset_path(std::string_view name, const AdjustValueMap& adjust, double ratio);

}  // namespace velmora::drawingml
