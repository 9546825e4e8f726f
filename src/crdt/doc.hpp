#pragma once
// Documents, the block store, the store lock and transactions.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "crdt/block.hpp"
#include "crdt/error.hpp"
#include "crdt/observer.hpp"

namespace velmora::crdt {

inline constexpr ClientId kMaxClientId = kClientMask;  // 2^53 - 1

// Next clock expected from each client.
struct StateVector {
  std::unordered_map<ClientId, std::uint32_t> clocks;

  std::uint32_t get(ClientId c) const {
    auto it = clocks.find(c);
    return it == clocks.end() ? 0 : it->second;
  }
  void set_min(ClientId c, std::uint32_t clock) {
    auto [it, inserted] = clocks.try_emplace(c, clock);
    if (!inserted && clock < it->second) it->second = clock;
  }
  void set_max(ClientId c, std::uint32_t clock) {
    auto [it, inserted] = clocks.try_emplace(c, clock);
    if (!inserted && clock > it->second) it->second = clock;
  }
  bool operator==(const StateVector& o) const { return clocks == o.clocks; }
};

struct DocumentOptions {
  ClientId client_id = 1;
  std::string guid;
  std::optional<std::string> collection_id;
  OffsetKind offset_kind = OffsetKind::Utf16;
  bool skip_gc = false;
  bool auto_load = false;
  bool should_load = true;
  bool cleanup_formatting = true;

  // The options of the documents this system creates: a fresh GUID, UTF-16
  // offsets, garbage collection and formatting cleanup on.
  static DocumentOptions with_client(ClientId client);
};

// The options as a value (used for nested documents inside updates).
AnyValue options_to_any(const DocumentOptions& options);
// The options of a nested document received in an update.
DocumentOptions options_from_any(std::string guid, const AnyValue& value);

// 36-character version-4 UUID text from two random words.
std::string new_guid_v4_text(std::uint64_t a, std::uint64_t b);
// The calling thread's pseudo-random generator (seeded once per thread).
std::uint64_t thread_random_u64();

// One client's blocks of an update, in clock order, read from a moving
// front. A queue of one block (a peer's typical pending update) costs no
// heap block.
using BlockQueue = BlockRun;

// An update decoded from bytes, held until it is applied or released.
struct Update {
  std::map<ClientId, BlockQueue> blocks;
  FlatDeleteSet delete_set;

  Update() = default;
  Update(Update&&) noexcept = default;
  Update& operator=(Update&& o) noexcept;
  Update(const Update&) = delete;
  Update& operator=(const Update&) = delete;
  ~Update();
  bool has_blocks() const;
};

// Blocks of received updates that wait for content the store lacks. The
// blocks set aside at one wait form a group, kept in the update byte form (a
// decoded item costs many times its encoded size) and indexed by the id it
// waits for, so an arrival retries only the groups it releases and costs
// about its own size however much waits.
struct PendingUpdate {
  struct Wait {
    ClientId client = 0;
    std::uint32_t clock = 0;  // the id the group lacks
    std::uint32_t group = 0;
    std::uint32_t since = 0;  // the client's next clock when the group began to wait
    auto operator<=>(const Wait&) const = default;
  };
  // The waits by client and clock. get(c) is the smallest next clock of c
  // at which anything began to wait for c (0 when nothing waits for c).
  struct Waits {
    std::set<Wait> entries;
    std::uint32_t get(ClientId c) const;
  };

  // Where a group's bytes lie in `bytes` (all groups share one buffer: a
  // group of one small block costs no heap block of its own), and the one
  // wait of `missing` that names the group.
  struct Slice {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;  // 0 once released
    Wait wait;
  };
  // Where a group's blocks of one client begin. Once the store holds that
  // clock by another route, the group's copy of it is held content, and
  // what the group kept waiting behind it may go on: the group is tried
  // again, as a document given the whole state would place it.
  struct Holds {
    ClientId client = 0;
    std::uint32_t clock = 0;
    std::uint32_t group = 0;
    auto operator<=>(const Holds&) const = default;
  };

