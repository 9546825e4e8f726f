#pragma once
// Exchanging state with peers: this replica's state vector, the update a
// peer's state vector lacks, and applying a peer's update. An update is first
// applied to a copy and the resulting deck checked; only then does the live
// document take it, so a refused update changes nothing.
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
// history. The update is checked on the session's warm copy, re-reading only
// what it touched; a refusal drops the copy and changes nothing live. The
// deck shares its slide reads with the copy, so it copies no slide.
DeckResult<SharedDeckSnapshot> apply_peer_update(DeckSession& session, std::span<const std::uint8_t> update);
// The same decision and deck by the whole-deck route: a scratch copy hydrated
// from the full state takes the update, the whole deck is read back and
// checked, and the live document takes the difference. Kept as the reference
// the warm check is held to.
DeckResult<SharedDeckSnapshot> apply_peer_update_full(DeckSession& session, std::span<const std::uint8_t> update);

}  // namespace velmora::edit
