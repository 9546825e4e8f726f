#include "edit/warm_copy.hpp"

#include <algorithm>

#include "crdt/commit.hpp"
#include "crdt/integrate.hpp"
#include "crdt/store_copy.hpp"
#include "crdt/trial.hpp"
#include "crdt/update.hpp"
#include "edit/bootstrap.hpp"
#include "edit/comments.hpp"
#include "edit/read_cache.hpp"
#include "edit/reader.hpp"
#include "edit/record_keys.hpp"
#include "edit/records.hpp"
#include "edit/schema.hpp"
#include "edit/session.hpp"
#include "edit/source_records.hpp"
#include "edit/story.hpp"
#include "edit/value_rules.hpp"
#include "pptx/model/package_json.hpp"

namespace velmora::edit {

void TouchedRecords::merge(TouchedRecords&& other) {
  everything |= other.everything;
  slideOrder |= other.slideOrder;
  meta |= other.meta;
  packageData |= other.packageData;
  comments |= other.comments;
  slides.merge(other.slides);
  shapes.merge(other.shapes);
  stories.merge(other.stories);
}

bool TouchedRecords::empty() const {
  return !everything && !slideOrder && !meta && !packageData && !comments && slides.empty() && shapes.empty() &&
         stories.empty();
}

namespace {

// Notes the top-level entry an item lies under: the chain of owning items up
// to a root, then the root's name and the entry's key. An item whose chain
// cannot be followed (a parent that is not a linked branch) touches
// everything, so the check never misses what it changed.
void touch_item(const crdt::Item& item, TouchedRecords& touched) {
  const crdt::Item* top = &item;
  const crdt::Branch* root = nullptr;
  for (std::size_t steps = 0; steps < 4096; ++steps) {
    if (top->parent.kind != crdt::ParentRef::Kind::Branch || !top->parent.branch) break;
    const crdt::Branch* parent = top->parent.branch;
    if (!parent->item) {
      root = parent;
      break;
    }
    top = parent->item;
  }
  if (!root || !root->name) {
    touched.everything = true;
    return;
  }
  const std::string_view name = *root->name;
  const std::string* key = top->key.get();
  if (name == kSlideOrderRoot) {
    touched.slideOrder = true;
  } else if (!key) {
    touched.everything = true;
  } else if (name == kSlidesRoot) {
    touched.slides.insert(*key);
  } else if (name == kShapesRoot) {
    touched.shapes.insert(*key);
  } else if (name == kStoriesRoot) {
    touched.stories.insert(*key);
  } else if (name == kMetaRoot) {
    touched.meta = true;
    if (*key == "packageJson") touched.packageData = true;
  } else if (name == kCommentsRoot) {
    touched.comments = true;
  } else {
    touched.everything = true;
  }
}

// What a transaction integrated or deleted, read before its commit collects
// the deleted content (and with it the parents of deleted items).
TouchedRecords touched_by(crdt::WriteTransaction& txn) {
  TouchedRecords touched;
  crdt::BlockStore& store = txn.store();
  for (const auto& slice : crdt::collect_slices(store, txn.insert_set)) {
    if (slice.kind == crdt::Block::Kind::Item && slice.item) touch_item(*slice.item, touched);
  }
  for (const auto& slice : crdt::collect_slices(store, txn.delete_set)) {
    if (slice.kind == crdt::Block::Kind::Item && slice.item) touch_item(*slice.item, touched);
  }
  return touched;
}

// Replays a live transaction on the copy. The live document cleaned what
// it took from peers before it committed, and never cleans its own edits,
// so the copy does not clean what it replays either.
DeckResult<void> integrate_noting(WarmCopy& warm, crdt::Update update) {
  auto txn = VELMORA_TRY(deck_result(warm.document.transact_mut(std::string(kOriginRemote))));
  txn.formatting_cleaned = true;
  if (auto r = crdt::integrate_update(txn, std::move(update)); !r)
    return std::unexpected(block_parent_error(r.error()));
  // A copy that notes its own transactions (the fork base) notes this one.
  if (!warm.ownSubscription) warm.touched.merge(touched_by(txn));
  return {};
}

// Every id the shape tree under `shape_id` lists, present or not: a record
// that appears later under one of them changes the slide's read.
void collect_listed(const crdt::SharedMap& shapes, std::string_view shape_id, std::unordered_set<std::string>& listed,
                    std::size_t depth) {
  if (!listed.insert(std::string(shape_id)).second || depth > kMaxShapeDepth) return;
  const auto record = get_map_nested_map(shapes, shape_id);
  if (!record) return;
  if (auto stories = get_map_listed_ids(*record, kRecordKeys.textStories)) {
    stories->each([&](std::string_view id) { listed.insert(std::string(id)); });
  }
  if (auto children = get_map_listed_ids(*record, kRecordKeys.children)) {
    children->each([&](std::string_view id) { collect_listed(shapes, id, listed, depth + 1); });
  }
}

// Reads the slide, or takes the read `same` keeps of it: a session whose
// document reads as the copy's does, with the same package.
DeckResult<WarmSlide> read_warm_slide(const SlideRoots& roots, const pptx::model::PptxPackage& package,
                                      const std::string& slide_id, const DeckSession* same) {
  WarmSlide slide;
  if (auto kept = same ? kept_slide_read(*same, slide_id) : std::nullopt) {
    slide.snapshot = std::move(kept->slide);
    slide.shapes = kept->shapes;
    slide.stories = kept->stories;
    slide.textBytes = kept->textBytes;
  } else {
    ReadBudget budget;
    slide.snapshot =
        std::make_shared<const SlideSnapshot>(VELMORA_TRY(read_slide_snapshot(roots, package, slide_id, budget)));
    slide.shapes = budget.shapes;
    slide.stories = budget.stories;
    slide.textBytes = budget.textBytes;
  }
  slide.listed.insert(slide_id);
  if (const auto record = get_map_nested_map(roots.slides, slide_id)) {
    if (auto order = get_slide_shapes_array(*record)) {
      for (const std::string& id : list_array_strings(*order)) collect_listed(roots.shapes, id, slide.listed, 1);
    }
  }
  return slide;
}

DeckResult<void> charge_total(std::uint64_t& total, std::uint64_t amount, std::uint64_t cap, const char* what) {
  total += amount;
  if (total > cap) return invalid_deck_state("one deck read exceeds " + std::to_string(cap) + " " + what);
  return {};
}

bool slide_is_touched(const std::string& id, const WarmSlide& slide, const TouchedRecords& touched) {
  if (touched.slides.contains(id)) return true;
  for (const std::string& shape : touched.shapes) {
    if (slide.listed.contains(shape)) return true;
  }
  for (const std::string& story : touched.stories) {
    if (slide.listed.contains(story)) return true;
  }
  return false;
}

void gather_shape_ids(const std::vector<ShapeSnapshot>& tree, std::vector<std::string>& ids) {
  for (const ShapeSnapshot& shape : tree) {
    ids.push_back(shape.id);
    gather_shape_ids(shape.children, ids);
  }
}

// The value rules over the slides read anew (every slide when `everything`)
// and, when they changed, the comments, each record compared with the record
// of the same id in the live document. The slides not read anew read as the
// live document reads them, so the rules pass them as they pass an unchanged
// record; the live slides compared with are the ones read anew and every one
// holding a shape they hold, so each shape finds the record it was. A value
// the source file holds is held as on the whole-deck route.
DeckResult<void> check_new_values(const DeckSession& session, const SharedDeckSnapshot& deck,
                                  const std::vector<std::string>& order,
                                  const std::unordered_map<std::string, WarmSlide>& fresh, bool everything,
                                  bool comments) {
  DeckSnapshot changed;
  std::vector<std::string> ids, shapes;
  for (const std::string& id : order) {
    const auto read = fresh.find(id);
    if (read == fresh.end()) continue;
    ids.push_back(id);
    changed.slides.push_back(*read->second.snapshot);
    gather_shape_ids(read->second.snapshot->shapes, shapes);
  }
  if (comments || everything) changed.comments = deck.comments;
  const DeckSnapshot before =
      VELMORA_TRY(everything ? read_session_deck(session) : read_session_slides_around(session, ids, shapes));
  SourceRecords sources(session.package.get());
  return check_deck_values(changed, &before, &sources);
}

// A block-for-block copy of the live document while it has never held a
// deletion: its blocks are then the ones a document built from its full
// state holds, whose collection and merging only ever differ where
// something was deleted. None when the live document holds a deletion (or
// anything a copy does not carry).
DeckResult<std::optional<crdt::Document>> copy_of_undeleted(const DeckSession& session) {
  auto txn = session.document.transact();
  if (!txn) return invalid_deck_state("the live document is held by a write transaction");
  const crdt::BlockStore& store = txn->store();
  if (!crdt::store_deleted_ids(store).empty()) return std::optional<crdt::Document>();
  return crdt::clone_document(store, crdt::DocumentOptions::with_client(session.clientId));
}

// Whether the live document holds exactly this package data. Its reads take
// the package from the session, whatever the bytes, so a copy holding the
// same bytes reads with the session's package as well, without parsing.
bool live_holds_package_data(const DeckSession& session, const crdt::AnyValue& bytes) {
  if (!session.package) return false;
  auto txn = session.document.transact();
  if (!txn) return false;
  const auto meta = get_root_map(txn->store(), kMetaRoot);
  if (!meta) return false;
  const auto data = meta->get("packageJson");
  if (!data || !data->is_any() || data->value.kind() != crdt::AnyValue::Kind::Buffer) return false;
  return data->value.shares_payload(bytes) || data->value.as_buffer() == bytes.as_buffer();
}

}  // namespace

namespace {

// Makes a copy of the live document in the slot when it holds none, which
// follows the live document from then on.
DeckResult<WarmCopy*> ensure_follower(DeckSession& session, std::shared_ptr<WarmCopy>& slot) {
  if (slot) return slot.get();
  auto copied = copy_of_undeleted(session);
  if (!copied) return std::unexpected(std::move(copied.error()));
  std::shared_ptr<WarmCopy> warm;
  if (*copied) {
    warm = std::make_shared<WarmCopy>(std::move(**copied));
  } else {
    const auto state = cached_state_update(session);
    if (!state) return invalid_deck_state("the live document is held by a write transaction");
    warm = std::make_shared<WarmCopy>(crdt::Document(crdt::DocumentOptions::with_client(session.clientId)));
    VELMORA_TRY(hydrate_doc(warm->document, *state));
  }
  warm->touched.everything = true;
  warm->queued = std::make_shared<std::vector<std::vector<std::uint8_t>>>();
  warm->skipLive = std::make_shared<bool>(false);
  crdt::ObserverSubscription subscription;
  auto subscribed = session.document.with_events([&](crdt::DocumentEvents& events) {
    std::string key = crdt::origin_from_number(crdt::thread_random_u64());
    events.update_v1.apply_pending();
    events.update_v1.insert(key, [queued = std::weak_ptr(warm->queued), skip = std::weak_ptr(warm->skipLive)](
                                     crdt::WriteTransaction&, const std::vector<std::uint8_t>& update) {
      auto to = queued.lock();
      auto skipping = skip.lock();
      if (to && !(skipping && *skipping)) to->push_back(update);
    });
    subscription = crdt::ObserverSubscription(std::move(key), events.update_v1.queue());
  });
  if (!subscribed) return deck_failure(DeckErrorKind::ObserverFailed, subscribed.error().message);
  warm->liveSubscription = std::move(subscription);
  slot = std::move(warm);
  return slot.get();
}

}  // namespace

DeckResult<WarmCopy*> ensure_warm_copy(DeckSession& session) { return ensure_follower(session, session.warm); }

DeckResult<void> replay_live_changes(WarmCopy& warm) {
  std::vector<std::vector<std::uint8_t>> queued = std::move(*warm.queued);
  warm.queued->clear();
  for (const auto& bytes : queued) {
    auto decoded = crdt::decode_update_v1(bytes.data(), bytes.size());
    if (!decoded) return deck_failure(DeckErrorKind::InvalidUpdate, decoded.error());
    VELMORA_TRY(integrate_noting(warm, std::move(*decoded)));
  }
  return {};
}

DeckResult<std::optional<std::vector<std::uint8_t>>> integrate_on_warm(WarmCopy& warm, crdt::Update update) {
  auto txn = VELMORA_TRY(deck_result(warm.document.transact_mut(std::string(kOriginRemote))));
  const crdt::BlockStore& store = txn.store();
  const bool waited = store.pending_update || store.pending_delete_set;
  if (auto r = crdt::integrate_update(txn, std::move(update)); !r)
    return std::unexpected(block_parent_error(r.error()));
  warm.touched.merge(touched_by(txn));
  // Written once the commit has merged the blocks and tidied the formatting,
  // as the whole difference would be written.
  txn.commit();
  // The copy as first made from the full state may hold deletions of its
  // own anywhere: the live document then takes the whole difference once.
  const bool whole = waited || warm.owesAll || store.pending_update || store.pending_delete_set;
  warm.owesAll = false;
  if (whole) return std::nullopt;
  return crdt::encode_transaction_runs_v1(txn);
}

std::optional<TrialFork> fork_on_trial(DeckSession& session) {
  // What waits in the live document is part of a fork made from its full
  // state, but a base that follows its transactions never holds it: such a
  // fork is made as before.
  if (holds_waiting(session.document)) return std::nullopt;
  // A base that cannot be made, followed or forked is dropped, and the fork
  // is made as it would be without one.
  const auto base = ensure_follower(session, session.forkBase);
  if (!base || !replay_live_changes(**base)) {
    session.forkBase.reset();
    return std::nullopt;
  }
  WarmCopy& copy = **base;
  if (!copy.ownSubscription) {
    auto subscribed =
        copy.document.observe_after_transaction([noted = std::weak_ptr(session.forkBase)](crdt::WriteTransaction& txn) {
          if (auto to = noted.lock()) to->touched.merge(touched_by(txn));
        });
    if (!subscribed) {
      session.forkBase.reset();
      return std::nullopt;
    }
    copy.ownSubscription = std::move(*subscribed);
    copy.touched.everything = true;
  }
  // The base's reads are brought up to the live deck (what the live
  // transactions replayed since touched), so that the trial's deck can be
  // read from them and what the trial touches. A live deck that fails the
  // check is read whole on each fork instead.
  if (session.package && (!copy.read || !copy.touched.empty())) {
    if (!check_warm_deck(copy, session, WarmCheck::base)) {
      copy.read = false;
      copy.touched.everything = true;
    }
  }
  copy.readBeforeTrial = session.package && copy.read && copy.touched.empty();
  {
    auto txn = copy.document.transact();
    if (!txn || !crdt::begin_trial(txn->store_mut())) return std::nullopt;
  }
  TrialFork fork{ForkTrial(session), nullptr};
  auto scratch = scratch_session(session, (*base)->document);
  if (!scratch) return std::nullopt;
  fork.scratch = std::move(*scratch);
  return fork;
}

DeckResult<TrialFork> fork_deck(DeckSession& session) {
  if (session.copyForks) {
    if (auto trial = fork_on_trial(session)) return std::move(*trial);
  }
  return TrialFork{ForkTrial(), VELMORA_TRY(fork_session(session))};
}

void ForkTrial::end() {
  DeckSession* session = std::exchange(live, nullptr);
  if (!session || !session->forkBase) return;
  WarmCopy& base = *session->forkBase;
  bool taken_back = false;
  {
    auto txn = base.document.transact();
    taken_back = txn && crdt::end_trial(txn->store_mut());
  }
  if (!taken_back) {
    session->forkBase.reset();
    return;
  }
  // The base is back where the trial began: what the trial touched is gone.
  base.touched = {};
  base.touched.everything = !base.readBeforeTrial;
  base.readBeforeTrial = false;
}

DeckResult<SharedDeckSnapshot> load_fork_deck(DeckSession& live, const ForkTrial& trial, const DeckSession& scratch) {
  if (trial.running() && live.forkBase && live.forkBase->readBeforeTrial)
    return check_warm_deck(*live.forkBase, live, WarmCheck::trial);
  return load_session_deck(scratch);
}

bool holds_waiting(const crdt::Document& document) {
  auto txn = document.transact();
  if (!txn) return true;
  return txn->store().pending_update || txn->store().pending_delete_set;
}

DeckResult<SharedDeckSnapshot> check_warm_deck(WarmCopy& warm, const DeckSession& session, WarmCheck mode) {
  const bool keeps = mode != WarmCheck::trial;
  TouchedRecords touched = std::move(warm.touched);
  warm.touched = {};
  const bool everything = touched.everything || !warm.read;
  auto txn = warm.document.transact();
  if (!txn) return std::unexpected(engine_error(txn.error()));
  const crdt::BlockStore& store = txn->store();
  const crdt::SharedValue data = VELMORA_TRY(checked_package_data(store));
  const crdt::SharedMap meta = VELMORA_TRY(get_root_map(store, kMetaRoot));
  // The package and the order read here replace the copy's own only when
  // the check keeps what it read.
  bool rereads = everything;
  std::shared_ptr<const pptx::model::PptxPackage> package_read = warm.package;
  if ((everything || touched.packageData || !package_read) && live_holds_package_data(session, data.value)) {
    if (package_read != session.package) {
      package_read = session.package;
      rereads = true;
    }
  } else if (everything || touched.packageData || !package_read) {
    auto parsed = pptx::model::parse_package_json(data.value.as_buffer());
    if (!parsed) return invalid_deck_state(parsed.error().display());
    if (!package_read || !(*parsed == *package_read)) {
      package_read = std::make_shared<const pptx::model::PptxPackage>(std::move(*parsed));
      rereads = true;
    }
  }
  const pptx::model::PptxPackage& package = *package_read;
  const SlideRoots roots = VELMORA_TRY(get_slide_roots(store));
  // The order names the slides whose records exist, each once: it changes
  // with the order and with a slide record made or removed.
  std::optional<std::vector<std::string>> order_read;
  if (rereads || touched.slideOrder || !touched.slides.empty()) {
    order_read = live_array_ids(VELMORA_TRY(get_slide_order(store)), roots.slides);
  }
  const std::vector<std::string>& order = order_read ? *order_read : warm.order;
  // The fork base reads as the live document does when its reads are
  // brought up to it: a slide the live session keeps a read of is that read.
  const DeckSession* same = mode == WarmCheck::base && package_read == session.package ? &session : nullptr;
  // Slides read anew replace their entries only once the whole check passes:
  // a refused update drops the copy, and an accepted one keeps every read.
  std::unordered_map<std::string, WarmSlide> fresh;
  std::uint64_t shapes = 0, stories = 0, text_bytes = 0;
  for (const std::string& id : order) {
    const auto cached = warm.slides.find(id);
    const WarmSlide* slide = nullptr;
    if (rereads || cached == warm.slides.end() || slide_is_touched(id, cached->second, touched)) {
      auto [entry, inserted] = fresh.insert_or_assign(id, VELMORA_TRY(read_warm_slide(roots, package, id, same)));
      slide = &entry->second;
    } else {
      slide = &cached->second;
    }
    VELMORA_TRY(charge_total(shapes, slide->shapes, kMaxShapesPerRead, "shape snapshots"));
    VELMORA_TRY(charge_total(stories, slide->stories, kMaxStoriesPerRead, "story snapshots"));
    VELMORA_TRY(charge_total(text_bytes, slide->textBytes, kMaxStoryTextBytesPerRead, "bytes of story text"));
  }
  SharedDeckSnapshot deck;
  deck.widthEmu = VELMORA_TRY(get_required_integer(meta, "widthEmu"));
  deck.heightEmu = VELMORA_TRY(get_required_integer(meta, "heightEmu"));
  deck.commentFlavor = VELMORA_TRY(read_comment_flavor(store));
  deck.comments = VELMORA_TRY(list_comments(store));
  VELMORA_TRY(check_dimensions(deck.widthEmu, deck.heightEmu));
  // Only the touched stories, unless everything is read again; a touched
  // story that fails sends the check through every story in the full
  // check's order, so that the fault reported is the one it reports.
  const crdt::SharedMap story_map = VELMORA_TRY(get_root_map(store, kStoriesRoot));
  const auto story_fails = [&](const std::string& id) {
    const auto value = story_map.get(id);
    if (!value) return false;
    if (value->kind != crdt::SharedValue::Kind::Text || !value->branch) return true;
    return !check_story_marks(crdt::SharedText(value->branch), id);
  };
  if (rereads || std::ranges::any_of(touched.stories, story_fails)) VELMORA_TRY(check_every_story(store));
  // Shape records that no slide lists are read as the full check reads them:
  // the touched ones; all of them, in the full check's order, when one fails
  // or everything is read, so that the fault reported is the one it reports.
  // A touched shape that some slide lists is listed by a slide read anew: a
  // kept read listing it would have counted as touched.
  bool unlisted_failed = rereads;
  for (const std::string& id : touched.shapes) {
    if (unlisted_failed) break;
    const bool listed = std::ranges::any_of(fresh, [&](const auto& read) { return read.second.listed.contains(id); });
    if (!listed && !check_unlisted_shape(roots.shapes, id)) unlisted_failed = true;
  }
  if (unlisted_failed) {
    std::unordered_set<std::string_view> listed;
    for (const std::string& id : order) {
      const auto found = fresh.find(id);
      const WarmSlide& read = found != fresh.end() ? found->second : warm.slides.at(id);
      listed.insert(read.listed.begin(), read.listed.end());
    }
    VELMORA_TRY(check_unlisted_shapes(roots.shapes, [&](std::string_view id) { return listed.contains(id); }));
  }
  if (mode == WarmCheck::update) VELMORA_TRY(check_new_values(session, deck, order, fresh, rereads, touched.comments));
  deck.slides.reserve(order.size());
  for (const std::string& id : order) {
    const auto read = fresh.find(id);
    deck.slides.push_back(read != fresh.end() ? read->second.snapshot : warm.slides.at(id).snapshot);
  }
  if (!keeps) return deck;
  warm.package = std::move(package_read);
  if (order_read) warm.order = std::move(*order_read);
  if (rereads) warm.slides.clear();
  for (auto& [id, slide] : fresh) warm.slides.insert_or_assign(id, std::move(slide));
  if (warm.slides.size() > warm.order.size()) {
    std::unordered_set<std::string_view> kept(warm.order.begin(), warm.order.end());
    std::erase_if(warm.slides, [&](const auto& entry) { return !kept.contains(entry.first); });
  }
  warm.read = true;
  return deck;
}

}  // namespace velmora::edit
