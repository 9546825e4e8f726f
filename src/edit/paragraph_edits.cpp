#include "edit/paragraph_edits.hpp"

#include "edit/story.hpp"

namespace velmora::edit {

DeckResult<TextEdit> edit_insert_paragraph_break(DeckSession& session, EditOrigin origin, const std::string& story_id,
                                                 std::uint32_t index) {
  auto txn = VELMORA_TRY(deck_result(open_origin_transaction(session, origin)));
  crdt::SharedText story = VELMORA_TRY(get_story_text(txn.store(), story_id));
  if (story.len() == 0) return invalid_deck_state("story " + story_id + " has no final pilcrow");
  const std::uint32_t final_mark = VELMORA_TRY(final_mark_offset(story));
  if (index > final_mark) return std::unexpected(DeckError::index_out_of_range(index, final_mark));
  VELMORA_TRY(check_whole_characters(story, story_id, index, index));
  VELMORA_TRY(check_story_room(story.len(), 1, index));
  using crdt::AnyValue;
  using crdt::PrelimValue;
  std::vector<std::pair<std::string, PrelimValue>> entries;
  entries.emplace_back("_kind", PrelimValue::of(AnyValue::string("pilcrow")));
  entries.emplace_back("paraId", PrelimValue::of(AnyValue::string(new_local_id(session, "para"))));
  entries.emplace_back("level", PrelimValue::of(AnyValue::number(0)));
  VELMORA_TRY(
      deck_result(story.insert_embed_with_attributes(txn, index, PrelimValue::new_map(std::move(entries)), {})));
  return TextEdit{story_id, "\n", index, index + 1};
}

}  // namespace velmora::edit
