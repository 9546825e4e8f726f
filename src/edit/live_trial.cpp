#include "edit/live_trial.hpp"

#include <utility>

#include "crdt/trial.hpp"
#include "edit/session.hpp"

namespace velmora::edit {

DeckResult<std::optional<LiveTrial>> LiveTrial::begin(DeckSession& session) {
  if (session.held) return std::optional<LiveTrial>();
  auto txn = session.document.transact();
  if (!txn) return std::unexpected(engine_error(txn.error()));
  crdt::BlockStore& store = txn->store_mut();
  if (store.pending_update || store.pending_delete_set || !crdt::begin_trial(store)) return std::optional<LiveTrial>();
  session.held = std::make_unique<HeldDocument>();
  session.held->events = std::move(store.events);
  return std::optional<LiveTrial>(LiveTrial(session));
}

LiveTrial::LiveTrial(LiveTrial&& other) noexcept : session_(std::exchange(other.session_, nullptr)) {}

LiveTrial& LiveTrial::operator=(LiveTrial&& other) noexcept {
  if (this != &other) {
    (void)end();
    session_ = std::exchange(other.session_, nullptr);
  }
  return *this;
}

LiveTrial::~LiveTrial() { (void)end(); }

DeckResult<void> LiveTrial::end() {
  DeckSession* session = std::exchange(session_, nullptr);
  if (!session) return {};
  auto txn = session->document.transact();
  if (!txn) {
    session->held->broken = true;
    return std::unexpected(engine_error(txn.error()));
  }
  crdt::BlockStore& store = txn->store_mut();
  if (!crdt::end_trial(store)) {
    session->held->broken = true;
    return check_not_held(*session);
  }
  // The observers subscribed meanwhile go with the trial's own registry.
  store.events = std::move(session->held->events);
  session->held.reset();
  return {};
}

}  // namespace velmora::edit
