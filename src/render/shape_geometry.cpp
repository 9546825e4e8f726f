#include "render/shape_geometry.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "drawingml/geometry/preset_subpaths.hpp"
#include "drawingml/geometry/shade_color.hpp"

namespace velmora::render {

namespace {

constexpr std::array<std::string_view, 16> kRoundJoinPresets = {
    "arc",          "donut",         "ribbon2",          "ellipse",
    "triangle",     "leftBrace",     "bentArrow",        "roundRect",
    "homePlate",    "rightBrace",    "swooshArrow",      "cloudCallout",
    "foldedCorner", "circularArrow", "wedgeRectCallout", "wedgeRoundRectCallout"};

void shade_paint(std::optional<Paint>& paint, drawingml::PresetFillMode mode) {
  if (!paint) return;
  if (auto* solid = std::get_if<SolidPaint>(&*paint)) {
    drawingml::shade_hex_color(mode, solid->color);
  } else {
    for (PaintStop& stop : std::get<GradientPaint>(*paint).stops) drawingml::shade_hex_color(mode, stop.color);
  }
}

}  // namespace

std::vector<std::pair<ShapeItem, bool>> build_shape_geometry(ShapeItem item) {
  if (item.stroke && !item.stroke->join &&
      std::find(kRoundJoinPresets.begin(), kRoundJoinPresets.end(), item.geometry) != kRoundJoinPresets.end())
    item.stroke->join = "round";
  drawingml::AdjustValueMap adjust;
  for (const auto& [name, value] : item.adjust_values) adjust.emplace(name, static_cast<double>(value));
  const double ratio = static_cast<double>(item.w) / static_cast<double>(item.h);
  std::optional<std::vector<drawingml::PresetSubpath>> subpaths =
      drawingml::build_preset_subpaths(item.geometry, adjust, ratio);
  std::vector<std::pair<ShapeItem, bool>> out;
  if (!subpaths) {
    out.emplace_back(std::move(item), true);
    return out;
  }
  std::vector<ShadowPath> shadow_paths;
  if (item.shadow && subpaths->size() >= 2) {
    for (const drawingml::PresetSubpath& sub : *subpaths) {
      ShadowPath path{sub.commands, std::nullopt, sub.fill != drawingml::PresetFillMode::None};
      if (sub.stroked) path.stroke = item.stroke;
      shadow_paths.push_back(std::move(path));
    }
  }
  out.reserve(subpaths->size());
  for (std::size_t k = 0; k < subpaths->size(); ++k) {
    drawingml::PresetSubpath& sub = (*subpaths)[k];
    ShapeItem copy = item;
    copy.path = std::move(sub.commands);
    copy.geometry_fallback = false;
    if (sub.fill == drawingml::PresetFillMode::None)
      copy.fill.reset();
    else
      shade_paint(copy.fill, sub.fill);
    if (!sub.stroked) copy.stroke.reset();
    if (k == 0) {
      if (copy.shadow) copy.shadow->paths = std::move(shadow_paths);
    } else {
      copy.shadow.reset();
    }
    out.emplace_back(std::move(copy), sub.fill != drawingml::PresetFillMode::None);
  }
  return out;
}

}  // namespace velmora::render