  std::vector<std::uint8_t> bytes;
  std::deque<Slice> groups;        // grows by blocks: no doubling copy of every slot
  std::size_t released_bytes = 0;  // bytes of released groups still in `bytes`
  Waits missing;
  std::set<Holds> holds;  // each group's clients, by client and first clock
};

struct BlockStore;

// What a trial needs to take its changes back (trial.hpp). While it runs the
// store changes as it would without it; what the trial does to the blocks
// from before it (the held ones: below the floor) is noted here first: the
// shape and content of each held block it first cuts, merges, collects or
// deletes inside, the held ids it deletes, the keep marks it moves, the
// tables and sequences of the held branches it writes or collects. The
// items and branches a commit lets go of while a trial runs are kept here
// instead of freed, so that they can come back.
struct TrialLog {
  // A held block as it was before the trial first changed it.
  struct Shape {
    ClientId client = 0;
    std::uint32_t clock = 0;
    std::uint32_t len = 0;
    Item* item = nullptr;  // the block's item (none for a collected range)
    std::uint16_t flags = 0;
    Content content;  // a copy of the item's content; a nested type's branch is not copied
  };
  // A map's table as it was, with the id of each entry: the entry's item
  // may be cut or merged by the time the table comes back.
  struct Table {
    KeyIndex map;
    std::unordered_map<const Item*, ItemId> ids;
  };
  // A held branch as its owner's collection found it.
  struct Detached {
    Branch* branch = nullptr;
    Item* start = nullptr;
    Table map;
    bool pinned = false;
  };
  // A keep mark the trial set on held ids or took from them. A block
  // noted before it gets its mark back with its shape (merged blocks share
  // one mark).
  struct KeepMark {
    ClientId client = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    bool was_kept = false;
    std::size_t noted = 0;  // the shapes noted before it
  };

  StateVector floor;
  std::unordered_map<const BlockList*, ClientId> lists;  // the lists there were, by client
  DeleteSet deleted;                                     // ids below the floor that the trial deleted
  std::unordered_map<Branch*, Table> maps;               // the tables of older maps the trial wrote, as they were
  std::vector<Branch*> formatted;                        // older texts that got their first format mark
  std::vector<KeepMark> keep_marks;                      // in the order they were made
  std::unordered_set<std::string> roots;
  std::vector<Branch*> untyped_roots;  // roots of no kind yet
  std::size_t pinned = 0;
  bool has_stretches = false;
  std::vector<Shape> shapes;
  std::unordered_map<ClientId, std::map<std::uint32_t, std::size_t>> shape_at;  // shapes by client and clock
  std::vector<Item*> merged_away;  // held items merged into their left neighbour
  std::vector<Item*> collected;    // items collected inside a collected type, in order
  std::vector<Detached> detached;  // in the order of collection
  // Branches whose owner was collected, kept with the owner (held owners'
  // pinned branches are in the store's list, noted by owner).
  std::vector<std::pair<const Item*, std::unique_ptr<Branch>>> branches;
  std::vector<std::pair<const Item*, const Branch*>> pinned_owners;
  std::vector<std::pair<ItemId, ItemId>> replacements;  // of held items collected

  // Whether the id was in the store when the trial began.
  bool holds(const ItemId& id) const { return id.clock < floor.get(id.client); }
  // Whether the branch was in the store when the trial began (a root or
  // another branch without a live owner counts as one).
  bool holds(const Branch* branch) const { return !branch->item || holds(branch->item->id); }
  // Notes a block of the client's before the trial first changes it (a
  // block made since the trial began, or one noted already, is passed).
  void note(ClientId client, const Block& block);
  void note(Item* item) { note(item->id.client, Block::of(item)); }
  // The same for the block at an index of a list.
  void note(const BlockList& list, std::size_t index);
  // The table of a map, to put back.
  static Table table_of(const KeyIndex& map);
  // Keeps the table of a held map before the trial first changes it.
  void note_map(Branch* map) {
    if (holds(map) && !maps.contains(map)) maps.emplace(map, table_of(map->map));
  }
  // Keeps a held item merged into its left neighbour (a new one is freed).
  void merged(Item* item);
  // Takes an item a commit collects inside a collected type: what the store
  // does as it releases it is done, and the item is kept.
  void collect(BlockStore& store, Item* item);
};

struct SubdocChanges {
  std::vector<std::shared_ptr<Document>> added, removed, loaded;
};

struct BlockStore {
  ClientId client_id = 1;
  OffsetKind offset_kind = OffsetKind::Utf16;
  bool skip_gc = false;
  bool cleanup_formatting = true;

