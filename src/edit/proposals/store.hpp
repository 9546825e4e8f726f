#pragma once
// The pending proposals of one presentation, kept beside its deck session
// (never in the collaborative document: they are neither saved nor seen by
// peers), and the operations on them. Proposing tries the edits on a scratch
// copy of the deck and stores the proposal with its described changes;
// accepting checks that no target changed, tries the edits again on a fresh
// copy of the deck as it is then and commits the copy's difference as one
// local undo step. Every failure leaves the store, its counter, the deck and
// its version as they were, and drops the copy.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "edit/proposals/proposal.hpp"
#include "edit/proposals/targets.hpp"
#include "edit/session.hpp"
#include "edit/warm_copy.hpp"
#include "json/error.hpp"

namespace velmora::edit::proposals {

inline constexpr std::size_t kMaxPendingProposals = 64;
inline constexpr std::size_t kMaxProposalEdits = 256;
inline constexpr std::size_t kMaxProposalRequestBytes = 16777216;
// Previews kept at once; an entry dropped is recomputed on its next preview.
inline constexpr std::size_t kMaxCachedPreviews = 16;

// A preview as cached: the deck the proposal leaves shares its slide reads
// with the fork it was read from (a ProposalPreview copies them when written).
struct PreviewCacheEntry {
  std::string id;
  std::uint64_t version = 0;  // the deck's change count when computed
  Proposal proposal;
  SharedDeckSnapshot snapshot;
};

// What the proposal tried last added to the deck, with the deck's change
// count, the id counter and the snapshot of the deck it was tried on. While
// the count and the counter still hold, the deck is the one the edits were
// tried on and they minted no ids, so applying them again would add this same
// update: accepting commits it instead, and takes the snapshot for the
// deck's.
struct KeptFork {
  std::string id;
  std::uint64_t version = 0;
  std::uint64_t nextLocalNumber = 0;
  crdt::Update update;
  SharedDeckSnapshot live;
};

struct ProposalStore {
  std::vector<Proposal> pending;         // creation order
  std::vector<PreviewCacheEntry> cache;  // oldest first
  std::uint64_t counter = 0;             // the number of the last stored proposal
  std::optional<KeptFork> kept;
};

// A scratch copy of the deck with a proposal's edits applied, and its
// snapshot. Rendering a proposal lays a slide of it out. The copy may be a
// trial on the session's fork base (fork_deck), taken back when the fork
// ends after its scratch session: the live deck must not change meanwhile.
struct ProposalFork {
  ForkTrial trial;
  SessionPtr scratch;
  SharedDeckSnapshot snapshot;
};

// Why a request got no proposal: its text is not a request (raised with the
// reader's message and position) or a proposal failure.
using ProposeFailure = std::variant<json::Error, ProposalError>;

// The stored proposal's JSON.
std::expected<std::string, ProposeFailure> propose_json(DeckSession& session, ProposalStore& store,
                                                        std::string_view request);
// The pending proposals as a JSON array, each with its stale targets.
ProposalResult<std::string> proposals_json(const DeckSession& session, const ProposalStore& store);
// {"proposal": ..., "snapshot": ...}: the proposal checked against the deck
// and the deck as it would leave it; answered from the cache while the deck
// is unchanged.
ProposalResult<std::string> preview_proposal_json(DeckSession& session, ProposalStore& store, std::string_view id);
// The deck as the pending proposal would leave it, on a fresh fork.
ProposalResult<ProposalFork> fork_proposal(DeckSession& session, const ProposalStore& store, std::string_view id);
// True when the deck changed (the presentation is then edited); false when
// the edits changed nothing. Either way the proposal is no longer pending.
ProposalResult<bool> accept_proposal(DeckSession& session, ProposalStore& store, std::string_view id, bool force);
// Whether a pending proposal had the id.
bool reject_proposal(ProposalStore& store, std::string_view id);

// Checks every edit's target on the slides, then applies the edits in order
// on a fork of the live deck (fork_deck) with the local origin and reads the
// fork back.
DeckResult<ProposalFork> apply_proposal_edits(DeckSession& live, const SlideList& slides,
                                              const std::vector<ProposalEdit>& edits);
// One change per distinct target, in target order: its state on the live
// slides and on the slides the edits leave.
DeckResult<std::vector<ProposalChange>> collect_proposal_changes(const SlideList& live, const SlideList& after,
                                                                 const std::vector<ProposalEdit>& edits);

}  // namespace velmora::edit::proposals
