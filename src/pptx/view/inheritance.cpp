#include "pptx/view/inheritance.hpp"

#include <string_view>

#include "pptx/model/shape_search.hpp"
#include "pptx/style/layout_lookup.hpp"

namespace velmora::pptx::view {

namespace {

using model::ShapeNode;
using model::ShapeTransform;

bool usable_size(const ShapeTransform& t) { return t.width > 0 && t.height > 0; }

InheritedTransform inherited_from(const ShapeTransform& t) {
  return {t.x, t.y, t.width, t.height, t.rotationDeg, t.flipH, t.flipV};
}

std::optional<std::string_view> path_view(const std::optional<std::string>& path) {
  if (!path) return std::nullopt;
  return std::string_view(*path);
}

}  // namespace

bool is_empty_transform(const ShapeTransform& t) {
  return t.x == 0 && t.y == 0 && t.width == 0 && t.height == 0 && t.rotationDeg == 0.0 && !t.flipH && !t.flipV &&
         !t.childX && !t.childY && !t.childWidth && !t.childHeight;
}

InheritanceSources find_inheritance_sources(const model::PptxPackage& package,
                                            const std::optional<std::string>& source_path,
                                            const std::optional<std::string>& layout_path) {
  const style::LayoutAndMaster found =
      style::resolve_layout_and_master(package, path_view(source_path), path_view(layout_path));
  return {found.slide ? &found.slide->shapes : nullptr, found.layout, found.master};
}

const ShapeNode* match_placeholder_pair(const model::SlideLayout* layout, const model::SlideMaster* master,
                                        const model::Placeholder& wanted) {
  const ShapeNode* from_layout = layout ? model::find_shape_by_placeholder(layout->shapes, wanted) : nullptr;
  if (from_layout && usable_size(from_layout->common().transform)) return from_layout;
  const ShapeNode* from_master = master ? model::find_shape_by_placeholder(master->shapes, wanted) : nullptr;
  if (from_master && usable_size(from_master->common().transform)) return from_master;
  return nullptr;
}

const ShapeNode* find_placeholder_source(const InheritanceSources& sources, std::uint32_t source_id,
                                         const std::optional<model::Placeholder>& placeholder) {
  if (!placeholder) return nullptr;
  if (source_id != 0 && sources.slideShapes) {
    const ShapeNode* own = model::find_shape_by_id(*sources.slideShapes, source_id);
    if (own && !is_empty_transform(own->common().transform)) return nullptr;
  }
  return match_placeholder_pair(sources.layout, sources.master, *placeholder);
}

void inherit_placeholder_transform(ShapeSnapshot& shape, const InheritanceSources& sources) {
  if (shape.width > 0 && shape.height > 0) {
    shape.inherited = std::nullopt;
  } else if (const ShapeNode* node = find_placeholder_source(sources, shape.sourceId, shape.placeholder)) {
    shape.inherited = inherited_from(node->common().transform);
  } else {
    shape.inherited = std::nullopt;
  }
  for (ShapeSnapshot& child : shape.children) inherit_placeholder_transform(child, sources);
}

void inherit_placeholder_transforms(std::vector<ShapeSnapshot>& shapes, const InheritanceSources& sources) {
  for (ShapeSnapshot& shape : shapes) inherit_placeholder_transform(shape, sources);
}

}  // namespace velmora::pptx::view
