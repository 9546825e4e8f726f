#include "crdt/doc.hpp"

#include <algorithm>
#include <random>
#include <string_view>
#include <unordered_set>

namespace velmora::crdt {

// ---- options, GUIDs and the per-thread generator ------------------------------

namespace {

struct WyRand {
  std::uint64_t state;
  std::uint64_t next() {
    state += 0x2d358dccaa6c78a5ULL;
    __extension__ typedef unsigned __int128 u128;
    u128 t = static_cast<u128>(state) * (state ^ 0x8bb84b93962eacc9ULL);
    return static_cast<std::uint64_t>(t >> 64) ^ static_cast<std::uint64_t>(t);
  }
};

WyRand& thread_rng() {
  thread_local WyRand rng{[] {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
  }()};
  return rng;
}

}  // namespace

std::uint64_t thread_random_u64() { return thread_rng().next(); }

std::string new_guid_v4_text(std::uint64_t a, std::uint64_t b) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(36, '-');
  auto put = [&](std::size_t pos, std::uint64_t bits, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
      out[pos + static_cast<std::size_t>(i)] = kHex[bits & 15];
      bits >>= 4;
    }
  };
  put(0, b >> 32, 8);
  put(9, (b >> 16) & 0xFFFF, 4);
  out[14] = '4';
  put(15, b & 0xFFF, 3);
  out[19] = "89ab"[(a >> 60) & 3];
  put(20, (a >> 48) & 0xFFF, 3);
  put(24, a & 0xFFFFFFFFFFFFULL, 12);
  return out;
}

DocumentOptions DocumentOptions::with_client(ClientId client) {
  DocumentOptions o;
  o.client_id = client & kClientMask;
  std::uint64_t a = thread_random_u64();
  std::uint64_t b = thread_random_u64();
  o.guid = new_guid_v4_text(a, b);
  return o;
}

AnyValue options_to_any(const DocumentOptions& o) {
  AnyValue::Map m;
  m.emplace("gc", AnyValue::boolean(!o.skip_gc));
  if (o.collection_id) m.emplace("collectionId", AnyValue::string(*o.collection_id));
  m.emplace("encoding", AnyValue::bigint(o.offset_kind == OffsetKind::Utf8 ? 1 : 0));
  m.emplace("autoLoad", AnyValue::boolean(o.auto_load));
  m.emplace("shouldLoad", AnyValue::boolean(o.should_load));
  return AnyValue::map(std::move(m));
}

DocumentOptions options_from_any(std::string guid, const AnyValue& value) {
  DocumentOptions o;
  o.client_id = (thread_random_u64() >> 11) & kClientMask;
  if (o.client_id == 0) o.client_id = 1;
  o.guid = std::move(guid);
  o.offset_kind = OffsetKind::Utf8;
  o.skip_gc = false;
  o.auto_load = false;
  o.cleanup_formatting = false;
  if (value.kind() == AnyValue::Kind::Map) {
    const auto& m = value.as_map();
    if (auto it = m.find("gc"); it != m.end() && it->second.kind() == AnyValue::Kind::Bool)
      o.skip_gc = !it->second.as_bool();
    if (auto it = m.find("autoLoad"); it != m.end() && it->second.kind() == AnyValue::Kind::Bool)
      o.auto_load = it->second.as_bool();
    if (auto it = m.find("encoding"); it != m.end()) {
      bool utf8 = it->second.kind() == AnyValue::Kind::BigInt && it->second.as_bigint() == 1;
      o.offset_kind = utf8 ? OffsetKind::Utf8 : OffsetKind::Utf16;
    }
    if (auto it = m.find("collectionId"); it != m.end() && it->second.kind() == AnyValue::Kind::String)
      o.collection_id = it->second.as_string();
  }
  o.should_load = o.auto_load;
  return o;
}

