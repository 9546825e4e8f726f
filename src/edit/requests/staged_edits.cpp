#include "edit/requests/staging.hpp"

namespace velmora::edit::requests {

// The deck session's edit operations (text, notes and shape edits) run each
// changing step here; until they are part of the session, a changing step is
// refused as an engine error and nothing is staged.
DeckResult<void> apply_planned_edit(DeckSession&, const PlannedStep& step) {
  if (!step.changes()) return {};
  return invalid_deck_state("the deck session has no edit operation for this step");
}

}  // namespace velmora::edit::requests
