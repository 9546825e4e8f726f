#include "edit/removal.hpp"

#include <algorithm>

#include "edit/comments.hpp"
#include "edit/schema.hpp"
#include "edit/story.hpp"

namespace velmora::edit {

namespace {

// Removes every element equal to the id, last position first.
DeckResult<void> remove_listed(crdt::WriteTransaction& txn, crdt::SharedArray& array, const std::string& id) {
  const std::vector<crdt::SharedValue> elements = array.to_vector();
  for (std::size_t i = elements.size(); i-- > 0;) {
    const crdt::SharedValue& e = elements[i];
    if (e.is_any() && e.value.kind() == crdt::AnyValue::Kind::String && e.value.as_string() == id) {
      VELMORA_TRY(deck_result(array.remove_at(txn, static_cast<std::uint32_t>(i))));
    }
  }
  return {};
}

}  // namespace

DeckResult<std::vector<std::string>> collect_shape_subtree_ids(crdt::WriteTransaction& txn,
                                                               const crdt::SharedArray& slide_shapes) {
  const crdt::SharedMap shapes = VELMORA_TRY(get_root_map(txn.store(), kShapesRoot));
  return live_array_ids(slide_shapes, shapes);
}

DeckResult<void> collect_shape_subtree(const crdt::SharedMap& shapes, const std::string& shape_id, SeenSet& path,
                                       ShapeSubtree& collection) {
  if (path.size() >= kMaxShapeDepth) {
    return invalid_deck_state("shape nesting exceeds " + std::to_string(kMaxShapeDepth) + " levels");
  }
  if (insert_unique_id(path, shape_id)) return invalid_deck_state("shape cycle at " + shape_id);
  if (collection.seenShapes.contains(shape_id)) {
    path.erase(shape_id);
    return {};
  }
  const auto record = get_map_nested_map(shapes, shape_id);
  if (!record || record->branch()->kind != crdt::BranchKind::Map) {
    return deck_failure(DeckErrorKind::ShapeNotFound, shape_id);
  }
  // A listed story or child whose record is gone has nothing left to delete.
  for (std::string& story : VELMORA_TRY(get_map_string_array(*record, "textStories"))) {
    if (!insert_unique_id(collection.seenStories, story)) collection.storyIds.push_back(std::move(story));
  }
  for (const std::string& child : present_ids(VELMORA_TRY(get_map_string_array(*record, "children")), shapes)) {
    VELMORA_TRY(collect_shape_subtree(shapes, child, path, collection));
  }
  path.erase(shape_id);
  collection.seenShapes.insert(shape_id);
  collection.shapeIds.push_back(shape_id);
  return {};
}

DeckResult<void> delete_shape_records(crdt::WriteTransaction& txn, const std::vector<std::string>& roots) {
  crdt::SharedMap shapes = VELMORA_TRY(get_root_map(txn.store(), kShapesRoot));
  crdt::SharedMap stories = VELMORA_TRY(get_root_map(txn.store(), kStoriesRoot));
  ShapeSubtree collection;
  for (const std::string& root : roots) {
    SeenSet path;
    VELMORA_TRY(collect_shape_subtree(shapes, root, path, collection));
  }
  for (const std::string& id : collection.shapeIds) shapes.remove(txn, id);
  for (const std::string& id : collection.storyIds) stories.remove(txn, id);
  return {};
}

DeckResult<std::uint32_t> remove_shape(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                       const std::string& shape_id) {
  auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
  const crdt::SharedMap slide = VELMORA_TRY(get_slide_map(txn.store(), slide_id));
  crdt::SharedArray order = VELMORA_TRY(get_slide_shapes_array(slide));
  const std::vector<std::string> top = VELMORA_TRY(collect_shape_subtree_ids(txn, order));
  const auto found = std::find(top.begin(), top.end(), shape_id);
  if (found == top.end()) return deck_failure(DeckErrorKind::ShapeNotFound, shape_id);
  VELMORA_TRY(delete_shape_records(txn, {shape_id}));
  VELMORA_TRY(remove_listed(txn, order, shape_id));
  return static_cast<std::uint32_t>(found - top.begin());
}

DeckResult<std::uint32_t> delete_slide(DeckSession& session, EditOrigin origin, const std::string& slide_id) {
  auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
  crdt::SharedArray slide_order = VELMORA_TRY(get_slide_order(txn.store()));
  crdt::SharedMap slides = VELMORA_TRY(get_root_map(txn.store(), kSlidesRoot));
  const std::vector<LiveEntry> live = live_array_entries(slide_order, slides);
  const auto found = std::ranges::find(live, slide_id, &LiveEntry::id);
  if (found == live.end()) return deck_failure(DeckErrorKind::SlideNotFound, slide_id);
  const auto position = static_cast<std::uint32_t>(found - live.begin());
  const crdt::SharedMap slide = VELMORA_TRY(get_slide_map(txn.store(), slide_id));
  const crdt::SharedArray order = VELMORA_TRY(get_slide_shapes_array(slide));
  VELMORA_TRY(delete_shape_records(txn, VELMORA_TRY(collect_shape_subtree_ids(txn, order))));
  if (auto comments = get_root_map(txn.store(), kCommentsRoot)) {
    for (const auto& entry : comments->entries()) {
      if (auto id = comment_on_slide(slide_id, entry)) comments->remove(txn, *id);
    }
  }
  // Every place that lists the slide goes (a slide moved on two replicas at
  // once is listed twice).
  for (auto at = found->positions.rbegin(); at != found->positions.rend(); ++at)
    VELMORA_TRY(deck_result(slide_order.remove_at(txn, *at)));
  slides.remove(txn, slide_id);
  return position;
}

}  // namespace velmora::edit
