#include "edit/inheritance.hpp"

#include "edit/records.hpp"

namespace velmora::edit {

namespace {

using pptx::model::ShapeNode;
using pptx::model::ShapeTransform;

}  // namespace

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
