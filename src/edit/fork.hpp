#pragma once
// A fork of the live deck: a scratch session on which a batch, a validation
// or a proposal's edits run and are read back, then dropped or encoded as
// one update for the live document to take. A fork runs on a live trial
// (live_trial.hpp): its scratch session is over the live document itself
// and views the live session's kept reads, and ending the fork takes
// everything done on it back, so that a fork costs what is done on it.
// Where no trial can run (blocks or deletions wait in the live document, or
// the session makes its forks from its full state, the reference the trials
// are tested against: copyForks off), the scratch session holds a copy of
// the document (fork_session).
#include <memory>
#include <optional>

#include "crdt/crdt.hpp"
#include "edit/deck_error.hpp"
#include "edit/live_trial.hpp"
#include "edit/session.hpp"
#include "edit/snapshot.hpp"

namespace velmora::edit {

class DeckFork {
 public:
  DeckFork(DeckFork&&) noexcept = default;
  DeckFork& operator=(DeckFork&&) noexcept;
  DeckFork(const DeckFork&) = delete;
  DeckFork& operator=(const DeckFork&) = delete;
  ~DeckFork();

  // The scratch session, while the fork is open.
  DeckSession& scratch() const { return *scratch_; }
  // The deck the fork reads, checked as load_session_deck checks it.
  DeckResult<SharedDeckSnapshot> deck() const;
  // What the fork holds beyond the live document as it was when the fork
  // began, as one update.
  DeckResult<StagedUpdate> staged_update() const;
  // Ends the fork: the scratch session goes, then the trial is taken back.
  DeckResult<void> end();

 private:
  friend DeckResult<DeckFork> fork_deck(DeckSession& live);
  DeckFork(SessionPtr scratch, std::optional<LiveTrial> trial, crdt::StateVector base)
      : scratch_(std::move(scratch)), trial_(std::move(trial)), base_(std::move(base)) {}
  SessionPtr scratch_;
  std::optional<LiveTrial> trial_;
  crdt::StateVector base_;
};

DeckResult<DeckFork> fork_deck(DeckSession& live);

}  // namespace velmora::edit
