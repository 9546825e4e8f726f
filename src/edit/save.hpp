#pragma once
// Saving a deck session as PPTX bytes. The source package is never
// regenerated: a deck equal to what its source file reads as is written back
// entry for entry; otherwise the source parts are patched by a save plan.
#include <cstdint>
#include <vector>

#include "edit/deck_error.hpp"
#include "edit/session.hpp"

namespace velmora::edit {

// The session's document and package are only read. The package writer's
// failure is a Write error carrying the writer's message.
DeckResult<std::vector<std::uint8_t>> save_deck_to_pptx(const DeckSession& session);

}  // namespace velmora::edit
