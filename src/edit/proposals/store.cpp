#include "edit/proposals/store.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>
#include <map>

#include "edit/bootstrap.hpp"
#include "edit/deck_reads.hpp"
#include "edit/read_cache.hpp"
#include "edit/reader.hpp"
#include "edit/shape_edits.hpp"
#include "edit/story.hpp"
#include "edit/text_edits.hpp"

namespace velmora::edit::proposals {

namespace {

constexpr EditOrigin kLocal = EditOrigin::local;

// Whether the text holds a character outside Unicode White_Space.
bool has_visible_character(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) return true;
  }
  return false;
}

DeckResult<SharedDeckSnapshot> read_live_snapshot(const DeckSession& session) {
  return read_session_deck_shared(session);
}

const Proposal* find_proposal(const ProposalStore& store, std::string_view id) {
  const auto it =
      std::find_if(store.pending.begin(), store.pending.end(), [&](const Proposal& p) { return p.id == id; });
  return it == store.pending.end() ? nullptr : &*it;
}

// The cache entry of the id, taken out of the cache.
std::optional<PreviewCacheEntry> take_proposal_by_id(ProposalStore& store, std::string_view id) {
  const auto it =
      std::find_if(store.cache.begin(), store.cache.end(), [&](const PreviewCacheEntry& e) { return e.id == id; });
  if (it == store.cache.end()) return std::nullopt;
  PreviewCacheEntry entry = std::move(*it);
  store.cache.erase(it);
  return entry;
}

void write_cached_preview(std::string& out, const PreviewCacheEntry& entry) {
  write_proposal_preview_json(out, ProposalPreview{entry.proposal, entry.snapshot.copy()});
}

void cache_preview(ProposalStore& store, PreviewCacheEntry entry) {
  take_proposal_by_id(store, entry.id);
  store.cache.push_back(std::move(entry));
  if (store.cache.size() > kMaxCachedPreviews) store.cache.erase(store.cache.begin());
}

bool remove_proposal(ProposalStore& store, std::string_view id) {
  take_proposal_by_id(store, id);
  if (store.kept && store.kept->id == id) store.kept.reset();
  const std::size_t before = store.pending.size();
  std::erase_if(store.pending, [&](const Proposal& p) { return p.id == id; });
  return store.pending.size() < before;
}

// Stories read while applying a proposal, to find the style in force at an
// offset. The style at an offset depends only on the units up to it, and
// every text edit changes units at or after its start only, so a story read
// stays good for offsets below the start of every later edit of it. Edits
// written last first (as replacements of differing lengths must be) then
// read their story once.
struct ReadStory {
  StorySnapshot story;
  std::uint32_t goodBelow = std::numeric_limits<std::uint32_t>::max();
};
using ReadStories = std::map<std::string, ReadStory, std::less<>>;

// A replacement deletes the range and inserts the text at its start, in the
// edit's style or else in the style in force at the start before deleting.
DeckResult<TextStyle> replacement_style(DeckSession& scratch, const ReplaceTextEdit& e, ReadStories& read) {
  if (e.style) return *e.style;
  auto known = read.find(e.storyId);
  if (known == read.end() || e.start >= known->second.goodBelow) {
    StorySnapshot story = VELMORA_TRY(read_story_by_id(scratch, e.storyId));
    known = read.insert_or_assign(e.storyId, ReadStory{std::move(story)}).first;
  }
  return style_at_story_offset(known->second.story.paragraphs, e.start);
}

DeckResult<void> replace_text(DeckSession& scratch, const ReplaceTextEdit& e, ReadStories& read) {
  const TextStyle style = VELMORA_TRY(replacement_style(scratch, e, read));
  if (e.start != e.end) VELMORA_TRY(edit_delete_text(scratch, kLocal, e.storyId, e.start, e.end));
  if (!e.text.empty()) VELMORA_TRY(edit_insert_text(scratch, kLocal, e.storyId, e.start, e.text, style));
  return {};
}

