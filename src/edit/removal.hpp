#pragma once
// Removing shapes and slides with every record they own: the shape records
// of a subtree at any depth and every story a shape of it lists. Records
// written by peers may list a child twice, form a cycle or nest without end,
// so the whole subtree is collected under cycle and depth guards before
// anything is deleted; a refused removal deletes nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "crdt/crdt.hpp"
#include "edit/deck_error.hpp"
#include "edit/records.hpp"
#include "edit/session.hpp"

namespace velmora::edit {

// The records of the subtrees being removed: shapes in collection order (a
// shape after all its descendants), stories in discovery order (a shape's
// own before its children's).
struct ShapeSubtree {
  std::vector<std::string> shapeIds;
  std::vector<std::string> storyIds;
  SeenSet seenShapes;
  SeenSet seenStories;
};

// The string elements of a slide's "shapes" array that name a shape record,
// each once, in array order.
DeckResult<std::vector<std::string>> collect_shape_subtree_ids(crdt::WriteTransaction& txn,
                                                               const crdt::SharedArray& slide_shapes);
// Collects the shape's subtree into the collection; `path` holds the ids
// above it. At most 128 shapes on one path.
DeckResult<void> collect_shape_subtree(const crdt::SharedMap& shapes, const std::string& shape_id, SeenSet& path,
                                       ShapeSubtree& collection);
// Collects every root's subtree, then deletes its shape and story records.
DeckResult<void> delete_shape_records(crdt::WriteTransaction& txn, const std::vector<std::string>& roots);

// Removes a top-level shape of the slide, from every place the slide lists it;
// returns its position among the slide's live top-level shapes.
DeckResult<std::uint32_t> remove_shape(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                       const std::string& shape_id);
// Removes the slide, its shapes, their stories and its comments; returns its
// former position in the slide order.
DeckResult<std::uint32_t> delete_slide(DeckSession& session, EditOrigin origin, const std::string& slide_id);

}  // namespace velmora::edit
