#pragma once
// Exchanging state with peers: this replica's state vector, the update a
// peer's state vector lacks, and applying a peer's update. An update is first
// applied to a scratch copy and the resulting deck checked; only then does
// the live document take the difference, so a refused update changes nothing.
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
// history.
DeckResult<DeckSnapshot> apply_peer_update(DeckSession& session, std::span<const std::uint8_t> update);

}  // namespace velmora::edit
