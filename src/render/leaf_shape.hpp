#pragma once
// Leaf shapes and connectors: the outline a preset name gives (falling back
// to a rectangle), the items a shape item becomes (one per custom path, or
// per preset sub-path), picture fills turned into image items, and where a
// text body keeps the effects its text shadow comes from.
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "pptx/model/adjust_values.hpp"
#include "pptx/model/custom_geometry.hpp"
#include "pptx/model/effects.hpp"
#include "pptx/model/picture_fill.hpp"
#include "pptx/model/text_body.hpp"
#include "render/layout_context.hpp"

namespace velmora::render {

// The preset's outline in the unit square with geometryFallback false, or
// the rectangle with geometryFallback true when the name draws no single
// outline.
std::pair<DisplayPath, bool> preset_path_or_rect(std::string_view name, const model::AdjustValueMap& adjust,
                                                 double ratio);

// Appends the items of a filled-in shape item: one per custom path when
// there are any, else those of its preset geometry; items that are filled
// take the picture fill. Every item past the first counts as a shape.
std::expected<void, LayoutError> layout_leaf_shape(LayoutContext& context, ShapeItem item,
                                                   std::span<const model::CustomGeometryPath> custom_paths,
                                                   const std::optional<model::PictureFill>& picture_fill);

// The image item a picture-filled shape item becomes; the shape's path clips
// the picture unless the shape is a plain rectangle.
ImageItem picture_fill_to_image_item(const ShapeItem& item, const model::PictureFill& fill, std::optional<float> dpi);

// The first run-properties effects of a body: each paragraph's runs, then
// its default run properties, then the list style levels, then the default
// list style. Null when none has effects.
const model::ShapeEffects* first_run_effects(const model::TextBody& body);

}  // namespace velmora::render
