#pragma once
// Staging a planned batch on a scratch copy of the deck: every changing step
// runs there as an ordinary edit (formatting, alignment, notes and shape
// steps first, then the text edits of each story from its end backwards, so
// each finds its planned offsets), the result is read back and refused when
// saving would lose a field, the copy's difference becomes one update, and
// adopting that update on a second fresh copy must reproduce the staged deck.
// The live deck is only read.
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "edit/requests/plan.hpp"
#include "edit/session.hpp"

namespace velmora::edit::requests {

inline constexpr std::uint64_t kMaxStagedDeckBytes = 268435456;
inline constexpr std::uint64_t kMaxBatchUpdateBytes = 67108864;

// What the batch adds to the live deck. The fork it was staged on is gone:
// its ids were taken from the live counter itself.
struct StagedBatch {
  crdt::Update update;
};

// A staged batch, or nothing to stage (the staged deck equals the planned
// snapshot); a failure is answered, a deck error raised.
std::expected<std::optional<StagedBatch>, PlanFailure> stage_edit_batch(DeckSession& session, const BatchPlan& plan);

// Runs one planned step on the scratch session with the local origin.
DeckResult<void> apply_planned_edit(DeckSession& scratch, const PlannedStep& step);

// Adopts the staged update on a fresh copy of the live deck, which must then
// hold the staged state vector and read the staged deck.
DeckResult<void> rehearse_batch_update(DeckSession& session, const std::vector<std::uint8_t>& cached_state,
                                       const std::vector<std::uint8_t>& update, const crdt::StateVector& staged_state,
                                       const SharedDeckSnapshot& staged);

}  // namespace velmora::edit::requests
