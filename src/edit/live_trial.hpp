#pragma once
// A trial (crdt/trial.hpp) on a session's live document that the document's
// observers do not see: what runs in it and is taken back changes nothing
// they follow (the change count, the kept reads, the undo history, the
// cached full state, hosts' listeners). Observers subscribed while it runs
// see its transactions and go when it ends. While it runs the session is
// held: its own edits, undos and peers' updates are refused, so that none of
// them is taken back with the trial.
#include <optional>

#include "edit/deck_error.hpp"

namespace velmora::edit {

struct DeckSession;

class LiveTrial {
 public:
  // The trial begun; none when the document holds what a trial cannot take
  // back (blocks or deletions that wait) or a trial runs already.
  static DeckResult<std::optional<LiveTrial>> begin(DeckSession& session);

  LiveTrial(LiveTrial&& other) noexcept;
  LiveTrial& operator=(LiveTrial&& other) noexcept;
  LiveTrial(const LiveTrial&) = delete;
  LiveTrial& operator=(const LiveTrial&) = delete;
  ~LiveTrial();

  // Takes everything since the trial began back and gives the observers
  // back. A document that could not be taken back exactly is not the
  // replica's any more: the session stays held, and says so.
  DeckResult<void> end();
  bool running() const { return session_ != nullptr; }

 private:
  explicit LiveTrial(DeckSession& session) : session_(&session) {}
  DeckSession* session_ = nullptr;
};

}  // namespace velmora::edit