  std::unordered_map<std::string, std::unique_ptr<Branch>> roots;
  std::unordered_map<ClientId, BlockList> clients;
  DeleteSet holes;
  std::optional<PendingUpdate> pending_update;
  std::optional<FlatDeleteSet> pending_delete_set;
  std::unordered_map<const Document*, std::shared_ptr<Document>> subdocs;
  std::unique_ptr<DocumentEvents> events;
  Item* parent_item = nullptr;
  // Branches that outlived their owning item because an item kept by the
  // undo manager still refers to them.
  std::vector<std::unique_ptr<Branch>> pinned_branches;
  // The id of the item that re-created each replaced item (those flagged
  // kReplaced; only undo makes them, so items carry no slot for it).
  std::unordered_map<ItemId, ItemId, ItemIdHash> replacements;
  // Set when a deletion left deleted stretches inside an item; cleared by
  // cut_all_stretches.
  bool has_stretches = false;
  // Every deleted id, once something has asked for them; each commit adds
  // what it deleted. A diff writes them all, and finding them by scanning
  // every block would cost the whole store for a one-character update.
  mutable std::optional<DeleteSet> deleted_ids;
  // The items the ordering walk of an integration passed, in order: empty
  // between integrations, and kept so that the walk allocates nothing once
  // it has grown to the longest run of concurrent inserts.
  std::vector<Item*> ordering_walk;
  // Set while a trial runs: what it changes of the blocks from before it is
  // noted here.
  std::unique_ptr<TrialLog> trial;

  BlockStore() = default;
  BlockStore(const BlockStore&) = delete;
  BlockStore& operator=(const BlockStore&) = delete;
  ~BlockStore();

  std::uint32_t next_clock(ClientId client) const {
    const BlockList* found = find_list(client);
    if (!found || found->empty()) return 0;
    return found->back().end();
  }
  // The client's list, made empty when it has none.
  BlockList& list_of(ClientId client) {
    if (cached_list_ && cached_client_ == client) return *cached_list_;
    BlockList& found = clients[client];
    remember(client, &found);
    return found;
  }
  StateVector state_vector() const;
  BlockList* list(ClientId client) {
    auto it = clients.find(client);
    return it == clients.end() || it->second.empty() ? nullptr : &it->second;
  }
  bool is_missing(ClientId client, std::uint32_t clock) const;
  // The block containing an id, or none.
  Block* find_block(ClientId client, std::uint32_t clock);
  Item* find_item(const ItemId& id) {
    Block* b = find_block(id.client, id.clock);
    return b && b->is_item() ? b->item : nullptr;
  }
  void push_block(ClientId client, Block block);
  // Splits a store item at an offset (UTF-16 units), putting the right part
  // after it; none when the split is refused.
  Item* split_item(Item* item, std::uint32_t offset);
  // Cuts a partly deleted item into the pieces it stands for (the item
  // keeps the first), and every such item of the store: for the code that
  // reads items one by one as wholly live or wholly deleted.
  void cut_stretches(Item* item);
  void cut_all_stretches();
  // After a split: a deleted stretch at an end of the item becomes an item
  // of its own (stretches stay inside their item).
  void free_stretch_ends(Item* item);
  // Splits so that exactly [first, last] of the item is one item; returns it.
  Item* split_at(Item* item, std::uint32_t first, std::uint32_t last);
  // Merges the block at the index into its left neighbours; returns how many
  // entries were removed. `joins_left`: the caller has found that the block
  // joins its left neighbour, which is then not tested again.
  std::size_t squash_left(BlockList& list, std::size_t index, bool joins_left = false);
  // Whether the block at the index may join its left neighbour.
  bool may_merge(const BlockList& list, std::size_t index) const;
  // Frees an item merged into its left neighbour (a running trial keeps
  // one from before it).
  void free_merged(Item* item);
  Branch* get_or_create_root(const std::string& name, BranchKind kind);
  Branch* get_root(const std::string& name) const;
  // The item that re-created this one, if any.
  OptionalId replacement_of(const Item* item) const {
    if (!(item->flags & kReplaced)) return std::nullopt;
    return replacements.at(item->id);
  }
  void set_replacement(Item* item, ItemId id) {
    item->flags |= kReplaced;
    replacements[item->id] = id;
  }
  // Releases an item that leaves the store for good.
  void release_item(Item* item);
  // Releases a content, keeping pinned branches alive (and, while a trial
  // runs, every branch: the trial keeps it).
  void release_content(Content& content);

