#include "edit/update_trial.hpp"

#include <algorithm>
#include <memory>
#include <unordered_set>

#include "crdt/commit.hpp"
#include "crdt/integrate.hpp"
#include "crdt/item.hpp"
#include "crdt/update.hpp"
#include "edit/bootstrap.hpp"
#include "edit/live_trial.hpp"
#include "edit/read_cache.hpp"
#include "edit/reader.hpp"
#include "edit/schema.hpp"
#include "edit/session.hpp"
#include "edit/source_records.hpp"
#include "edit/story.hpp"
#include "edit/touched_records.hpp"
#include "edit/value_rules.hpp"

namespace velmora::edit {

namespace {

bool waits(const crdt::BlockStore& store) { return store.pending_update || store.pending_delete_set; }

// Whether the transaction placed an item inside a deleted record. The
// whole-deck route's copy, built from the full state, holds such a record
// collected and takes the item as collected too, where the live document,
// whose undo history may keep the record for an undo, takes it as a deleted
// item: the live document would then hold another form of it than that
// route gives it.
bool placed_in_deleted_record(crdt::WriteTransaction& txn) {
  for (const auto& slice : crdt::collect_slices(txn.store(), txn.insert_set)) {
    if (slice.kind != crdt::Block::Kind::Item || !slice.item) continue;
    const crdt::Branch* parent = crdt::parent_branch(slice.item);
    if (parent && parent->item && parent->item->deleted()) return true;
  }
  return false;
}

// The checks every read of a deck makes, over what the update touched: the
// deck's own members and package data, the touched stories and the touched
// shape records that no slide lists. A touched record that fails sends the
// check through every record in the whole check's order, so that the fault
// reported is the one it reports.
DeckResult<void> check_touched(const crdt::BlockStore& store, const ReadCache& view, const TrialDeck& read,
                               const TouchedRecords& touched) {
  VELMORA_TRY(check_dimensions(read.deck.widthEmu, read.deck.heightEmu));
  const crdt::SharedMap stories = VELMORA_TRY(get_root_map(store, kStoriesRoot));
  const auto story_fails = [&](const std::string& id) {
    const auto value = stories.get(id);
    if (!value) return false;
    if (value->kind != crdt::SharedValue::Kind::Text || !value->branch) return true;
    return !check_story_marks(crdt::SharedText(value->branch), id);
  };
  if (read.whole || std::ranges::any_of(touched.stories, story_fails)) VELMORA_TRY(check_every_story(store));
  const crdt::SharedMap shapes = VELMORA_TRY(get_root_map(store, kShapesRoot));
  const bool every_shape = read.whole || std::ranges::any_of(touched.shapes, [&](const std::string& id) {
                             return !view_lists_shape(view, id) && !check_unlisted_shape(shapes, id);
                           });
  if (every_shape) VELMORA_TRY(check_shapes_unlisted_by(store, read.deck.slides));
  return {};
}

void gather_shape_ids(const std::vector<ShapeSnapshot>& tree, std::vector<std::string>& ids) {
  for (const ShapeSnapshot& shape : tree) {
    ids.push_back(shape.id);
    gather_shape_ids(shape.children, ids);
  }
}

}  // namespace

DeckResult<std::optional<TriedUpdate>> try_peer_update(DeckSession& session, crdt::Update update) {
  constexpr std::nullopt_t undecided = std::nullopt;
  if (!session.package) return undecided;
  // The trial reads through the session's kept reads, brought up to the
  // live deck first (nothing to read when nothing changed since the last
  // read).
  if (!read_session_deck_shared(session)) return undecided;
  const std::shared_ptr<ReadCache> view = view_kept_reads(session);
  if (!view) return undecided;
  auto trial = VELMORA_TRY(LiveTrial::begin(session));
  if (!trial) return undecided;
  DeckResult<std::optional<TriedUpdate>> tried = [&]() -> DeckResult<std::optional<TriedUpdate>> {
    TriedUpdate tried;
    TouchedRecords touched;
    {
      auto txn = VELMORA_TRY(deck_result(session.document.transact_mut(std::string(kOriginRemote))));
      if (auto r = crdt::integrate_update(txn, std::move(update)); !r)
        return std::unexpected(block_parent_error(r.error()));
      if (placed_in_deleted_record(txn)) return undecided;
      touched = touched_by(txn);
      note_trial_changes(*view, txn);
      // Written once the commit has merged the blocks and tidied the format
      // marks, as the whole-deck route's difference would be written.
      txn.commit();
      if (waits(txn.store())) return undecided;
      tried.runs = crdt::encode_transaction_runs_v1(txn);
    }
    if (touched.everything || touched.packageData) return undecided;
    auto txn = session.document.transact();
    if (!txn) return std::unexpected(engine_error(txn.error()));
    VELMORA_TRY(checked_package_data(txn->store()));
    TrialDeck read = VELMORA_TRY(read_trial_deck(*view, txn->store(), *session.package));
    VELMORA_TRY(check_touched(txn->store(), *view, read, touched));
    tried.deck = std::move(read.deck);
    tried.fresh = std::move(read.fresh);
    tried.everything = read.whole;
    tried.comments = touched.comments;
    return tried;
  }();
  // Taken back whatever the outcome.
  VELMORA_TRY(trial->end());
  return tried;
}

DeckResult<void> check_tried_values(const DeckSession& session, const TriedUpdate& tried) {
  DeckSnapshot changed;
  std::vector<std::string> shapes;
  const std::unordered_set<std::string_view> fresh(tried.fresh.begin(), tried.fresh.end());
  for (const SharedSlideSnapshot& slide : tried.deck.slides) {
    if (!fresh.contains(slide->id)) continue;
    changed.slides.push_back(*slide);
    gather_shape_ids(slide->shapes, shapes);
  }
  if (tried.comments || tried.everything) changed.comments = tried.deck.comments;
  const DeckSnapshot before = VELMORA_TRY(tried.everything ? read_session_deck(session)
                                                           : read_session_slides_around(session, tried.fresh, shapes));
  SourceRecords sources(session.package.get());
  return check_deck_values(changed, &before, &sources);
}

}  // namespace velmora::edit