std::string origin_from_number(std::uint64_t number) {
  std::string s(8, '\0');
  for (int i = 7; i >= 0; --i) {
    s[static_cast<std::size_t>(i)] = static_cast<char>(number & 0xFF);
    number >>= 8;
  }
  return s;
}

// ---- updates ------------------------------------------------------------------

Update& Update::operator=(Update&& o) noexcept {
  if (this != &o) {
    this->~Update();
    new (this) Update(std::move(o));
  }
  return *this;
}

Update::~Update() {
  for (auto& [client, queue] : blocks)
    for (auto& b : queue)
      if (b.is_item()) delete b.item;
  blocks.clear();
}

bool Update::has_blocks() const {
  for (const auto& [c, q] : blocks)
    if (!q.empty()) return true;
  return false;
}

std::uint32_t PendingUpdate::Waits::get(ClientId c) const {
  std::optional<std::uint32_t> least;
  for (auto it = entries.lower_bound({c, 0, 0, 0}); it != entries.end() && it->client == c; ++it)
    least = std::min(least.value_or(it->since), it->since);
  return least.value_or(0);
}

// ---- branches -------------------------------------------------------------------

Branch::Branch(BranchKind k) : kind(k) {}
Branch::~Branch() = default;

std::unique_ptr<Branch> new_branch(BranchKind kind, std::string tag) {
  auto b = std::make_unique<Branch>(kind);
  b->tag = std::move(tag);
  return b;
}

// ---- roots ----------------------------------------------------------------------

Branch* BlockStore::get_or_create_root(const std::string& name, BranchKind kind) {
  auto it = roots.find(name);
  if (it != roots.end()) {
    if (it->second->kind == BranchKind::Undefined) {
      // Only texts hold partly deleted items; other types read their items
      // one by one.
      if (kind != BranchKind::Text && kind != BranchKind::Undefined) cut_all_stretches();
      it->second->kind = kind;
    }
    return it->second.get();
  }
  auto b = new_branch(kind);
  b->name = make_shared_string(name);
  Branch* raw = b.get();
  roots.emplace(name, std::move(b));
  return raw;
}

Branch* BlockStore::get_root(const std::string& name) const {
  if (roots.empty()) return nullptr;
  auto it = roots.find(name);
  return it == roots.end() ? nullptr : it->second.get();
}

// ---- lock -------------------------------------------------------------------------

void StoreLock::lock_read() {
  std::unique_lock lk(m_);
  no_writer_.wait(lk, [&] { return !writer_; });
  ++readers_;
}

void StoreLock::unlock_read() {
  std::lock_guard lk(m_);
  if (--readers_ == 0) no_readers_.notify_all();
}

void StoreLock::lock_write() {
  writers_.lock();
  std::unique_lock lk(m_);
  writer_ = true;
  no_readers_.wait(lk, [&] { return readers_ == 0; });
}

bool StoreLock::try_lock_write() {
  if (!writers_.try_lock()) return false;
  std::lock_guard lk(m_);
  if (readers_ != 0 || writer_) {
    writers_.unlock();
    return false;
  }
  writer_ = true;
  return true;
}

void StoreLock::unlock_write() {
  {
    std::lock_guard lk(m_);
    writer_ = false;
    no_writer_.notify_all();
  }
  writers_.unlock();
}

// What the calling thread holds, per document: the lock is not re-entrant,
// so nested requests are answered from here instead of waiting for ourselves.
namespace {
struct Hold {
  unsigned reads = 0;
  bool write = false;
};
// A thread holds few documents at once: a short list beats a hash table.
thread_local std::vector<std::pair<const DocInner*, Hold>> t_holds;

Hold& hold_of(const DocInner* d) {
  for (auto& [doc, hold] : t_holds)
    if (doc == d) return hold;
  return t_holds.emplace_back(d, Hold{}).second;
}
void forget_if_idle(const DocInner* d) {
  for (std::size_t i = 0; i < t_holds.size(); ++i) {
    if (t_holds[i].first != d) continue;
    if (t_holds[i].second.reads == 0 && !t_holds[i].second.write) {
      t_holds[i] = t_holds.back();
      t_holds.pop_back();
    }
    return;
  }
}
}  // namespace

