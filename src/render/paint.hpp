#pragma once
// From the model's way of painting (explicit fills and lines, style
// references into the theme's matrix, switches that turn them off, values
// inherited from placeholders, shadows in EMU and angle units) to the display
// list's resolved paints, strokes, line ends and shadows in pixels. Nothing
// here fails: what does not resolve drops the value that needed it.
#include <array>
#include <optional>
#include <string>

#include "pptx/model/effects.hpp"
#include "pptx/model/fill.hpp"
#include "pptx/model/outline.hpp"
#include "pptx/model/shape_tree.hpp"
#include "pptx/model/theme.hpp"
#include "render/display_list.hpp"

namespace velmora::render {

namespace model = pptx::model;

// The nodes a shape inherits from, nearest first: its own source element,
// the layout placeholder, the master placeholder; null entries are skipped,
// and so are nodes that are neither shapes nor pictures.
struct SourceChain {
  std::array<const model::ShapeNode*, 3> nodes{};
};

// The fill of the nearest node that has an explicit fill, a disabled style
// fill ("none") or a style fill reference; at one node the explicit fill
// comes before the reference.
std::optional<model::ShapeFill> resolve_shape_fill(const model::Theme& theme, const model::ThemeFormatScheme& scheme,
                                                   const SourceChain& chain);
// The theme line of the nearest line reference, overlaid in turn by the
// outlines of that node and the nodes before it, from the last to the own
// source (every node's when no node has a line reference).
std::optional<model::ShapeOutline> resolve_shape_outline(const model::Theme& theme,
                                                         const model::ThemeFormatScheme& scheme,
                                                         const SourceChain& chain);
// Member by member the override's where set; colour and gradient as a unit.
model::ShapeOutline merge_shape_outline(const model::ShapeOutline& override_outline,
                                        const std::optional<model::ShapeOutline>& base);

// "#RRGGBB", or "#RRGGBBAA" when the colour is not opaque.
std::optional<std::string> display_color_text(const std::optional<model::ColorValue>& color, const model::Theme& theme);
// The stops that resolve, sorted by position; none when no stop resolves.
std::optional<Paint> convert_gradient_paint(const model::GradientFill& gradient, const model::Theme& theme);
// The paint of a fill: its gradient, else its colour; none for "none".
std::optional<Paint> fill_paint(const std::optional<model::ShapeFill>& fill, const model::Theme& theme);
std::optional<StrokeStyle> convert_outline_stroke(const model::ShapeOutline& outline, const model::Theme& theme);
std::optional<StrokeEnd> convert_line_end(const std::optional<model::LineEnd>& end, float stroke_width);

// Where a shadow is cast from: the item box and the placement it has.
struct ShadowPlacement {
  float x = 0, y = 0, w = 0, h = 0;
  float scale_x = 0, scale_y = 0;  // EMU to pixels
  float rotation = 0;              // degrees
  bool flip_h = false, flip_v = false;
};
std::optional<DropShadow> convert_outer_shadow(const std::optional<model::OuterShadow>& shadow,
                                               const model::Theme& theme, const ShadowPlacement& placement);

}  // namespace velmora::render
