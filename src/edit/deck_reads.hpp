#pragma once
// Reads the host's deck object serves straight from the session: a story by
// id, the slide list, and which slide a slide argument (an id or an index)
// names.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "edit/session.hpp"
#include "edit/snapshot.hpp"

namespace velmora::edit {

// StoryNotFound when the id names no text of "pptx:stories".
DeckResult<StorySnapshot> read_story_by_id(const DeckSession& session, const std::string& story_id);
// The slide order's live ids (see live_ids); each must name a slide record
// that is a map ("missing slide {}").
DeckResult<std::vector<std::string>> read_slide_list(const DeckSession& session);
// The same inside a transaction the caller holds.
DeckResult<std::vector<std::string>> read_slide_list_in(const crdt::BlockStore& store);

// A slide argument as the host passed it.
struct SlideArgument {
  enum class Kind : std::uint8_t { boolean, id, integer, other };
  Kind kind = Kind::other;
  std::string id;                      // Kind::id
  std::optional<std::uint64_t> index;  // Kind::integer: none when negative or 2^64 or more
  std::string shown;                   // Kind::integer: the argument as the host prints it
};

// The error classes the host raises for a slide argument.
struct SlideArgumentError {
  enum class Kind : std::uint8_t { type, key, index, deck };
  Kind kind = Kind::type;
  std::string message;
  DeckError deck;  // Kind::deck
};

std::expected<std::size_t, SlideArgumentError> resolve_slide_argument(const DeckSession& session,
                                                                      const SlideArgument& argument);

}  // namespace velmora::edit
