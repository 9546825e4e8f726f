#include "edit/slide_edits.hpp"

#include <algorithm>

#include "edit/records.hpp"
#include "edit/removal.hpp"
#include "edit/schema.hpp"
#include "edit/story.hpp"

namespace velmora::edit {

DeckResult<SlideEdit> edit_insert_slide(DeckSession& session, EditOrigin origin, std::uint32_t index,
                                        const std::optional<std::string>& layout) {
  if (layout) {
    const auto& layouts = session.package->layouts;
    if (std::none_of(layouts.begin(), layouts.end(), [&](const auto& l) { return l.partPath == *layout; })) {
      return invalid_deck_state("unknown slide layout " + *layout);
    }
  }
  auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
  crdt::SharedMap slides = VELMORA_TRY(get_root_map(txn.store(), kSlidesRoot));
  const std::string slide_id = new_local_id(session, "slide", &slides);
  crdt::SharedArray order = VELMORA_TRY(get_slide_order(txn.store()));
  const std::uint32_t count = order.len();
  if (index > count) return std::unexpected(DeckError::index_out_of_range(index, count));
  crdt::SharedMap record = VELMORA_TRY(deck_result(slides.insert_new_map(txn, slide_id)));
  VELMORA_TRY(deck_result(record.insert_str(txn, "id", slide_id)));
  VELMORA_TRY(deck_result(record.insert_str(txn, "name", "Slide " + std::to_string(std::uint64_t{count} + 1))));
  if (layout) VELMORA_TRY(deck_result(record.insert_str(txn, "layoutPartPath", *layout)));
  VELMORA_TRY(deck_result(record.insert_new_array(txn, "shapes")));
  VELMORA_TRY(deck_result(order.insert_str(txn, index, slide_id)));
  return SlideEdit{slide_id, std::nullopt, index};
}

DeckResult<SlideEdit> edit_delete_slide(DeckSession& session, EditOrigin origin, const std::string& slide_id) {
  const std::uint32_t position = VELMORA_TRY(delete_slide(session, origin, slide_id));
  return SlideEdit{slide_id, position, std::nullopt};
}

DeckResult<SlideEdit> edit_move_slide(DeckSession& session, EditOrigin origin, const std::string& slide_id,
                                      std::uint32_t index) {
  auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
  crdt::SharedArray order = VELMORA_TRY(get_slide_order(txn.store()));
  const std::uint32_t count = order.len();
  if (index >= count) return std::unexpected(DeckError::index_out_of_range(index, count));
  const auto position = find_array_string_index(order, slide_id);
  if (!position) return deck_failure(DeckErrorKind::SlideNotFound, slide_id);
  if (*position != index) {
    VELMORA_TRY(deck_result(order.remove_at(txn, *position)));
    VELMORA_TRY(deck_result(order.insert_str(txn, index, slide_id)));
  }
  return SlideEdit{slide_id, *position, index};
}

}  // namespace velmora::edit
