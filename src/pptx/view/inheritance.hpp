#pragma once
// Placeholder inheritance: a placeholder shape without a usable size of its
// own sits where the matching placeholder of its layout, or of the master,
// sits. The lookup runs over the parsed source package.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pptx/model/package.hpp"
#include "pptx/view/deck_view.hpp"

namespace velmora::pptx::view {

// Borrowed from the package for one call.
struct InheritanceSources {
  const std::vector<model::ShapeNode>* slideShapes = nullptr;  // null: none
  const model::SlideLayout* layout = nullptr;
  const model::SlideMaster* master = nullptr;
};

// The slide's shapes, layout and master as style::resolve_layout_and_master
// finds them.
InheritanceSources find_inheritance_sources(const model::PptxPackage& package,
                                            const std::optional<std::string>& source_path,
                                            const std::optional<std::string>& layout_path);
// Whether a shape element's transform states nothing of its own: no offset,
// size, turn, flip or child frame. Such a placeholder takes its whole box,
// turn and flips included, from its layout or master.
bool is_empty_transform(const model::ShapeTransform& t);
// The layout's match when its size is usable, else the master's, else none.
const model::ShapeNode* match_placeholder_pair(const model::SlideLayout* layout, const model::SlideMaster* master,
                                               const model::Placeholder& wanted);
// None when there is no placeholder or the shape's own source element has a
// non-empty transform; otherwise the layout or master match.
const model::ShapeNode* find_placeholder_source(const InheritanceSources& sources, std::uint32_t source_id,
                                                const std::optional<model::Placeholder>& placeholder);

// Fills `inherited` of every shape of one slide (a shape before its children)
// whose own width or height is not positive.
void inherit_placeholder_transforms(std::vector<ShapeSnapshot>& shapes, const InheritanceSources& sources);
// The same for one shape of the slide and its children.
void inherit_placeholder_transform(ShapeSnapshot& shape, const InheritanceSources& sources);

}  // namespace velmora::pptx::view
