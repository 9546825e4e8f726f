#pragma once
// The engine's stroker and dasher for SVG paths. A stroke becomes closed
// polygons (one per segment, join and cap, all wound the same way) in the
// path's own coordinates, flattened at a tolerance of a quarter pixel at the
// given resolution scale; filling them with the non-zero rule paints the
// stroke. The cost estimate counts the commands of these outlines, which
// bound the work of stroking the same path at that scale.
#include <cstdint>
#include <optional>

#include "raster/svg/render/tree.hpp"

namespace velmora::raster::svg {

struct StrokeOutline {
  PathData path;
  std::uint64_t commands = 0;  // moves, lines and closes
};

// Nothing when dashing or stroking yields nothing.
std::optional<StrokeOutline> stroke_svg_path(const PathData& data, const RenderStroke& stroke, double res_scale);

}  // namespace velmora::raster::svg
