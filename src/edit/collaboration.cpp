#include "edit/collaboration.hpp"

#include <optional>

#include "crdt/integrate.hpp"
#include "edit/bootstrap.hpp"
#include "edit/reader.hpp"
#include "edit/schema.hpp"
#include "edit/source_records.hpp"
#include "edit/story.hpp"
#include "edit/value_rules.hpp"
#include "edit/warm_copy.hpp"

namespace velmora::edit {

namespace {

std::unexpected<DeckError> state_vector_error(std::string text) {
  return deck_failure(DeckErrorKind::InvalidStateVector, std::move(text));
}

// The leading entry count and its width in bytes, or the reason it cannot
// be read.
DeckResult<std::pair<std::uint64_t, std::size_t>> read_entry_count(std::span<const std::uint8_t> bytes) {
  std::uint64_t count = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    if (i == bytes.size()) break;
    const std::uint8_t b = bytes[i];
    if (i == 4 && b > 15) break;
    count |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
    if ((b & 0x80) == 0) return std::pair{count, i + 1};
  }
  return state_vector_error("invalid state vector entry count");
}

DeckResult<crdt::StateVector> decode_peer_state_vector(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return state_vector_error("state vector is empty");
  const auto [count, width] = VELMORA_TRY(read_entry_count(bytes));
  if (count > kMaxPeerStateVectorEntries) {
    return state_vector_error("state vector contains " + std::to_string(count) + " entries, exceeds the " +
                              std::to_string(kMaxPeerStateVectorEntries) + "-entry limit");
  }
  if (count > (bytes.size() - width) / 2) return state_vector_error("state vector entry count exceeds its payload");
  crdt::ByteReader reader(bytes.data(), bytes.size());
  auto decoded = crdt::decode_state_vector(reader);
  if (!decoded) return state_vector_error(crdt::format_read_error(decoded.error()));
  if (!reader.at_end()) return state_vector_error("state vector contains trailing bytes");
  return std::move(*decoded);
}

DeckResult<crdt::Update> decode_update(std::span<const std::uint8_t> bytes) {
  auto decoded = crdt::decode_update_v1(bytes.data(), bytes.size());
  if (!decoded) return deck_failure(DeckErrorKind::InvalidUpdate, decoded.error());
  return std::move(*decoded);
}

// Integrates a peer's update. The copy that checks an update cleans the
// format marks it leaves without effect; the live document then takes the
// copy's result, cleanup deletions included, as it is (`checked`).
DeckResult<void> integrate_remote(crdt::Document& document, crdt::Update update, bool checked) {
  auto txn = VELMORA_TRY(deck_result(document.transact_mut(std::string(kOriginRemote))));
  txn.formatting_cleaned = checked;
  if (auto r = crdt::integrate_update(txn, std::move(update)); !r)
    return std::unexpected(block_parent_error(r.error()));
  return {};
}

}  // namespace

std::vector<std::uint8_t> encode_session_state_vector(const DeckSession& session) {
  auto txn = session.document.transact();
  if (!txn) return crdt::encode_state_vector({});
  return crdt::encode_state_vector(txn->store().state_vector());
}

DeckResult<std::vector<std::uint8_t>> diff_for_peer(const DeckSession& session, std::span<const std::uint8_t> peer) {
  const crdt::StateVector vector = VELMORA_TRY(decode_peer_state_vector(peer));
  auto txn = VELMORA_TRY(deck_result(session.document.transact()));
  return crdt::encode_diff_v1(txn.store(), vector);
}