 private:
  // The list list_of gave last. Writing adds many blocks of one client in a
  // row (an integration walks the clients one at a time, a transaction writes
  // as one), and `clients` never drops an entry while the store lives, so the
  // address stays good; a look-up of another client replaces it.
  const BlockList* find_list(ClientId client) const {
    if (cached_list_ && cached_client_ == client) return cached_list_;
    auto it = clients.find(client);
    return it == clients.end() ? nullptr : &it->second;
  }
  void remember(ClientId client, BlockList* list) {
    cached_client_ = client;
    cached_list_ = list;
  }
  ClientId cached_client_ = 0;
  BlockList* cached_list_ = nullptr;
};

class ReadTransaction;
class WriteTransaction;

struct DocInner;

// A replica of a collaborative document (a shared handle).
class Document {
 public:
  explicit Document(const DocumentOptions& options);
  Document(const Document&) = default;
  Document& operator=(const Document&) = default;

  std::shared_ptr<const DocumentOptions> options() const;
  ClientId client_id() const { return options()->client_id; }
  std::string guid() const { return options()->guid; }

  // Write transaction; fails (instead of waiting for itself) when this
  // thread already holds a transaction on the document.
  Result<WriteTransaction> transact_mut(std::optional<std::string> origin = std::nullopt);
  Result<WriteTransaction> transact_mut_with_client_origin(std::uint64_t number);
  Result<ReadTransaction> transact() const;

  // Document events. Each needs the try-write hold and fails with "Failed to
  // acquire read-write transaction. Drop other transactions and retry." while
  // any transaction is open.
  Result<ObserverSubscription> observe_after_transaction(std::function<void(WriteTransaction&)> cb);
  Result<void> observe_after_transaction_keyed(std::string key, std::function<void(WriteTransaction&)> cb);
  Result<void> observe_destroy_keyed(std::string key, std::function<void(WriteTransaction&, const Document&)> cb);
  Result<void> unobserve_keyed(const std::string& key);
  Result<void> with_events(const std::function<void(DocumentEvents&)>& fn);

  bool same_as(const Document& o) const { return inner_ == o.inner_; }
  const void* identity() const { return inner_.get(); }

  // Store access for the engine's own modules.
  DocInner& inner() const { return *inner_; }
  void replace_options(std::shared_ptr<const DocumentOptions> options);

 private:
  friend class WriteTransaction;
  friend class ReadTransaction;
  std::shared_ptr<DocInner> inner_;
};

// Writer-preferring read-write lock; one write hold or many read holds.
class StoreLock {
 public:
  void lock_read();
  void unlock_read();
  void lock_write();
  bool try_lock_write();
  void unlock_write();