DeckResult<void> apply_edit(DeckSession& scratch, const ProposalEdit& edit, ReadStories& read) {
  return std::visit(
      [&](const auto& e) -> DeckResult<void> {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ReplaceTextEdit>) {
          return replace_text(scratch, e, read);
        } else if constexpr (std::is_same_v<E, FormatTextEdit>) {
          VELMORA_TRY(edit_format_text(scratch, kLocal, e.storyId, e.start, e.end, e.patch));
        } else if constexpr (std::is_same_v<E, SetParagraphAlignmentEdit>) {
          VELMORA_TRY(edit_set_paragraph_alignment(scratch, kLocal, e.storyId, e.start, e.end, e.alignment));
        } else if constexpr (std::is_same_v<E, SetShapeRectEdit>) {
          const Rect rect{e.rect.x, e.rect.y, e.rect.width, e.rect.height};
          VELMORA_TRY(edit_set_shape_rect(scratch, kLocal, e.slideId, e.shapeId, rect));
        } else if constexpr (std::is_same_v<E, SetShapeFillEdit>) {
          VELMORA_TRY(edit_set_shape_fill(scratch, kLocal, e.slideId, e.shapeId, e.color));
        } else if constexpr (std::is_same_v<E, SetShapeStrokeEdit>) {
          const StrokeArguments stroke{e.stroke.color, e.stroke.widthPt};
          VELMORA_TRY(edit_set_shape_stroke(scratch, kLocal, e.slideId, e.shapeId, stroke));
        } else if constexpr (std::is_same_v<E, SetShapeAdjustEdit>) {
          VELMORA_TRY(edit_set_shape_adjust(scratch, kLocal, e.slideId, e.shapeId, e.adjustments));
        } else {
          VELMORA_TRY(edit_set_slide_notes(scratch, kLocal, e.slideId, e.text));
        }
        return {};
      },
      edit.as_variant());
}

// Applies one edit; a story read before keeps serving offsets below the
// edit's start only.
DeckResult<void> apply_edit_noting_stories(DeckSession& scratch, const ProposalEdit& edit, ReadStories& read) {
  VELMORA_TRY(apply_edit(scratch, edit, read));
  std::visit(
      [&](const auto& e) {
        if constexpr (requires { e.storyId; }) {
          if (auto known = read.find(e.storyId); known != read.end())
            known->second.goodBelow = std::min(known->second.goodBelow, e.start);
        }
      },
      edit.as_variant());
  return {};
}

// Keeps what a proposal just tried added to the deck when its edits minted no
// ids (the id counter still reads `counter_before`); drops the one kept
// before. Nothing is kept when the update cannot be written: accepting then
// applies the edits again.
void keep_fork(ProposalStore& store, const DeckSession& session, std::string id, std::uint64_t counter_before,
               const ProposalFork& fork, SharedDeckSnapshot live) {
  store.kept.reset();
  if (session.nextLocalNumber->load() != counter_before) return;
  const auto live_state = document_state_vector(session.document);
  if (!live_state) return;
  auto staged = encode_staged_update(fork.scratch->document, *live_state);
  if (!staged) return;
  store.kept =
      KeptFork{std::move(id), change_count(session), counter_before, std::move(staged->update), std::move(live)};
}

// The deck the kept proposal leaves (its cached preview) while the live deck
// and the id counter are as they were when it was tried; null otherwise.
const SharedDeckSnapshot* kept_result(const ProposalStore& store, const DeckSession& session, std::string_view id) {
  if (!store.kept || store.kept->id != id) return nullptr;
  const std::uint64_t version = change_count(session);
  if (store.kept->version != version || session.nextLocalNumber->load() != store.kept->nextLocalNumber) return nullptr;
  for (const PreviewCacheEntry& entry : store.cache)
    if (entry.id == id && entry.version == version) return &entry.snapshot;
  return nullptr;
}

