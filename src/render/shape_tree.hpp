#pragma once
// The walk over a shape tree in drawing order: every node counted, hidden
// subtrees skipped, positions mapped from EMU to pixels through the groups'
// child spaces, and each node handed to its item builder. Master, layout and
// diagram shapes come from the package model and are drawn from their own
// members; slide shapes come from the deck with every edit applied and
// inherit style, effects, custom paths, crops and text styles from their
// source element and their layout and master placeholders. Both walks keep
// their own stack, so deep trees do not deepen the call stack.
#include <expected>
#include <string>
#include <utility>

#include "pptx/model/shape_tree.hpp"
#include "pptx/view/deck_view.hpp"
#include "render/layout_context.hpp"
#include "render/picture.hpp"

namespace velmora::render {

std::expected<void, LayoutError> layout_inherited_shape_tree(LayoutContext& context, const model::ShapeNode& node,
                                                             std::string shape_id, PixelMapping mapping);

std::expected<void, LayoutError> layout_slide_shape_tree(LayoutContext& context, const pptx::view::ShapeSnapshot& shape,
                                                         PixelMapping mapping);

// The extra text inset of ellipses and rounded rectangles, left/right and
// top/bottom; (0, 0) for no node and any other geometry.
std::pair<float, float> text_inset_for_geometry(const model::ShapeNode* node, float w, float h);

// A picture's clip outline; none for a plain rectangle.
PictureGeometry picture_clip_geometry(const model::Picture& picture, float w, float h);

}  // namespace velmora::render
