#pragma once
// Exchanging state with peers: this replica's state vector, the update a
// peer's state vector lacks, and applying a peer's update. An update is first
// tried and the deck it leaves checked; only then does the live document take
// it, so a refused update changes nothing.
#include <cstdint>
#include <span>
#include <vector>

#include "edit/deck_error.hpp"
#include "edit/session.hpp"
#include "edit/snapshot.hpp"

namespace velmora::edit {

// Entries a peer's state vector may hold.
inline constexpr std::uint64_t kMaxPeerStateVectorEntries = 65536;

std::vector<std::uint8_t> encode_session_state_vector(const DeckSession& session);
// InvalidStateVector for an empty, cut, oversized, overlong or malformed
// vector, checked before the entries are decoded.
DeckResult<std::vector<std::uint8_t>> diff_for_peer(const DeckSession& session, std::span<const std::uint8_t> peer);
// The deck as the update leaves it. Remote changes never enter the undo
// history. The update is tried on the live document itself (update_trial.hpp),
// re-reading only what it touched, and taken back before the document takes
// it for good; what a trial cannot decide goes the whole-deck route. The deck
// shares its slide reads with the session's kept reads.
DeckResult<SharedDeckSnapshot> apply_peer_update(DeckSession& session, std::span<const std::uint8_t> update);
// The same decision and deck by the whole-deck route: a scratch copy hydrated
// from the full state takes the update, the whole deck is read back and
// checked, and the live document takes the difference. Kept as the reference
// the tried route is held to.
DeckResult<SharedDeckSnapshot> apply_peer_update_full(DeckSession& session, std::span<const std::uint8_t> update);

}  // namespace velmora::edit
