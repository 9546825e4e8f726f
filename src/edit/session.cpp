#include "edit/session.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <limits>

#include "crdt/integrate.hpp"
#include "crdt/store_copy.hpp"
#include "edit/bootstrap.hpp"
#include "edit/digest.hpp"
#include "edit/read_cache.hpp"
#include "edit/schema.hpp"
#include "edit/story.hpp"
#include "pptx/package/source.hpp"

namespace velmora::edit {

namespace {

using crdt::AnyValue;

constexpr std::uint64_t kCaptureTimeoutMs = 500;
// Any fixed value serves; it keeps nonces apart from bare counter mixes.
constexpr std::uint64_t kNonceConstant = 0x5A17C0DE9E3779B9ULL;

std::uint64_t splitmix64(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

std::uint64_t make_nonce(std::uint64_t client_id) {
  static std::atomic<std::uint64_t> opened{0};
  const std::uint64_t counter = opened.fetch_add(1) + 1;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  const std::uint64_t nanoseconds = ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
  const std::uint64_t rotated = (client_id << 32) | (client_id >> 32);
  return splitmix64(splitmix64(counter ^ rotated) ^ splitmix64(nanoseconds) ^ kNonceConstant);
}

// The six roots, with their kinds; hydration creates the missing ones.
struct RootSpec {
  std::string_view name;
  crdt::BranchKind kind;
};
constexpr RootSpec kRoots[] = {
    {kSlideOrderRoot, crdt::BranchKind::Array}, {kMetaRoot, crdt::BranchKind::Map},
    {kSlidesRoot, crdt::BranchKind::Map},       {kShapesRoot, crdt::BranchKind::Map},
    {kStoriesRoot, crdt::BranchKind::Map},      {kCommentsRoot, crdt::BranchKind::Map},
};

// The order and texts of the session build's root check.
constexpr std::pair<std::string_view, std::string_view> kRequiredRoots[] = {
    {kSlideOrderRoot, "missing slide order"}, {kSlidesRoot, "missing slides map"},
    {kShapesRoot, "missing shapes map"},      {kStoriesRoot, "missing stories map"},
    {kCommentsRoot, "missing comments map"},  {kMetaRoot, "missing meta map"},
};

}  // namespace

struct UndoReplay {
  // The stack the running step pops, and a copy of the item its current
  // transaction applies (the engine takes the item off the stack first).
  const std::vector<crdt::UndoStackItem>* stack = nullptr;
  std::optional<crdt::UndoStackItem> item;
  std::string origin;
};

namespace {

// The live map an entry now belongs in: its own parent, or the record that
// re-created that parent when an undo brought the record back; null when the
// record is gone.
crdt::Branch* live_entry_map(crdt::BlockStore& store, const crdt::Item& entry) {
  if (entry.parent.kind != crdt::ParentRef::Kind::Branch) return nullptr;
  crdt::Branch* parent = entry.parent.branch;
  if (parent->collected_owner) return nullptr;  // a collected record
  crdt::Item* owner = parent->item;
  while (owner && (owner->flags & crdt::kReplaced)) owner = store.find_item(*store.replacement_of(owner));
  if (owner) {
    if (owner->deleted() || owner->content.kind != crdt::ContentKind::NestedType) return nullptr;
    parent = owner->content.branch();
  }
  return parent->kind == crdt::BranchKind::Map ? parent : nullptr;
}

// Gives every member that this transaction of the step left without a value
// the newest value the step replaced there. The engine re-creates such a
// value only while no peer's write lies after it; when a concurrent write of
// a peer lost to the step's own, it does not, and the member would stay empty.
// A member already empty before the transaction is left alone.
void restore_emptied_members(crdt::WriteTransaction& txn, const crdt::UndoStackItem& step) {
  crdt::BlockStore& store = txn.store();
  struct Emptied {
    crdt::Branch* map;
    crdt::Item* entry;
    const crdt::AnyValue* value;
  };
  std::vector<Emptied> emptied;
  for (const crdt::BlockSlice& slice : crdt::collect_slices(store, step.deletions)) {
    crdt::Item* entry = slice.kind == crdt::Block::Kind::Item ? slice.item : nullptr;
    if (!entry || !entry->key || !entry->deleted() || entry->content.kind != crdt::ContentKind::ValueList) continue;
    const auto values = entry->content.values();
    // The newest value of the slice the step did not write itself.
    const crdt::AnyValue* value = nullptr;
    for (std::uint32_t i = slice.last + 1; i-- > slice.first && !value;) {
      if (i < values.size() && !step.insertions.contains(entry->id.client, entry->id.clock + i)) value = &values[i];
    }
    crdt::Branch* map = value ? live_entry_map(store, *entry) : nullptr;
    if (!map) continue;
    // The member's newest entry: none in a record this transaction re-created,
    // deleted by this transaction when it took the member's value.
    const crdt::Item* newest = map->map.find(*entry->key);
    if (newest) {
      const crdt::ItemId last = newest->last_id();
      if (!newest->deleted() || !txn.delete_set.contains(last.client, last.clock)) continue;
    }
    emptied.push_back({map, entry, value});
  }
  for (const Emptied& e : emptied) {
    // Of several values the step replaced in one member, the newest: the one
    // no other lies after (of one entry's slices, the last).
    const bool superseded = std::any_of(emptied.begin(), emptied.end(), [&](const Emptied& other) {
      if (&other == &e || other.map != e.map || *other.entry->key != *e.entry->key) return false;
      if (other.entry == e.entry) return &other > &e;
      for (const crdt::Item* right = e.entry->right; right; right = right->right)
        if (right == other.entry) return true;
      return false;
    });
    if (!superseded) (void)crdt::SharedMap(e.map).insert(txn, e.entry->key, *e.value);
  }
}

// Runs one step of the manager with the replay state pointing at its stack.
DeckResult<bool> replay_undo_step(DeckSession& session, bool undo) {
  UndoReplay& replay = *session.undoReplay;
  const auto& stack = undo ? session.undo->undo_stack() : session.undo->redo_stack();
  replay.stack = &stack;
  if (!stack.empty()) replay.item = stack.back();
  auto r = undo ? session.undo->undo() : session.undo->redo();
  replay.stack = nullptr;
  replay.item.reset();
  if (!r) return std::unexpected(engine_error(r.error()));
  return *r;
}

// Before each of the manager's transactions commits: restore what the item it
// applies left empty, then take a copy of the item the manager pops next
// should this transaction have changed nothing.
void on_replay_commit(UndoReplay& replay, crdt::WriteTransaction& txn) {
  if (!replay.stack || txn.origin() != replay.origin) return;
  if (replay.item) restore_emptied_members(txn, *replay.item);
  replay.item.reset();
  if (!replay.stack->empty()) replay.item = replay.stack->back();
}

}  // namespace

std::uint64_t UndoClock::system_milliseconds() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const std::int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

UndoClock::UndoClock(WallClock wall) : wall_(std::move(wall)), last_(wall_()) {}

std::uint64_t UndoClock::now() {
  std::lock_guard lock(mutex_);
  const std::uint64_t t = wall_();
  const std::uint64_t elapsed = t >= last_ ? t - last_ : 0;
  last_ = t;
  virtual_ = elapsed > UINT64_MAX - virtual_ ? UINT64_MAX : virtual_ + elapsed;
  return virtual_;
}

DeckError block_parent_error(const crdt::Error& error) {
  return DeckError::with_text(DeckErrorKind::InvalidUpdate, error.message);
}

DeckResult<void> hydrate_doc(crdt::Document& document, const std::vector<std::uint8_t>& update) {
  auto decoded = crdt::decode_update_v1(update);
  if (!decoded) return deck_failure(DeckErrorKind::InvalidUpdate, decoded.error());
  auto txn = document.transact_mut(std::string(kOriginHydrate));
  if (!txn) return std::unexpected(engine_error(txn.error()));
  if (auto r = crdt::integrate_update(*txn, std::move(*decoded)); !r) {
    return std::unexpected(block_parent_error(r.error()));
  }
  for (const RootSpec& root : kRoots) txn->get_or_insert_root(std::string(root.name), root.kind);
  return {};
}

DeckResult<SessionPtr> new_deck_session(crdt::Document document, std::uint64_t client_id,
                                        std::shared_ptr<std::atomic<std::uint64_t>> next_local_number,
                                        std::shared_ptr<const pptx::model::PptxPackage> package, std::uint64_t nonce,
                                        UndoClock::WallClock wall) {
  std::vector<crdt::Branch*> scope;
  scope.reserve(std::size(kRoots));
  {
    auto txn = document.transact();
    if (!txn) return std::unexpected(engine_error(txn.error()));
    for (const auto& [name, missing] : kRequiredRoots) {
      if (!txn->store().get_root(std::string(name))) return invalid_deck_state(std::string(missing));
    }
    for (const RootSpec& root : kRoots) scope.push_back(txn->store().get_root(std::string(root.name)));
  }
  auto session = std::make_unique<DeckSession>(document);
  session->undoClock = std::make_shared<UndoClock>(std::move(wall));
  crdt::UndoOptions options;
  options.tracked_origins = {crdt::origin_from_number(client_id)};
  options.capture_timeout_ms = kCaptureTimeoutMs;
  options.clock = [clock = session->undoClock] { return clock->now(); };
  auto undo = crdt::UndoManager::create(document, scope, std::move(options));
  if (!undo) return std::unexpected(engine_error(undo.error()));
  session->undo = std::move(*undo);
  session->undoReplay = std::make_shared<UndoReplay>();
  session->undoReplay->origin = session->undo->origin();
  crdt::ObserverSubscription replay_subscription;
  auto subscribed = document.with_events([&](crdt::DocumentEvents& events) {
    std::string key = crdt::origin_from_number(crdt::thread_random_u64());
    events.commit_start.apply_pending();
    events.commit_start.insert(key, [replay = std::weak_ptr(session->undoReplay)](crdt::WriteTransaction& txn) {
      if (auto state = replay.lock()) on_replay_commit(*state, txn);
    });
    replay_subscription = crdt::ObserverSubscription(std::move(key), events.commit_start.queue());
  });
  if (!subscribed) return deck_failure(DeckErrorKind::ObserverFailed, subscribed.error().message);
  session->undoReplaySubscription = std::move(replay_subscription);
  session->changeCount = std::make_shared<std::atomic<std::uint64_t>>(0);
  auto subscription = document.observe_after_transaction([count = session->changeCount](crdt::WriteTransaction& t) {
    if (t.changed_something()) count->fetch_add(1);
  });
  if (!subscription) return deck_failure(DeckErrorKind::ObserverFailed, subscription.error().message);
  session->changeSubscription = std::move(*subscription);
  session->readCache = VELMORA_TRY(watch_reads(document, session->readCacheSubscription));
  session->clientId = client_id;
  session->nextLocalNumber = std::move(next_local_number);
  session->package = std::move(package);
  session->nonce = nonce;
  return session;
}

namespace {

DeckResult<SessionPtr> open_session(std::shared_ptr<const pptx::model::PptxPackage> package, AnyValue fingerprint,
                                    std::uint64_t client_id, UndoClock::WallClock wall) {
  if (client_id == 0 || client_id > kMaxSessionClientId) {
    return std::unexpected(DeckError::invalid_client_id(client_id));
  }
  // The bootstrap replica (client 2^53 - 1) writes the deck straight into the
  // session's document, which then takes the caller's client id and a fresh
  // GUID. The store so filled holds the same blocks as one hydrated from the
  // bootstrap's full-state update, without that update, its decoded copy and
  // the bootstrap document beside it.
  crdt::Document document(crdt::DocumentOptions::with_client(crdt::kMaxClientId));
  VELMORA_TRY(bootstrap_deck(document, package, std::move(fingerprint)));
  {
    auto txn = document.transact_mut(std::string(kOriginBootstrap));
    if (!txn) return std::unexpected(engine_error(txn.error()));
    txn->store().client_id = client_id & crdt::kClientMask;
  }
  document.replace_options(
      std::make_shared<const crdt::DocumentOptions>(crdt::DocumentOptions::with_client(client_id)));
  VELMORA_TRY(check_opened_deck(document, *package));
  SessionPtr session =
      VELMORA_TRY(new_deck_session(std::move(document), client_id, std::make_shared<std::atomic<std::uint64_t>>(0),
                                   std::move(package), make_nonce(client_id), std::move(wall)));
  session->graphicsParse = true;
  return session;
}

}  // namespace

DeckResult<SessionPtr> open_deck_session(pptx::model::PptxPackage package, std::string fingerprint,
                                         std::uint64_t client_id, UndoClock::WallClock wall) {
  return open_session(std::make_shared<const pptx::model::PptxPackage>(std::move(package)),
                      AnyValue::string(std::move(fingerprint)), client_id, std::move(wall));
}

DeckResult<SessionPtr> open_source_deck_session(pptx::model::PptxPackage package, std::uint64_t client_id,
                                                UndoClock::WallClock wall) {
  auto shared = std::make_shared<const pptx::model::PptxPackage>(std::move(package));
  AnyValue fingerprint = AnyValue::deferred_string(
      [source = shared->source] { return sha256_hex(source ? source->archive : std::span<const std::uint8_t>()); });
  return open_session(std::move(shared), std::move(fingerprint), client_id, std::move(wall));
}

DeckResult<SessionPtr> copy_session(const DeckSession& live) {
  std::optional<crdt::Document> copied;
  {
    auto txn = live.document.transact();
    if (!txn) return SessionPtr();
    copied = crdt::clone_document(txn->store(), crdt::DocumentOptions::with_client(live.clientId));
  }
  if (!copied) return SessionPtr();
  return scratch_session(live, std::move(*copied));
}

DeckResult<SessionPtr> scratch_session(const DeckSession& live, crdt::Document document) {
  SessionPtr scratch =
      VELMORA_TRY(new_deck_session(std::move(document), live.clientId, live.nextLocalNumber, live.package, 0));
  share_kept_reads(live, *scratch);
  return scratch;
}

DeckResult<SessionPtr> fork_session(DeckSession& live) {
  if (live.copyForks) {
    if (SessionPtr scratch = VELMORA_TRY(copy_session(live))) return scratch;
  }
  const auto update = cached_state_update(live);
  if (!update) return invalid_deck_state("the live document is held by a write transaction");
  crdt::Document document(crdt::DocumentOptions::with_client(live.clientId));
  VELMORA_TRY(hydrate_doc(document, *update));
  return new_deck_session(std::move(document), live.clientId, live.nextLocalNumber, live.package, 0);
}

std::shared_ptr<const std::vector<std::uint8_t>> cached_state_update(DeckSession& session) {
  const std::uint64_t count = session.changeCount->load();
  if (session.cachedUpdate && session.cachedAt == count) return session.cachedUpdate;
  auto txn = session.document.transact();
  if (!txn) return session.cachedUpdate;
  session.cachedUpdate = std::make_shared<const std::vector<std::uint8_t>>(
      crdt::encode_state_as_update_v1(txn->store(), crdt::StateVector{}));
  session.cachedAt = count;
  return session.cachedUpdate;
}

std::string new_local_id(DeckSession& session, std::string_view prefix, const crdt::SharedMap* root) {
  while (true) {
    const std::uint64_t number = session.nextLocalNumber->fetch_add(1);
    std::string id = std::string(prefix) + ":" + std::to_string(session.clientId) + ":" + std::to_string(number);
    if (!root || !root->contains_key(id)) return id;
  }
}

crdt::Result<crdt::WriteTransaction> open_origin_transaction(DeckSession& session, EditOrigin origin) {
  switch (origin) {
    case EditOrigin::agent:
      return session.document.transact_mut(std::string(kOriginAgent));
    case EditOrigin::remote:
      return session.document.transact_mut(std::string(kOriginRemote));
    case EditOrigin::system:
      return session.document.transact_mut(std::string(kOriginSystem));
    default:
      return session.document.transact_mut_with_client_origin(session.clientId);
  }
}

std::uint64_t change_count(const DeckSession& session) { return session.changeCount->load(); }

bool graphics_parse(const DeckSession& session) { return session.graphicsParse && change_count(session) == 0; }

std::string version_token(const DeckSession& session) {
  // The nonce as 16 lower-case hex digits, then '-' and the change count:
  // every read answer carries it, so it is written by hand.
  static constexpr char kDigits[] = "0123456789abcdef";
  char text[16 + 1 + std::numeric_limits<std::uint64_t>::digits10 + 1];
  for (int i = 0; i < 16; ++i) text[i] = kDigits[(session.nonce >> (60 - 4 * i)) & 0xF];
  text[16] = '-';
  const auto end = std::to_chars(text + 17, text + sizeof text, change_count(session)).ptr;
  return std::string(text, end);
}

void undo_barrier(DeckSession& session) { session.undo->reset(); }

DeckResult<bool> undo_step(DeckSession& session) { return replay_undo_step(session, true); }

DeckResult<bool> redo_step(DeckSession& session) { return replay_undo_step(session, false); }

DeckResult<crdt::StateVector> document_state_vector(const crdt::Document& document) {
  auto txn = document.transact();
  if (!txn) return std::unexpected(engine_error(txn.error()));
  return txn->store().state_vector();
}

DeckResult<StagedUpdate> encode_staged_update(const crdt::Document& staged, const crdt::StateVector& live) {
  StagedUpdate out;
  {
    auto txn = staged.transact();
    if (!txn) return std::unexpected(engine_error(txn.error()));
    out.bytes = crdt::encode_diff_v1(txn->store(), live);
  }
  auto decoded = crdt::decode_update_v1(out.bytes);
  if (!decoded) return deck_failure(DeckErrorKind::InvalidUpdate, decoded.error());
  out.update = std::move(*decoded);
  return out;
}

DeckResult<void> commit_batch_transaction(DeckSession& live, crdt::Update update, HistoryMode mode) {
  undo_barrier(live);
  {
    auto txn = mode == HistoryMode::none ? live.document.transact_mut(std::string(kOriginHost))
                                         : live.document.transact_mut_with_client_origin(live.clientId);
    if (!txn) return std::unexpected(engine_error(txn.error()));
    // The batch's edits are this replica's own, made on the staged copy: the
    // live document takes them as the copy holds them, as it takes a local
    // edit, without cleaning format marks.
    txn->formatting_cleaned = true;
    if (auto r = crdt::integrate_update(*txn, std::move(update)); !r) {
      return std::unexpected(block_parent_error(r.error()));
    }
  }
  undo_barrier(live);
  return {};
}

}  // namespace velmora::edit
