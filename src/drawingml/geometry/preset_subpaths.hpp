#pragma once
// Preset shapes drawn as several sub-paths, each with its own fill and stroke.
#include <optional>
#include <string_view>
#include <vector>

#include "drawingml/geometry/adjust_values.hpp"
#include "drawingml/geometry/path_pen.hpp"
#include "drawingml/geometry/preset_subpath.hpp"

namespace velmora::drawingml {

// The sub-paths of arc, cube, foldedCorner, leftBrace, rightBrace, ribbon2,
// wedgeRectCallout, cloudCallout, swooshArrow and circularArrow (exact names);
// none for every other name. Neighbours never share both flags.
std::optional<std::vector<PresetSubpath>> build_preset_subpaths(std::string_view name, const AdjustValueMap& adjust,
                                                                double ratio);

}  // namespace velmora::drawingml
