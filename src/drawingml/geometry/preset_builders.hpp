#pragma once
// The builders behind build_preset_path. Each takes the already defaulted and
// bounded adjust values (or the adjust map for the builders that read several
// dependent guides) and the preset box, and returns one outline.
#include <cstdint>
#include <string_view>

#include "drawingml/geometry/adjust_values.hpp"
#include "drawingml/geometry/path_pen.hpp"
#include "drawingml/geometry/star_presets.hpp"

namespace velmora::drawingml::detail {

// The cubic quarter-circle constant.
inline constexpr double kKappa = 0.5522847498307936;

// An adjust value defaulted when absent or not finite, then bounded to [lo, hi].
inline double adjust(const AdjustValueMap& map, std::string_view name, double fallback, double lo, double hi) {
  return clamp_adjust(adjust_or_default(map, name, fallback), lo, hi);
}

PathCommands build_rect(PresetBox box);
PathCommands build_line(PresetBox box);
PathCommands build_ellipse(PresetBox box);
PathCommands build_triangle(PresetBox box, double a);
PathCommands build_right_triangle(PresetBox box);
PathCommands build_diamond(PresetBox box);
PathCommands build_parallelogram(PresetBox box, double a);
PathCommands build_trapezoid(PresetBox box, double a);
PathCommands build_hexagon(PresetBox box, double a, double vf);
PathCommands build_octagon(PresetBox box, double a);
PathCommands build_plus(double ratio, double a);
PathCommands build_chevron(PresetBox box, double a);
PathCommands build_home_plate(PresetBox box, double a);
PathCommands build_round_rect(double ratio, double r);
PathCommands build_regular_polygon(PresetBox box, std::uint32_t n);
PathCommands build_star(PresetBox box, const StarParams& params, double a);
PathCommands build_left_right_arrow(PresetBox box);
PathCommands build_up_down_arrow(PresetBox box);
PathCommands build_input_output_box(PresetBox box);
PathCommands build_bent_connector(PresetBox box, int n, double a1);
PathCommands build_curved_connector(PresetBox box, int n);

enum class ArrowDirection : std::uint8_t { Right, Left, Up, Down };
PathCommands build_block_arrow(ArrowDirection direction, double adj1, double adj2, double ratio);

// Builders that read their own guides and take the capped preset box.
PathCommands build_donut(const AdjustValueMap& adjust, PresetBox box);
PathCommands build_no_smoking(const AdjustValueMap& adjust, PresetBox box);
PathCommands build_corner(const AdjustValueMap& adjust, PresetBox box);
PathCommands build_folded_corner(const AdjustValueMap& adjust, PresetBox box);
PathCommands build_math_multiply(const AdjustValueMap& adjust, PresetBox box);
PathCommands build_bent_arrow(const AdjustValueMap& adjust, PresetBox box);
PathCommands build_ribbon(const AdjustValueMap& adjust, PresetBox box);
PathCommands build_ellipse_ribbon(const AdjustValueMap& adjust, PresetBox box);
PathCommands build_wedge_ellipse_callout(const AdjustValueMap& adjust, PresetBox box);
PathCommands build_wedge_round_rect_callout(const AdjustValueMap& adjust, PresetBox box);
PathCommands build_cloud_path(const AdjustValueMap& adjust, PresetBox box);

// The cloud body on a 43200 x 43200 grid (move, eleven arcs, close); it
// stretches with the shape whatever its proportions.
PathPen draw_cloud_body();

}  // namespace velmora::drawingml::detail
