#pragma once
// Shape items: outline, clip path, drop shadow, fill and stroke, and the
// shadow procedure that pictures share.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "raster/context.hpp"
#include "raster/error.hpp"
#include "render/display_list.hpp"

namespace velmora::raster {

// A stroke's paint and settings; none for a width that is not finite and
// positive. The box places gradient strokes.
struct BuiltStroke {
  Pattern paint;
  StrokeSettings settings;
};
std::expected<std::optional<BuiltStroke>, RasterError> build_stroke(const render::StrokeStyle& style, float x, float y,
                                                                    float w, float h);

// Strokes a slide-pixel path with the style under the transform.
std::expected<void, RasterError> stroke_item(const Target& target, const Path& path, const render::StrokeStyle& style,
                                             float x, float y, float w, float h, const Affine& transform,
                                             const ClipMask* clip);

struct ShadowShape {
  Path path;  // slide pixels
  bool fill = false;
  std::optional<render::StrokeStyle> stroke;
};

// The item's own outline (filled, with the item's stroke) when the shadow
// names no paths; else its paths placed in the box, those that yield nothing
// left out.
std::vector<ShadowShape> build_shadow_paths(const std::vector<render::ShadowPath>& paths, const Path& item_path,
                                            const std::optional<render::StrokeStyle>& item_stroke, float x, float y,
                                            float w, float h);

// Paints a filled shadow shape into the shadow canvas under the given
// transform (slide pixels to shadow-canvas pixels).
using ShadowFiller = std::function<std::expected<void, RasterError>(const Target&, const ShadowShape&, const Affine&)>;

// Draws the shadow under whatever the item paints next: shapes painted
// offscreen, coloured, blurred and composited through `composite_clip`.
std::expected<void, RasterError> draw_shadow(RasterContext& context, const render::DropShadow& shadow,
                                             const std::vector<ShadowShape>& shapes, const ShadowFiller* filler,
                                             float x, float y, float w, float h, const Affine& transform,
                                             const ClipMask* composite_clip);

std::expected<void, RasterError> paint_shape(RasterContext& context, const render::ShapeItem& item,
                                             const Affine& transform, const ClipMask* clip);

}  // namespace velmora::raster
