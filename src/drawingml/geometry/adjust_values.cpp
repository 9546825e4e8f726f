#include "drawingml/geometry/adjust_values.hpp"

#include <algorithm>
#include <cmath>

#include "drawingml/geometry/star_presets.hpp"

namespace velmora::drawingml {

namespace {

struct Guide {
  std::string_view name;
  double value;
};

// Up to five guides; unused slots have an empty name.
struct PresetDefaults {
  std::string_view preset;
  Guide guides[5];
};

// Default guide values per preset. These names and values are written into
// stored shape records when a preset shape is added, so they must not change.
constexpr PresetDefaults kDefaults[] = {
    {"plus", {{"adj", 0.25}}},
    {"donut", {{"adj", 0.25}}},
    {"hexagon", {{"adj", 0.25}}},
    {"trapezoid", {{"adj", 0.25}}},
    {"parallelogram", {{"adj", 0.25}}},
    {"octagon", {{"adj", 0.29289}}},
    {"triangle", {{"adj", 0.5}}},
    {"isosTriangle", {{"adj", 0.5}}},
    {"chevron", {{"adj", 0.5}}},
    {"homePlate", {{"adj", 0.5}}},
    {"roundRect", {{"adj", 0.16667}}},
    {"foldedCorner", {{"adj", 0.16667}}},
    {"noSmoking", {{"adj", 0.1875}}},
    {"cube", {{"adj", 0.25}}},
    {"corner", {{"adj1", 0.5}, {"adj2", 0.5}}},
    {"rightArrow", {{"adj1", 0.5}, {"adj2", 0.5}}},
    {"leftArrow", {{"adj1", 0.5}, {"adj2", 0.5}}},
    {"upArrow", {{"adj1", 0.5}, {"adj2", 0.5}}},
    {"downArrow", {{"adj1", 0.5}, {"adj2", 0.5}}},
    {"ribbon", {{"adj1", 0.16667}, {"adj2", 0.5}}},
    {"ribbon2", {{"adj1", 0.16667}, {"adj2", 0.5}}},
    {"ellipseRibbon", {{"adj1", 0.25}, {"adj2", 0.5}, {"adj3", 0.125}}},
    {"bentArrow", {{"adj1", 0.25}, {"adj2", 0.25}, {"adj3", 0.25}, {"adj4", 0.4375}}},
    {"mathMultiply", {{"adj1", 0.2352}}},
    {"wedgeRectCallout", {{"adj1", -0.20833}, {"adj2", 0.625}}},
    {"wedgeEllipseCallout", {{"adj1", -0.20833}, {"adj2", 0.625}}},
    {"cloudCallout", {{"adj1", -0.20833}, {"adj2", 0.625}}},
    {"wedgeRoundRectCallout", {{"adj1", -0.20833}, {"adj2", 0.625}, {"adj3", 0.16667}}},
    {"leftBrace", {{"adj1", 0.08333}, {"adj2", 0.5}}},
    {"rightBrace", {{"adj1", 0.08333}, {"adj2", 0.5}}},
    {"swooshArrow", {{"adj1", 0.25}, {"adj2", 0.16667}}},
    {"arc", {{"adj1", 162.0}, {"adj2", 0.0}}},
    {"circularArrow", {{"adj1", 0.125}, {"adj2", 11.42319}, {"adj3", 204.57681}, {"adj4", 108.0}, {"adj5", 0.125}}},
};

}  // namespace

std::optional<double> lookup_adjust_value(const AdjustValueMap& map, std::string_view name) {
  const auto it = map.find(name);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

double adjust_or_default(const AdjustValueMap& map, std::string_view name, double fallback) {
  const std::optional<double> value = lookup_adjust_value(map, name);
  return value && std::isfinite(*value) ? *value : fallback;
}

double clamp_adjust(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

AdjustValueMap default_adjust_values(std::string_view preset) {
  AdjustValueMap out;
  for (const PresetDefaults& entry : kDefaults) {
    if (entry.preset != preset) continue;
    for (const Guide& guide : entry.guides) {
      if (!guide.name.empty()) out.emplace(std::string(guide.name), guide.value);
    }
    return out;
  }
  if (const std::optional<StarParams> star = parse_star_preset(preset)) {
    out.emplace("adj", star->default_adjust);
  }
  return out;
}

}  // namespace velmora::drawingml
