#pragma once
// Single outlines of preset shapes in the unit square.
#include <optional>
#include <string_view>

#include "drawingml/geometry/adjust_values.hpp"
#include "drawingml/geometry/path_pen.hpp"

namespace velmora::drawingml {

// The one outline of a preset, from its exact (case-sensitive) name, its
// adjust values and the shape's width / height ratio. None when the name is no
// preset drawn as a single outline; the caller picks the fallback.
std::optional<PathCommands> build_preset_path(std::string_view name, const AdjustValueMap& adjust, double ratio);

}  // namespace velmora::drawingml
