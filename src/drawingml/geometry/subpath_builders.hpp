#pragma once
// The builders behind build_preset_subpaths. They compute in a frame whose
// shorter side is 100000, the unit of DrawingML guide formulas, and read the
// guides in the same unit (a fraction times 100000).
#include <string_view>
#include <utility>
#include <vector>

#include "drawingml/geometry/adjust_values.hpp"
#include "drawingml/geometry/path_pen.hpp"
#include "drawingml/geometry/preset_subpath.hpp"

namespace velmora::drawingml::detail {

inline constexpr double kSs = 100000;

struct Frame {
  double w = kSs;
  double h = kSs;
};

// A guide in formula units: the value times 100000 after bounding it to
// +-1e12, or the whole-number default when it is absent, NaN or infinite.
double guide(const AdjustValueMap& adjust, std::string_view name, double whole_default);

// min(max(a, lo), hi).
double pin(double lo, double a, double hi);

using Subpaths = std::vector<PresetSubpath>;

inline PresetSubpath subpath(PathPen&& pen, bool stroked, PresetFillMode fill) {
  return PresetSubpath{std::move(pen).take(), stroked, fill};
}

Subpaths build_arc_subpaths(const AdjustValueMap& adjust, Frame f);
Subpaths build_cube_subpaths(const AdjustValueMap& adjust, Frame f);
Subpaths build_folded_corner_subpaths(const AdjustValueMap& adjust, Frame f);
Subpaths build_left_brace_subpaths(const AdjustValueMap& adjust, Frame f);
Subpaths build_right_brace_subpaths(const AdjustValueMap& adjust, Frame f);
Subpaths build_ribbon2_subpaths(const AdjustValueMap& adjust, Frame f);
Subpaths build_wedge_rect_callout_subpaths(const AdjustValueMap& adjust, Frame f);
Subpaths build_cloud_callout_subpaths(const AdjustValueMap& adjust, Frame f);
Subpaths build_swoosh_arrow_subpaths(const AdjustValueMap& adjust, Frame f);
Subpaths build_circular_arrow_subpaths(const AdjustValueMap& adjust, Frame f);

}  // namespace velmora::drawingml::detail
