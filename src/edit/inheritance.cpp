#include "edit/inheritance.hpp"

#include <algorithm>

#include "edit/records.hpp"
#include "pptx/model/shape_search.hpp"

namespace velmora::edit {

namespace {

using pptx::model::ShapeNode;
using pptx::model::ShapeTransform;

bool usable(const ShapeTransform& t) { return t.width > 0 && t.height > 0; }

bool empty_transform(const ShapeTransform& t) {
  return t.x == 0 && t.y == 0 && t.width == 0 && t.height == 0 && t.rotationDeg == 0.0 && !t.flipH && !t.flipV &&
         !t.childX && !t.childY && !t.childWidth && !t.childHeight;
}

InheritedTransform inherited_from(const ShapeTransform& t) {
  return {t.x, t.y, t.width, t.height, t.rotationDeg, t.flipH, t.flipV};
}

}  // namespace

InheritanceSources find_inheritance_sources(const pptx::model::PptxPackage& package,
                                            const std::optional<std::string>& source_path,
                                            const std::optional<std::string>& layout_path) {
  InheritanceSources sources;
  const pptx::model::Slide* slide = nullptr;
  if (source_path) {
    auto it = std::find_if(package.slides.begin(), package.slides.end(),
                           [&](const auto& s) { return s.partPath == *source_path; });
    if (it != package.slides.end()) slide = &*it;
  }
  if (slide) sources.slideShapes = &slide->shapes;
  std::optional<std::string> path = layout_path;
  if (!path && slide) path = slide->layoutPartPath;
  if (path) {
    auto it = std::find_if(package.layouts.begin(), package.layouts.end(),
                           [&](const auto& l) { return l.partPath == *path; });
    if (it != package.layouts.end()) sources.layout = &*it;
  }
  if (!sources.layout && !package.layouts.empty()) sources.layout = &package.layouts.front();
  if (package.masters.empty()) return sources;
  sources.master = &package.masters.front();
  if (!sources.layout) return sources;
  const auto& masters = package.masters;
  if (const auto& master_path = sources.layout->masterPartPath) {
    auto it = std::find_if(masters.begin(), masters.end(), [&](const auto& m) { return m.partPath == *master_path; });
    if (it != masters.end()) {
      sources.master = &*it;
      return sources;
    }
  }
  auto it = std::find_if(masters.begin(), masters.end(), [&](const auto& m) {
    return std::find(m.layoutPartPaths.begin(), m.layoutPartPaths.end(), sources.layout->partPath) !=
           m.layoutPartPaths.end();
  });
  if (it != masters.end()) sources.master = &*it;
  return sources;
}

const ShapeNode* find_shape_by_placeholder(const std::vector<ShapeNode>& nodes,
                                           const pptx::model::Placeholder& wanted) {
  for (const ShapeNode& node : nodes) {
    const auto& placeholder = node.common().placeholder;
    if (placeholder && pptx::model::placeholder_matches(*placeholder, wanted)) return &node;
    if (const auto* group = std::get_if<pptx::model::GroupShape>(&node.as_variant())) {
      if (const ShapeNode* found = find_shape_by_placeholder(group->children, wanted)) return found;
    }
  }
  return nullptr;
}

const ShapeNode* match_placeholder_pair(const pptx::model::SlideLayout* layout, const pptx::model::SlideMaster* master,
                                        const pptx::model::Placeholder& wanted) {
  const ShapeNode* from_layout = layout ? find_shape_by_placeholder(layout->shapes, wanted) : nullptr;
  if (from_layout && usable(from_layout->common().transform)) return from_layout;
  const ShapeNode* from_master = master ? find_shape_by_placeholder(master->shapes, wanted) : nullptr;
  if (from_master && usable(from_master->common().transform)) return from_master;
  return nullptr;
}

const ShapeNode* find_placeholder_source(const InheritanceSources& sources, std::uint32_t source_id,
                                         const std::optional<pptx::model::Placeholder>& placeholder) {
  if (!placeholder) return nullptr;
  if (source_id != 0 && sources.slideShapes) {
    const ShapeNode* own = pptx::model::find_shape_by_id(*sources.slideShapes, source_id);
    if (own && !empty_transform(own->common().transform)) return nullptr;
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

DeckResult<void> resolve_shape_rect(const pptx::model::PptxPackage& package, crdt::WriteTransaction& txn,
                                    const std::string& slide_id, crdt::SharedMap& record) {
  const Rect rect = VELMORA_TRY(read_shape_rect(record));
  if (rect.width > 0 && rect.height > 0) return {};
  const auto placeholder = VELMORA_TRY(read_json_member<pptx::model::Placeholder>(record, "placeholderJson"));
  const std::uint32_t source_id = VELMORA_TRY(read_source_id(record));
  const crdt::SharedMap slide = VELMORA_TRY(get_slide_map(txn.store(), slide_id));
  const InheritanceSources sources = find_inheritance_sources(package, get_map_string(slide, "sourcePartPath"),
                                                              get_map_string(slide, "layoutPartPath"));
  const auto write = [&](const ShapeTransform& t, bool whole) -> crdt::Result<void> {
    if (whole) {
      VELMORA_TRY(record.insert_number(txn, "x", static_cast<double>(t.x)));
      VELMORA_TRY(record.insert_number(txn, "y", static_cast<double>(t.y)));
    }
    VELMORA_TRY(record.insert_number(txn, "width", static_cast<double>(t.width)));
    VELMORA_TRY(record.insert_number(txn, "height", static_cast<double>(t.height)));
    if (whole) {
      VELMORA_TRY(record.insert_number(txn, "rotationDeg", t.rotationDeg));
      VELMORA_TRY(record.insert_bool(txn, "flipH", t.flipH));
      VELMORA_TRY(record.insert_bool(txn, "flipV", t.flipV));
    }
    return {};
  };
  crdt::Result<void> written;
  if (const ShapeNode* node = find_placeholder_source(sources, source_id, placeholder)) {
    written = write(node->common().transform, true);
  } else if (placeholder) {
    if (const ShapeNode* sized = match_placeholder_pair(sources.layout, sources.master, *placeholder)) {
      written = write(sized->common().transform, false);
    }
  }
  if (!written) return std::unexpected(DeckError::with_text(DeckErrorKind::InvalidDeckState, written.error().message));
  return {};
}

const ShapeSnapshot* find_shape_snapshot_holding(const std::string& story_id, const ShapeSnapshot& shape) {
  for (const StorySnapshot& story : shape.textStories) {
    if (story.id == story_id) return &shape;
  }
  for (const ShapeSnapshot& child : shape.children) {
    if (const ShapeSnapshot* found = find_shape_snapshot_holding(story_id, child)) return found;
  }
  return nullptr;
}

}  // namespace velmora::edit
