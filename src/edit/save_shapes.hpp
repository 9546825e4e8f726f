#pragma once
// Turning one level of a changed slide's shape tree into the shape tree
// writer's instructions: every current shape, in the current order, is a kept
// source shape, a patched source shape or a new shape. Source shapes no
// instruction names are dropped by the writer.
#include <cstdint>
#include <vector>

#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/shape_tree.hpp"
#include "pptx/writer/shape_writes.hpp"

namespace velmora::edit {

// `current` and `source` are the deck's and the source file's snapshots of the
// level; `package_shapes` are the parsed source shapes of the same level.
DeckResult<std::vector<pptx::writer::ShapeWrite>> save_shape_tree(const std::vector<ShapeSnapshot>& current,
                                                                  const std::vector<ShapeSnapshot>& source,
                                                                  const pptx::model::ShapeList& package_shapes);

// The position of the shape's source shape among `package_shapes`, read from
// the last index of its id; refused unless the shape there still carries the
// shape's source id.
DeckResult<std::uint64_t> resolve_source_shape_index(const ShapeSnapshot& shape,
                                                     const pptx::model::ShapeList& package_shapes);

// A shape without a source shape as the writer builds it: a plain shape with
// its first story, or a picture from its pending image data.
DeckResult<pptx::writer::NewShapeSpec> write_new_shape(const ShapeSnapshot& shape);

}  // namespace velmora::edit
