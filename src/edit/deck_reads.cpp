#include "edit/deck_reads.hpp"

#include <algorithm>

#include "edit/read_cache.hpp"
#include "edit/records.hpp"
#include "edit/schema.hpp"
#include "edit/story.hpp"
#include "json/quote.hpp"

namespace velmora::edit {

DeckResult<StorySnapshot> read_story_by_id(const DeckSession& session, const std::string& story_id) {
  auto txn = session.document.transact();
  if (!txn) return std::unexpected(engine_error(txn.error()));
  const crdt::SharedText text = VELMORA_TRY(get_story_text(txn->store(), story_id));
  return read_story_snapshot(text, story_id);
}

DeckResult<std::vector<std::string>> read_slide_list(const DeckSession& session) {
  return read_session_slide_list(session);
}

DeckResult<std::vector<std::string>> read_slide_list_in(const crdt::BlockStore& store) {
  const crdt::SharedArray order = VELMORA_TRY(get_slide_order(store));
  const crdt::SharedMap slides = VELMORA_TRY(get_root_map(store, kSlidesRoot));
  std::vector<std::string> ids = live_array_ids(order, slides);
  for (const std::string& id : ids) {
    if (!get_map_nested_map(slides, id)) return invalid_deck_state("missing slide " + id);
  }
  return ids;
}

std::expected<std::size_t, SlideArgumentError> resolve_slide_argument(const DeckSession& session,
                                                                      const SlideArgument& argument) {
  using Kind = SlideArgumentError::Kind;
  const auto fail = [](Kind kind, std::string message) {
    return std::unexpected(SlideArgumentError{kind, std::move(message), {}});
  };
  if (argument.kind == SlideArgument::Kind::boolean) {
    return fail(Kind::type, "slide must be an ID (str) or an index (int), not bool");
  }
  auto slides = read_slide_list(session);
  if (!slides) return std::unexpected(SlideArgumentError{Kind::deck, slides.error().display(), slides.error()});
  if (argument.kind == SlideArgument::Kind::id) {
    auto it = std::find(slides->begin(), slides->end(), argument.id);
    if (it != slides->end()) return static_cast<std::size_t>(it - slides->begin());
    std::string message = "no slide with ID ";
    json::append_quoted(message, argument.id);
    return fail(Kind::key, std::move(message));
  }
  if (argument.kind != SlideArgument::Kind::integer) {
    return fail(Kind::type, "slide must be an ID (str) or an index (int)");
  }
  if (!argument.index || *argument.index >= slides->size()) {
    return fail(Kind::index,
                "slide index " + argument.shown + " out of range for " + std::to_string(slides->size()) + " slide(s)");
  }
  return static_cast<std::size_t>(*argument.index);
}

}  // namespace velmora::edit
