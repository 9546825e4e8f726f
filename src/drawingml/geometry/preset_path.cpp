#include "drawingml/geometry/preset_path.hpp"

#include "drawingml/geometry/preset_builders.hpp"
#include "drawingml/geometry/preset_subpaths.hpp"
#include "drawingml/geometry/star_presets.hpp"

namespace velmora::drawingml {

namespace {

using detail::adjust;
using detail::ArrowDirection;

using Builder = PathCommands (*)(const AdjustValueMap&, double ratio);

struct Entry {
  std::string_view name;
  Builder build;
};

PathCommands regular_polygon(double ratio, std::uint32_t n) {
  return detail::build_regular_polygon(preset_box(ratio), n);
}

PathCommands block_arrow(const AdjustValueMap& a, double ratio, ArrowDirection direction) {
  return detail::build_block_arrow(direction, adjust_or_default(a, "adj1", 0.5), adjust_or_default(a, "adj2", 0.5),
                                   ratio);
}

PathCommands bent_connector(const AdjustValueMap& a, double ratio, int n) {
  return detail::build_bent_connector(preset_box(ratio), n, adjust(a, "adj1", 0.5, 0, 1));
}

const Entry kPresets[] = {
    {"rect", [](const AdjustValueMap&, double r) { return detail::build_rect(preset_box(r)); }},
    {"line", [](const AdjustValueMap&, double r) { return detail::build_line(preset_box(r)); }},
    {"straightConnector1", [](const AdjustValueMap&, double r) { return detail::build_line(preset_box(r)); }},
    {"ellipse", [](const AdjustValueMap&, double r) { return detail::build_ellipse(preset_box(r)); }},
    {"triangle", [](const AdjustValueMap& a,
                    double r) { return detail::build_triangle(preset_box(r), adjust(a, "adj", 0.5, 0, 1)); }},
    {"isosTriangle", [](const AdjustValueMap& a,
                        double r) { return detail::build_triangle(preset_box(r), adjust(a, "adj", 0.5, 0, 1)); }},
    {"rtTriangle", [](const AdjustValueMap&, double r) { return detail::build_right_triangle(preset_box(r)); }},
    {"diamond", [](const AdjustValueMap&, double r) { return detail::build_diamond(preset_box(r)); }},
    {"flowChartDecision", [](const AdjustValueMap&, double r) { return detail::build_diamond(preset_box(r)); }},
    {"parallelogram",
     [](const AdjustValueMap& a, double r) {
       const PresetBox box = preset_box(r);
       return detail::build_parallelogram(box, adjust(a, "adj", 0.25, 0, box.width));
     }},
    {"trapezoid",
     [](const AdjustValueMap& a, double r) {
       const PresetBox box = preset_box(r);
       return detail::build_trapezoid(box, adjust(a, "adj", 0.25, 0, box.width / 2));
     }},
    {"hexagon",
     [](const AdjustValueMap& a, double r) {
       const PresetBox box = preset_box(r);
       return detail::build_hexagon(box, adjust(a, "adj", 0.25, 0, box.width / 2), adjust(a, "vf", 1.1547, 0, 1.1547));
     }},
    {"octagon", [](const AdjustValueMap& a,
                   double r) { return detail::build_octagon(preset_box(r), adjust(a, "adj", 0.29289, 0, 0.5)); }},
    {"plus", [](const AdjustValueMap& a, double r) { return detail::build_plus(r, adjust(a, "adj", 0.25, 0, 0.5)); }},
    {"chevron",
     [](const AdjustValueMap& a, double r) {
       const PresetBox box = preset_box(r);
       return detail::build_chevron(box, adjust(a, "adj", 0.5, 0, box.width));
     }},
    {"homePlate",
     [](const AdjustValueMap& a, double r) {
       const PresetBox box = preset_box(r);
       return detail::build_home_plate(box, adjust(a, "adj", 0.5, 0, box.width));
     }},
    {"roundRect",
     [](const AdjustValueMap& a, double r) { return detail::build_round_rect(r, adjust(a, "adj", 0.16667, 0, 0.5)); }},
    {"flowChartTerminator", [](const AdjustValueMap&, double r) { return detail::build_round_rect(r, 0.5); }},
    {"pentagon", [](const AdjustValueMap&, double r) { return regular_polygon(r, 5); }},
    {"heptagon", [](const AdjustValueMap&, double r) { return regular_polygon(r, 7); }},
    {"decagon", [](const AdjustValueMap&, double r) { return regular_polygon(r, 10); }},
    {"dodecagon", [](const AdjustValueMap&, double r) { return regular_polygon(r, 12); }},
    {"flowChartOffpageConnector", [](const AdjustValueMap&, double r) { return regular_polygon(r, 5); }},
    {"donut", [](const AdjustValueMap& a, double r) { return detail::build_donut(a, capped_preset_box(r)); }},
    {"noSmoking", [](const AdjustValueMap& a, double r) { return detail::build_no_smoking(a, capped_preset_box(r)); }},
    {"rightArrow", [](const AdjustValueMap& a, double r) { return block_arrow(a, r, ArrowDirection::Right); }},
    {"leftArrow", [](const AdjustValueMap& a, double r) { return block_arrow(a, r, ArrowDirection::Left); }},
    {"upArrow", [](const AdjustValueMap& a, double r) { return block_arrow(a, r, ArrowDirection::Up); }},
    {"downArrow", [](const AdjustValueMap& a, double r) { return block_arrow(a, r, ArrowDirection::Down); }},
    {"leftRightArrow", [](const AdjustValueMap&, double r) { return detail::build_left_right_arrow(preset_box(r)); }},
    {"upDownArrow", [](const AdjustValueMap&, double r) { return detail::build_up_down_arrow(preset_box(r)); }},
    {"corner", [](const AdjustValueMap& a, double r) { return detail::build_corner(a, capped_preset_box(r)); }},
    {"foldedCorner",
     [](const AdjustValueMap& a, double r) { return detail::build_folded_corner(a, capped_preset_box(r)); }},
    {"bentConnector2", [](const AdjustValueMap& a, double r) { return bent_connector(a, r, 2); }},
    {"bentConnector3", [](const AdjustValueMap& a, double r) { return bent_connector(a, r, 3); }},
    {"bentConnector4", [](const AdjustValueMap& a, double r) { return bent_connector(a, r, 4); }},
    {"bentConnector5", [](const AdjustValueMap& a, double r) { return bent_connector(a, r, 5); }},
    {"curvedConnector2",
     [](const AdjustValueMap&, double r) { return detail::build_curved_connector(preset_box(r), 2); }},
    {"curvedConnector3",
     [](const AdjustValueMap&, double r) { return detail::build_curved_connector(preset_box(r), 3); }},
    {"curvedConnector4",
     [](const AdjustValueMap&, double r) { return detail::build_curved_connector(preset_box(r), 4); }},
    {"curvedConnector5",
     [](const AdjustValueMap&, double r) { return detail::build_curved_connector(preset_box(r), 5); }},
    {"flowChartInputOutput",
     [](const AdjustValueMap&, double r) { return detail::build_input_output_box(preset_box(r)); }},
    {"flowChartManualInput",
     [](const AdjustValueMap&, double r) { return detail::build_input_output_box(preset_box(r)); }},
    {"bentArrow", [](const AdjustValueMap& a, double r) { return detail::build_bent_arrow(a, capped_preset_box(r)); }},
    {"mathMultiply",
     [](const AdjustValueMap& a, double r) { return detail::build_math_multiply(a, capped_preset_box(r)); }},
    {"ribbon", [](const AdjustValueMap& a, double r) { return detail::build_ribbon(a, capped_preset_box(r)); }},
    {"ellipseRibbon",
     [](const AdjustValueMap& a, double r) { return detail::build_ellipse_ribbon(a, capped_preset_box(r)); }},
    {"wedgeEllipseCallout",
     [](const AdjustValueMap& a, double r) { return detail::build_wedge_ellipse_callout(a, capped_preset_box(r)); }},
    {"wedgeRoundRectCallout",
     [](const AdjustValueMap& a, double r) { return detail::build_wedge_round_rect_callout(a, capped_preset_box(r)); }},
    {"cloudCallout",
     [](const AdjustValueMap& a, double r) { return detail::build_cloud_path(a, capped_preset_box(r)); }},
};

// Names drawn exactly as another preset.
struct Alias {
  std::string_view name;
  std::string_view target;
};

constexpr Alias kAliases[] = {
    {"textBox", "rect"},
    {"flowChartProcess", "rect"},
    {"flowChartPredefinedProcess", "rect"},
    {"flowChartInternalStorage", "rect"},
    {"flowChartPreparation", "rect"},
    {"flowChartManualOperation", "rect"},
    {"flowChartMagneticTape", "rect"},
    {"flowChartMagneticDisk", "rect"},
    {"flowChartMagneticDrum", "rect"},
    {"flowChartDisplay", "rect"},
    {"flowChartAlternateProcess", "rect"},
    {"flowChartConnector", "ellipse"},
};

}  // namespace

std::optional<PathCommands> build_preset_path(std::string_view name, const AdjustValueMap& adjust, double ratio) {
  for (const Entry& entry : kPresets) {
    if (entry.name == name) return entry.build(adjust, ratio);
  }
  for (const Alias& alias : kAliases) {
    if (alias.name == name) return build_preset_path(alias.target, adjust, ratio);
  }
  if (name.starts_with("star")) {
    const std::optional<StarParams> star = parse_star_preset(name);
    if (!star) return std::nullopt;
    const double a = detail::adjust(adjust, "adj", star->default_adjust, 0, 0.5);
    return detail::build_star(preset_box(ratio), *star, a);
  }
  std::optional<std::vector<PresetSubpath>> subpaths = build_preset_subpaths(name, adjust, ratio);
  if (!subpaths || subpaths->size() != 1) return std::nullopt;
  return std::move(subpaths->front().commands);
}

}  // namespace velmora::drawingml
