#pragma once
// The render cost estimate: the render tree priced at a candidate pixel
// size before anything is drawn.
#include <cstdint>
#include <expected>

#include "raster/svg/reason.hpp"
#include "raster/svg/render/tree.hpp"

namespace velmora::raster::svg {

inline constexpr std::uint64_t kSvgCostLimit = 117440512;

struct SvgRenderCost {
  std::uint64_t pixels = 0;  // canvas plus peak layer pixels
  std::uint64_t cost = 0;    // kU64Max: over budget
};

// Reason 7, 10, 11 or 12, or the figures. With a stroke budget, strokes are
// outlined for real and the budget falls by their command counts.
std::expected<SvgRenderCost, SvgReason> estimate_svg_render_cost(const SvgRenderTree& tree, std::uint32_t width,
                                                                 std::uint32_t height, double* stroke_budget);

// The summed length of the mapped control polygon.
double control_polygon_length(const PathData& data, const Transform& m);
// The segments with a close inserted before every move that follows an open
// subpath and after the last segment when its subpath is open.
std::vector<Segment> closing_segments(const PathData& data);

}  // namespace velmora::raster::svg
