#include "drawingml/geometry/preset_subpaths.hpp"

#include <algorithm>
#include <cmath>

#include "drawingml/geometry/subpath_builders.hpp"

namespace velmora::drawingml {

namespace detail {

double guide(const AdjustValueMap& adjust, std::string_view name, double whole_default) {
  const std::optional<double> value = lookup_adjust_value(adjust, name);
  if (!value || !std::isfinite(*value)) return whole_default;
  return std::min(std::max(*value, -1e12), 1e12) * kSs;
}

double pin(double lo, double a, double hi) { return std::min(std::max(a, lo), hi); }

}  // namespace detail

namespace {

using SubpathBuilder = detail::Subpaths (*)(const AdjustValueMap&, detail::Frame);

struct SubpathPreset {
  std::string_view name;
  SubpathBuilder build;
};

constexpr SubpathPreset kSubpathPresets[] = {
    {"arc", detail::build_arc_subpaths},
    {"cube", detail::build_cube_subpaths},
    {"foldedCorner", detail::build_folded_corner_subpaths},
    {"leftBrace", detail::build_left_brace_subpaths},
    {"rightBrace", detail::build_right_brace_subpaths},
    {"ribbon2", detail::build_ribbon2_subpaths},
    {"wedgeRectCallout", detail::build_wedge_rect_callout_subpaths},
    {"cloudCallout", detail::build_cloud_callout_subpaths},
    {"swooshArrow", detail::build_swoosh_arrow_subpaths},
    {"circularArrow", detail::build_circular_arrow_subpaths},
};

double frame_side(double v) {
  return std::isfinite(v) && v > 0 ? detail::kSs * std::min(std::max(v, 1.0), 1e12) : detail::kSs;
}

// Neighbouring sub-paths painted the same way become one sub-path.
detail::Subpaths merge_neighbours(detail::Subpaths parts) {
  detail::Subpaths out;
  for (PresetSubpath& part : parts) {
    if (!out.empty() && out.back().stroked == part.stroked && out.back().fill == part.fill) {
      PathCommands& into = out.back().commands;
      into.insert(into.end(), part.commands.begin(), part.commands.end());
    } else {
      out.push_back(std::move(part));
    }
  }
  return out;
}

}  // namespace

std::optional<std::vector<PresetSubpath>> build_preset_subpaths(std::string_view name, const AdjustValueMap& adjust,
                                                                double ratio) {
  const detail::Frame frame{frame_side(ratio), frame_side(1.0 / ratio)};
  for (const SubpathPreset& entry : kSubpathPresets) {
    if (entry.name == name) return merge_neighbours(entry.build(adjust, frame));
  }
  return std::nullopt;
}

}  // namespace velmora::drawingml