// ---- documents --------------------------------------------------------------------

Document::Document(const DocumentOptions& options) : inner_(std::make_shared<DocInner>()) {
  inner_->options = std::make_shared<const DocumentOptions>(options);
  auto& s = inner_->store;
  s.client_id = options.client_id & kClientMask;
  s.offset_kind = options.offset_kind;
  s.skip_gc = options.skip_gc;
  s.cleanup_formatting = options.cleanup_formatting;
}

std::shared_ptr<const DocumentOptions> Document::options() const {
  std::lock_guard lk(inner_->options_mutex);
  return inner_->options;
}

void Document::replace_options(std::shared_ptr<const DocumentOptions> options) {
  std::lock_guard lk(inner_->options_mutex);
  inner_->options = std::move(options);
}

static constexpr const char* kNestedWrite =
    "a write transaction cannot start while this thread holds a transaction on the same document";
static constexpr const char* kNestedRead =
    "a read transaction cannot start while this thread holds a write transaction on the same document";
static constexpr const char* kTryWriteFailed =
    "Failed to acquire read-write transaction. Drop other transactions and retry.";

Result<WriteTransaction> Document::transact_mut(std::optional<std::string> origin) {
  Hold& h = hold_of(inner_.get());
  if (h.write || h.reads > 0) return fail(ErrorKind::Lock, kNestedWrite);
  inner_->lock.lock_write();
  h.write = true;
  return WriteTransaction(*this, std::move(origin));
}

Result<WriteTransaction> Document::transact_mut_with_client_origin(std::uint64_t number) {
  return transact_mut(origin_from_number(number));
}

Result<ReadTransaction> Document::transact() const {
  Hold& h = hold_of(inner_.get());
  if (h.write) return fail(ErrorKind::Lock, kNestedRead);
  // A thread that already reads may read again without waiting: a waiting
  // writer cannot proceed before this thread's first hold ends anyway.
  if (h.reads == 0) inner_->lock.lock_read();
  ++h.reads;
  return ReadTransaction(inner_);
}

ReadTransaction::~ReadTransaction() {
  if (!active_) return;
  Hold& h = hold_of(doc_.get());
  if (--h.reads == 0) doc_->lock.unlock_read();
  forget_if_idle(doc_.get());
}

Result<void> Document::with_events(const std::function<void(DocumentEvents&)>& fn) {
  if (!inner_->lock.try_lock_write()) return fail(ErrorKind::Lock, kTryWriteFailed);
  auto& s = inner_->store;
  if (!s.events) s.events = std::make_unique<DocumentEvents>();
  fn(*s.events);
  inner_->lock.unlock_write();
  return {};
}

Result<ObserverSubscription> Document::observe_after_transaction(std::function<void(WriteTransaction&)> cb) {
  ObserverSubscription sub;
  auto r = with_events([&](DocumentEvents& ev) {
    std::string key = origin_from_number(thread_random_u64());
    ev.after_transaction.apply_pending();
    ev.after_transaction.insert(key, std::move(cb));
    sub = ObserverSubscription(key, ev.after_transaction.queue());
  });
  if (!r) return std::unexpected(r.error());
  return sub;
}

Result<void> Document::observe_after_transaction_keyed(std::string key, std::function<void(WriteTransaction&)> cb) {
  return with_events([&](DocumentEvents& ev) { ev.after_transaction.subscribe(std::move(key), std::move(cb)); });
}

Result<void> Document::observe_destroy_keyed(std::string key,
                                             std::function<void(WriteTransaction&, const Document&)> cb) {
  return with_events([&](DocumentEvents& ev) { ev.destroy.subscribe(std::move(key), std::move(cb)); });
}

