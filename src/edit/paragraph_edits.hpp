#pragma once
// Splitting a story's paragraph with a new paragraph mark.
#include <cstdint>
#include <string>

#include "edit/deck_error.hpp"
#include "edit/session.hpp"
#include "edit/text_edits.hpp"

namespace velmora::edit {

// A new unformatted mark (level 0, no alignment or bullet) at the index, at
// most the final mark's offset. It ends the text before the index as a
// paragraph of its own; the text from the index on keeps the old mark.
// Returns index..index + 1 with a line feed as the text.
DeckResult<TextEdit> edit_insert_paragraph_break(DeckSession& session, EditOrigin origin, const std::string& story_id,
                                                 std::uint32_t index);

}  // namespace velmora::edit