DeckResult<SharedDeckSnapshot> apply_peer_update_full(DeckSession& session, std::span<const std::uint8_t> update) {
  session.warm.reset();
  crdt::Update decoded = VELMORA_TRY(decode_update(update));
  const auto live_state = cached_state_update(session);
  if (!live_state) return invalid_deck_state("the live document is held by a write transaction");
  // The scratch document goes once the difference is encoded: the live
  // document then integrates it without a second copy of the deck beside it.
  std::optional<crdt::Document> scratch(std::in_place, crdt::DocumentOptions::with_client(session.clientId));
  VELMORA_TRY(hydrate_doc(*scratch, *live_state));
  VELMORA_TRY(integrate_remote(*scratch, std::move(decoded), false));
  LoadedDeck loaded = VELMORA_TRY(load_deck_meta(*scratch, nullptr));
  loaded.package.reset();
  // Every value the update brings in must be one the deck can store and the
  // save can write; what the replica held before is judged when it came in,
  // and what the source file holds when the deck was opened.
  if (session.package) {
    const DeckSnapshot before = VELMORA_TRY(read_deck_snapshot(session.document, *session.package));
    SourceRecords sources(session.package.get());
    VELMORA_TRY(check_deck_values(loaded.snapshot, &before, &sources));
  } else {
    VELMORA_TRY(check_deck_values(loaded.snapshot, nullptr));
  }
  std::vector<std::uint8_t> difference;
  {
    auto live = VELMORA_TRY(deck_result(session.document.transact()));
    auto staged = VELMORA_TRY(deck_result(scratch->transact()));
    difference = crdt::encode_state_as_update_v1(staged.store(), live.store().state_vector());
  }
  scratch.reset();
  crdt::Update peer = VELMORA_TRY(decode_update(difference));
  difference = {};
  VELMORA_TRY(integrate_remote(session.document, std::move(peer), true));
  // An update whose blocks or deletions all wait changes no content, so the
  // change count stays; the cached full state must still take what now waits.
  session.cachedUpdate.reset();
  return SharedDeckSnapshot::of(std::move(loaded.snapshot));
}

namespace {

// The warm copy in step with the live document; none when the live changes
// could not be replayed on it (the copy is then dropped).
DeckResult<WarmCopy*> warm_in_step(DeckSession& session) {
  WarmCopy* warm = VELMORA_TRY(ensure_warm_copy(session));
  if (replay_live_changes(*warm)) return warm;
  session.warm.reset();
  return static_cast<WarmCopy*>(nullptr);
}

}  // namespace

DeckResult<SharedDeckSnapshot> apply_peer_update(DeckSession& session, std::span<const std::uint8_t> update) {
  // The values an update brings in are judged against the source package;
  // a session without one takes the whole-deck route.
  if (!session.package) return apply_peer_update_full(session, update);
  crdt::Update decoded = VELMORA_TRY(decode_update(update));
  WarmCopy* warm = VELMORA_TRY(warm_in_step(session));
  if (!warm) return apply_peer_update_full(session, update);
  std::optional<std::vector<std::uint8_t>> added;
  DeckResult<SharedDeckSnapshot> checked = [&]() -> DeckResult<SharedDeckSnapshot> {
    added = VELMORA_TRY(integrate_on_warm(*warm, std::move(decoded)));
    return check_warm_deck(*warm, session, WarmCheck::update);
  }();
  if (!checked) {
    session.warm.reset();
    return std::unexpected(std::move(checked.error()));
  }
  // The live document takes what the copy took in the form the whole-deck
  // route gives it, so that blocks split and wait alike on both routes and
  // the full states match byte for byte. With nothing waiting, that is the
  // new blocks and the runs of deleted ids the new deletions lie in: the
  // other runs of the copy's delete set are deleted in the live document
  // already and change nothing there. Otherwise it is the copy's whole
  // difference with the live state, its whole delete set and what waits.
  if (!added || holds_waiting(session.document)) {
    auto live = VELMORA_TRY(deck_result(session.document.transact()));
    auto staged = VELMORA_TRY(deck_result(warm->document.transact()));
    added = crdt::encode_state_as_update_v1(staged.store(), live.store().state_vector());
  }
  crdt::Update again = VELMORA_TRY(decode_update(*added));
  added.reset();
  *warm->skipLive = true;
  auto integrated = integrate_remote(session.document, std::move(again), true);
  *warm->skipLive = false;
  // What waits on the live document is grouped as the whole-deck route
  // groups it, which the copy need not be: the next update rebuilds it from
  // the full state, as that route does.
  if (!integrated || holds_waiting(session.document)) session.warm.reset();
  if (!integrated) return std::unexpected(std::move(integrated.error()));
  // An update whose blocks or deletions all wait changes no content, so the
  // change count stays; the cached full state must still take what now waits.
  session.cachedUpdate.reset();
  return std::move(*checked);
}

}  // namespace velmora::edit