Result<void> Document::unobserve_keyed(const std::string& key) {
  return with_events([&](DocumentEvents& ev) {
    ev.destroy.remove(key);
    ev.after_transaction.remove(key);
  });
}

// ---- write transactions ---------------------------------------------------------------

WriteTransaction::WriteTransaction(Document doc, std::optional<std::string> origin)
    : doc_(std::move(doc)), inner_(doc_.inner_.get()), origin_(std::move(origin)) {}

WriteTransaction::WriteTransaction(WriteTransaction&& o) noexcept
    : delete_set(std::move(o.delete_set)),
      insert_set(std::move(o.insert_set)),
      cleanup_set(std::move(o.cleanup_set)),
      merge_blocks(std::move(o.merge_blocks)),
      changed_types(std::move(o.changed_types)),
      changed_parent_types(std::move(o.changed_parent_types)),
      subdoc_changes(std::move(o.subdoc_changes)),
      local(o.local),
      committed(o.committed),
      needs_formatting_cleanup(o.needs_formatting_cleanup),
      formatting_cleaned(o.formatting_cleaned),
      doc_(o.doc_),
      inner_(o.inner_),
      origin_(std::move(o.origin_)),
      before_(std::move(o.before_)),
      after_(std::move(o.after_)),
      before_client_(o.before_client_),
      before_clock_(o.before_clock_),
      before_cached_(o.before_cached_),
      active_(o.active_) {
  o.active_ = false;
}

WriteTransaction::~WriteTransaction() { end(); }

void WriteTransaction::end() {
  if (!active_) return;
  commit();
  active_ = false;
  inner_->lock.unlock_write();
  hold_of(inner_).write = false;
  forget_if_idle(inner_);
}

const StateVector& WriteTransaction::before_state() {
  if (!before_) {
    StateVector sv = store().state_vector();
    insert_set.for_each_client([&](ClientId client, const IdRangeLog::Entry* first, const IdRangeLog::Entry*) {
      sv.set_min(client, first->start);
    });
    before_ = std::move(sv);
  }
  return *before_;
}

std::optional<std::uint32_t> WriteTransaction::find_before_clock(ClientId client) {
  const StateVector& before = before_state();
  auto it = before.clocks.find(client);
  before_client_ = client;
  before_clock_ = it == before.clocks.end() ? std::nullopt : std::optional<std::uint32_t>(it->second);
  before_cached_ = true;
  return before_clock_;
}

const StateVector& WriteTransaction::after_state() {
  if (!after_) {
    StateVector sv = store().state_vector();
    insert_set.for_each_client([&](ClientId client, const IdRangeLog::Entry*, const IdRangeLog::Entry* last) {
      sv.set_max(client, last[-1].end);
    });
    after_ = std::move(sv);
  }
  return *after_;
}

bool WriteTransaction::changed_something() {
  if (!delete_set.empty()) return true;
  return !(before_state() == after_state());
}

// ---- events ---------------------------------------------------------------------------

void ChangedKeys::distinct() {
  std::unordered_set<std::string_view> seen;
  std::erase_if(keys, [&](const SharedString& k) { return !seen.insert(*k).second; });
}

std::vector<Event::Step> Event::path() const {
  std::vector<Step> steps;
  Branch* child = target;
  while (child && child != current_target && child->item) {
    Item* owner = child->item;
    Step step;
    if (owner->key) {
      step.key = *owner->key;
    } else if (owner->parent.kind == ParentRef::Kind::Branch) {
      std::uint32_t index = 0;
      for (Item* i = owner->parent.branch->start; i && i != owner; i = i->right)
        if (i->live_countable()) index += i->len;
      step.index = index;
    }
    steps.push_back(std::move(step));
    child = owner->parent.kind == ParentRef::Kind::Branch ? owner->parent.branch : nullptr;
  }
  std::reverse(steps.begin(), steps.end());
  return steps;
}

}  // namespace velmora::crdt
