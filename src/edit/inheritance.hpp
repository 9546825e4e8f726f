#pragma once
// Placeholder inheritance: a placeholder shape without a usable size of its
// own sits where the matching placeholder of its layout, or of the master,
// sits. The lookup runs over the parsed source package.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "crdt/crdt.hpp"
#include "edit/deck_error.hpp"
#include "edit/snapshot.hpp"
#include "pptx/model/package.hpp"

namespace velmora::edit {

// Borrowed from the package for one call.
struct InheritanceSources {
  const std::vector<pptx::model::ShapeNode>* slideShapes = nullptr;  // null: none
  const pptx::model::SlideLayout* layout = nullptr;
  const pptx::model::SlideMaster* master = nullptr;
};

InheritanceSources find_inheritance_sources(const pptx::model::PptxPackage& package,
                                            const std::optional<std::string>& source_path,
                                            const std::optional<std::string>& layout_path);
// The first node in tree order carrying a matching placeholder.
const pptx::model::ShapeNode* find_shape_by_placeholder(const std::vector<pptx::model::ShapeNode>& nodes,
                                                        const pptx::model::Placeholder& wanted);
// The layout's match when its size is usable, else the master's, else none.
const pptx::model::ShapeNode* match_placeholder_pair(const pptx::model::SlideLayout* layout,
                                                     const pptx::model::SlideMaster* master,
                                                     const pptx::model::Placeholder& wanted);
// None when there is no placeholder or the shape's own source element has a
// non-empty transform; otherwise the layout or master match.
const pptx::model::ShapeNode* find_placeholder_source(const InheritanceSources& sources, std::uint32_t source_id,
                                                      const std::optional<pptx::model::Placeholder>& placeholder);

// Fills `inherited` of every shape of one slide (a shape before its children)
// whose own width or height is not positive.
void inherit_placeholder_transforms(std::vector<ShapeSnapshot>& shapes, const InheritanceSources& sources);
// The same for one shape of the slide and its children.
void inherit_placeholder_transform(ShapeSnapshot& shape, const InheritanceSources& sources);

// Writes the inherited transform into a shape record whose size is not
// usable, so an edit of position or size starts from the box the user sees.
DeckResult<void> resolve_shape_rect(const pptx::model::PptxPackage& package, crdt::WriteTransaction& txn,
                                    const std::string& slide_id, crdt::SharedMap& record);

// The shape of the subtree that holds the story, depth first.
const ShapeSnapshot* find_shape_snapshot_holding(const std::string& story_id, const ShapeSnapshot& shape);

}  // namespace velmora::edit
