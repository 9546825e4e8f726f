#pragma once
// Placeholder inheritance over the session: the package lookup itself is the
// deck view's (pptx/view/inheritance.hpp); here it is written into a shape
// record before an edit of its position or size.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crdt/crdt.hpp"
#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/package.hpp"
#include "pptx/model/shape_search.hpp"
#include "pptx/view/inheritance.hpp"

namespace velmora::edit {

using pptx::model::find_shape_by_placeholder;
using pptx::view::find_inheritance_sources;
using pptx::view::find_placeholder_source;
using pptx::view::inherit_placeholder_transform;
using pptx::view::inherit_placeholder_transforms;
using pptx::view::InheritanceSources;
using pptx::view::match_placeholder_pair;

// Writes the inherited transform into a shape record whose size is not
// usable, so an edit of position or size starts from the box the user sees.
DeckResult<void> resolve_shape_rect(const pptx::model::PptxPackage& package, crdt::WriteTransaction& txn,
                                    const std::string& slide_id, crdt::SharedMap& record);

// The shape of the subtree that holds the story, depth first.
const ShapeSnapshot* find_shape_snapshot_holding(const std::string& story_id, const ShapeSnapshot& shape);

}  // namespace velmora::edit