// The proposal with its targets checked against the live deck and its
// changes described anew, and the deck it leaves; what it adds is kept.
ProposalResult<PreviewCacheEntry> refresh_preview(DeckSession& session, ProposalStore& store,
                                                  const Proposal& proposal) {
  SharedDeckSnapshot live = VELMORA_TRY(read_live_snapshot(session));
  const SlideList live_slides(live.slides);
  const std::uint64_t counter_before = session.nextLocalNumber->load();
  ProposalFork fork = VELMORA_TRY(apply_proposal_edits(session, live_slides, proposal.edits));
  PreviewCacheEntry preview{proposal.id, change_count(session), proposal, fork.snapshot};
  preview.proposal.staleTargets = stale_proposal_targets(live_slides, proposal.changes);
  preview.proposal.changes =
      VELMORA_TRY(collect_proposal_changes(live_slides, preview.snapshot.slides, proposal.edits));
  keep_fork(store, session, proposal.id, counter_before, fork, std::move(live));
  return preview;
}

}  // namespace

DeckResult<ProposalFork> apply_proposal_edits(DeckSession& live, const SlideList& slides,
                                              const std::vector<ProposalEdit>& edits) {
  for (const ProposalEdit& edit : edits) {
    const ProposalTarget target = VELMORA_TRY(proposal_edit_target(edit, slides));
    VELMORA_TRY(locate_proposal_target(slides, target));
  }
  TrialFork forked = VELMORA_TRY(fork_deck(live));
  ProposalFork fork{std::move(forked.trial), std::move(forked.scratch), {}};
  ReadStories read;
  for (const ProposalEdit& edit : edits) VELMORA_TRY(apply_edit_noting_stories(*fork.scratch, edit, read));
  fork.snapshot = VELMORA_TRY(load_fork_deck(live, fork.trial, *fork.scratch));
  return fork;
}

DeckResult<std::vector<ProposalChange>> collect_proposal_changes(const SlideList& live, const SlideList& after,
                                                                 const std::vector<ProposalEdit>& edits) {
  std::vector<ProposalTarget> targets;
  targets.reserve(edits.size());
  for (const ProposalEdit& edit : edits) targets.push_back(VELMORA_TRY(proposal_edit_target(edit, live)));
  std::sort(targets.begin(), targets.end());
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  std::vector<ProposalChange> changes;
  changes.reserve(targets.size());
  for (ProposalTarget& target : targets) {
    TargetState before = VELMORA_TRY(read_proposal_target_state(live, target));
    TargetState now = VELMORA_TRY(read_proposal_target_state(after, target));
    changes.push_back(ProposalChange{std::move(target.slideId), std::move(target.shapeId), std::move(before.shape),
                                     std::move(now.shape), std::move(before.text), std::move(now.text)});
  }
  return changes;
}

std::expected<std::string, ProposeFailure> propose_json(DeckSession& session, ProposalStore& store,
                                                        std::string_view request) {
  const auto refuse = [](std::string message) {
    return std::unexpected(ProposeFailure(ProposalError::invalid(std::move(message))));
  };
  if (request.size() > kMaxProposalRequestBytes)
    return refuse("a request holds at most " + std::to_string(kMaxProposalRequestBytes) + " bytes of JSON");
  auto read = parse_proposal_request(request);
  if (!read) return std::unexpected(ProposeFailure(std::move(read.error())));
  ProposalRequest& req = *read;
  if (!has_visible_character(req.agentId) || req.edits.empty() || req.edits.size() > kMaxProposalEdits)
    return refuse("an agent and 1 to " + std::to_string(kMaxProposalEdits) + " edits are required");
  if (store.pending.size() >= kMaxPendingProposals)
    return refuse(std::to_string(kMaxPendingProposals) + " proposals are already pending");

  const std::string id = "p" + std::to_string(store.counter + 1);
  const auto described = [&]() -> ProposalResult<PreviewCacheEntry> {
    SharedDeckSnapshot live = VELMORA_TRY(read_live_snapshot(session));
    const SlideList live_slides(live.slides);
    const std::uint64_t counter_before = session.nextLocalNumber->load();
    ProposalFork fork = VELMORA_TRY(apply_proposal_edits(session, live_slides, req.edits));
    std::vector<ProposalChange> changes =
        VELMORA_TRY(collect_proposal_changes(live_slides, fork.snapshot.slides, req.edits));
    keep_fork(store, session, id, counter_before, fork, std::move(live));
    Proposal proposal{id, std::move(req.agentId), std::move(req.note), std::move(req.edits), std::move(changes), {}};
    return PreviewCacheEntry{id, change_count(session), std::move(proposal), std::move(fork.snapshot)};
  }();
  if (!described) {
    store.kept.reset();
    return std::unexpected(ProposeFailure(described.error()));
  }

  ++store.counter;
  store.pending.push_back(described->proposal);
  std::string out;
  write_proposal_json(out, store.pending.back());
  cache_preview(store, std::move(*described));
  return out;
}

