#include "edit/slide_edits.hpp"

#include <algorithm>

#include "edit/records.hpp"
#include "edit/removal.hpp"
#include "edit/schema.hpp"
#include "edit/story.hpp"

namespace velmora::edit {

namespace {

// The array position that puts an id at slide index `index`: just before the
// slide read there now, or at the end when `index` is the slide count.
std::uint32_t slide_order_insert_position(const std::vector<LiveEntry>& live, std::uint32_t index,
                                          std::uint32_t length) {
  return index < live.size() ? live[index].positions.front() : length;
}

}  // namespace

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
  const std::vector<LiveEntry> live = live_array_entries(order, slides);
  const auto count = static_cast<std::uint32_t>(live.size());
  if (index > count) return std::unexpected(DeckError::index_out_of_range(index, count));
  crdt::SharedMap record = VELMORA_TRY(deck_result(slides.insert_new_map(txn, slide_id)));
  VELMORA_TRY(deck_result(record.insert_str(txn, "id", slide_id)));
  VELMORA_TRY(deck_result(record.insert_str(txn, "name", "Slide " + std::to_string(std::uint64_t{count} + 1))));
  if (layout) VELMORA_TRY(deck_result(record.insert_str(txn, "layoutPartPath", *layout)));
  VELMORA_TRY(deck_result(record.insert_new_array(txn, "shapes")));
  VELMORA_TRY(deck_result(order.insert_str(txn, slide_order_insert_position(live, index, order.len()), slide_id)));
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
  const crdt::SharedMap slides = VELMORA_TRY(get_root_map(txn.store(), kSlidesRoot));
  const std::vector<LiveEntry> live = live_array_entries(order, slides);
  const auto count = static_cast<std::uint32_t>(live.size());
  if (index >= count) return std::unexpected(DeckError::index_out_of_range(index, count));
  const auto found = std::ranges::find(live, slide_id, &LiveEntry::id);
  if (found == live.end()) return deck_failure(DeckErrorKind::SlideNotFound, slide_id);
  const auto position = static_cast<std::uint32_t>(found - live.begin());
  if (position != index) {
    // Every place that lists the slide goes, so that it is listed once after
    // the move; the place to insert at is then found among the rest.
    for (auto at = found->positions.rbegin(); at != found->positions.rend(); ++at)
      VELMORA_TRY(deck_result(order.remove_at(txn, *at)));
    const std::vector<LiveEntry> rest = live_array_entries(order, slides);
    VELMORA_TRY(deck_result(order.insert_str(txn, slide_order_insert_position(rest, index, order.len()), slide_id)));
  }
  return SlideEdit{slide_id, position, index};
}

}  // namespace velmora::edit