 private:
  std::mutex writers_;
  std::mutex m_;
  std::condition_variable no_readers_;
  std::condition_variable no_writer_;
  unsigned readers_ = 0;
  bool writer_ = false;  // a writer holds or waits
};

struct DocInner {
  mutable std::mutex options_mutex;
  std::shared_ptr<const DocumentOptions> options;
  StoreLock lock;
  BlockStore store;
};

class ReadTransaction {
 public:
  ReadTransaction(ReadTransaction&& o) noexcept : doc_(std::move(o.doc_)), active_(o.active_) { o.active_ = false; }
  ReadTransaction& operator=(ReadTransaction&&) = delete;
  ~ReadTransaction();
  const BlockStore& store() const { return doc_->store; }
  BlockStore& store_mut() const { return doc_->store; }

 private:
  friend class Document;
  explicit ReadTransaction(std::shared_ptr<DocInner> doc) : doc_(std::move(doc)), active_(true) {}
  std::shared_ptr<DocInner> doc_;
  bool active_;
};

// Changed keys of a branch: map keys, and the sequence flag for the absent key.
struct ChangedKeys {
  bool sequence = false;
  // The items' own shared keys, in the order they were recorded: recording
  // copies and hashes no text. A key changed twice is listed twice until
  // distinct() is asked for (only when an event is built).
  std::vector<SharedString> keys;

  // Leaves each key once, in the order of its first change.
  void distinct();
};

class WriteTransaction {
 public:
  WriteTransaction(WriteTransaction&& o) noexcept;
  WriteTransaction& operator=(WriteTransaction&&) = delete;
  ~WriteTransaction();

  BlockStore& store() const { return inner_->store; }
  const Document& document() const { return doc_; }
  const std::optional<std::string>& origin() const { return origin_; }

  // Runs the commit once (a second call does nothing).
  void commit();
  // Commits and releases the lock.
  void end();

  const StateVector& before_state();
  // The client's clock in before_state, or none when it is not there; the
  // last answer is kept (the state is fixed once made), as the items of one
  // writer are asked about in a row.
  std::optional<std::uint32_t> before_clock(ClientId client) {
    if (before_cached_ && before_client_ == client) return before_clock_;
    return find_before_clock(client);
  }
  const StateVector& after_state();
  bool changed_something();

  Branch* get_or_insert_root(const std::string& name, BranchKind kind) {
    return store().get_or_create_root(name, kind);
  }

  DeleteSet delete_set;
  IdRangeLog insert_set;
  DeleteSet cleanup_set;
  IdList merge_blocks;
  std::unordered_map<Branch*, ChangedKeys> changed_types;
  std::vector<Branch*> changed_parent_types;
  std::unique_ptr<SubdocChanges> subdoc_changes;
  bool local = true;
  bool committed = false;
  bool needs_formatting_cleanup = false;
  // Set by a caller that hands over what another copy of the document took
  // in and already cleaned: the copy's cleanup deletions travel with it, and
  // cleaning again here could delete what the copy kept, so the two would
  // read differently.
  bool formatting_cleaned = false;

 private:
  friend class Document;
  WriteTransaction(Document doc, std::optional<std::string> origin);
  std::optional<std::uint32_t> find_before_clock(ClientId client);
  Document doc_;
  DocInner* inner_;
  std::optional<std::string> origin_;
  std::optional<StateVector> before_;
  std::optional<StateVector> after_;
  ClientId before_client_ = 0;
  std::optional<std::uint32_t> before_clock_;
  bool before_cached_ = false;
  bool active_ = true;
};

// The 8 big-endian bytes of a number, as an origin or observer key.
std::string origin_from_number(std::uint64_t number);

// Events of changed shared types and document-level events.
struct Event {
  Branch* target = nullptr;
  Branch* current_target = nullptr;
  ChangedKeys keys;
  // Steps from the current target down to the target: a key or an index.
  struct Step {
    std::optional<std::string> key;
    std::uint32_t index = 0;
  };
  std::vector<Step> path() const;
};

struct CleanupEvent {
  StateVector before_state;
  StateVector after_state;
  DeleteSet delete_set;
};

struct SubdocsEvent {
  std::vector<std::shared_ptr<Document>> added, removed, loaded;
};

}  // namespace velmora::crdt
