#include "edit/fork.hpp"

#include "edit/bootstrap.hpp"

namespace velmora::edit {

DeckFork& DeckFork::operator=(DeckFork&& other) noexcept {
  if (this != &other) {
    (void)end();
    scratch_ = std::move(other.scratch_);
    trial_ = std::move(other.trial_);
    base_ = std::move(other.base_);
  }
  return *this;
}

DeckFork::~DeckFork() { (void)end(); }

DeckResult<SharedDeckSnapshot> DeckFork::deck() const { return load_session_deck(*scratch_); }

DeckResult<StagedUpdate> DeckFork::staged_update() const { return encode_staged_update(scratch_->document, base_); }

DeckResult<void> DeckFork::end() {
  // The scratch session's observers go before the trial is taken back.
  scratch_.reset();
  if (!trial_) return {};
  DeckResult<void> ended = trial_->end();
  trial_.reset();
  return ended;
}

DeckResult<DeckFork> fork_deck(DeckSession& live) {
  VELMORA_TRY(check_not_held(live));
  crdt::StateVector base = VELMORA_TRY(document_state_vector(live.document));
  if (live.copyForks) {
    if (auto trial = VELMORA_TRY(LiveTrial::begin(live))) {
      // Made while the trial holds the live observers away: the scratch
      // session's own observers see the trial's transactions alone.
      SessionPtr scratch = VELMORA_TRY(scratch_session(live, live.document));
      return DeckFork(std::move(scratch), std::move(trial), std::move(base));
    }
  }
  return DeckFork(VELMORA_TRY(fork_session(live)), std::nullopt, std::move(base));
}

}  // namespace velmora::edit