ProposalResult<std::string> proposals_json(const DeckSession& session, const ProposalStore& store) {
  const SharedDeckSnapshot live = VELMORA_TRY(read_live_snapshot(session));
  const SlideList live_slides(live.slides);
  std::vector<Proposal> listed = store.pending;
  for (Proposal& proposal : listed) proposal.staleTargets = stale_proposal_targets(live_slides, proposal.changes);
  std::string out;
  json::write_json(out, listed);
  return out;
}

ProposalResult<std::string> preview_proposal_json(DeckSession& session, ProposalStore& store, std::string_view id) {
  const Proposal* proposal = find_proposal(store, id);
  if (proposal == nullptr) return std::unexpected(ProposalError::not_found(id));
  const std::uint64_t version = change_count(session);
  std::string out;
  for (const PreviewCacheEntry& entry : store.cache) {
    if (entry.id != id || entry.version != version) continue;
    write_cached_preview(out, entry);
    return out;
  }
  take_proposal_by_id(store, id);
  PreviewCacheEntry preview = VELMORA_TRY(refresh_preview(session, store, *proposal));
  write_cached_preview(out, preview);
  cache_preview(store, std::move(preview));
  return out;
}

ProposalResult<ProposalFork> fork_proposal(DeckSession& session, const ProposalStore& store, std::string_view id) {
  const Proposal* proposal = find_proposal(store, id);
  if (proposal == nullptr) return std::unexpected(ProposalError::not_found(id));
  const SharedDeckSnapshot live = VELMORA_TRY(read_live_snapshot(session));
  return VELMORA_TRY(apply_proposal_edits(session, live.slides, proposal->edits));
}

ProposalResult<bool> accept_proposal(DeckSession& session, ProposalStore& store, std::string_view id, bool force) {
  const Proposal* proposal = find_proposal(store, id);
  if (proposal == nullptr) return std::unexpected(ProposalError::not_found(id));
  // The kept update, when it is still the one the edits would add, comes
  // with the deck it was tried on, which is then the live deck.
  const SharedDeckSnapshot* after = kept_result(store, session, id);
  std::optional<KeptFork> kept = std::exchange(store.kept, std::nullopt);
  const SharedDeckSnapshot live = after ? std::move(kept->live) : VELMORA_TRY(read_live_snapshot(session));
  std::vector<std::string> stale = stale_proposal_targets(live.slides, proposal->changes);
  if (!stale.empty() && !force) return std::unexpected(ProposalError::stale(std::move(stale)));
  crdt::Update update;
  if (after) {
    if (*after == live) {
      remove_proposal(store, id);
      return false;
    }
    update = std::move(kept->update);
  } else {
    ProposalFork fork = VELMORA_TRY(apply_proposal_edits(session, live.slides, proposal->edits));
    if (fork.snapshot == live) {
      remove_proposal(store, id);
      return false;
    }
    const crdt::StateVector live_state = VELMORA_TRY(document_state_vector(session.document));
    update = VELMORA_TRY(encode_staged_update(fork.scratch->document, live_state)).update;
  }
  VELMORA_TRY(commit_batch_transaction(session, std::move(update), HistoryMode::proposal));
  remove_proposal(store, id);
  return true;
}

bool reject_proposal(ProposalStore& store, std::string_view id) { return remove_proposal(store, id); }

}  // namespace velmora::edit::proposals
