#pragma once
// Items, their contents, branches (shared types) and blocks of the store.

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "crdt/any.hpp"
#include "crdt/id_set.hpp"
#include "crdt/pool.hpp"

namespace velmora::crdt {

class Document;
struct Branch;
struct Item;
struct Event;
class WriteTransaction;

// The hash a map's table places a key by.
inline std::size_t map_key_hash(std::string_view key) { return std::hash<std::string_view>()(key); }

// An immutable string shared by counting, behind one pointer (8 bytes,
// where a shared pointer takes 16): every item of a map carries its key,
// and the items of a received update the name of their root.
class SharedString {
 public:
  SharedString() = default;
  SharedString(std::nullptr_t) {}
  SharedString(const SharedString& o) : rep_(o.rep_) {
    if (rep_) rep_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  SharedString(SharedString&& o) noexcept : rep_(std::exchange(o.rep_, nullptr)) {}
  SharedString& operator=(SharedString o) noexcept {
    std::swap(rep_, o.rep_);
    return *this;
  }
  ~SharedString() {
    if (rep_ && rep_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete rep_;
  }
  static SharedString make(std::string text) {
    const std::size_t hash = map_key_hash(text);
    return make(std::move(text), hash);
  }
  // The same with the text's map_key_hash already taken.
  static SharedString make(std::string text, std::size_t hash) {
    SharedString s;
    s.rep_ = new Rep{{1}, static_cast<std::uint32_t>(hash), std::move(text)};
    return s;
  }

  explicit operator bool() const { return rep_ != nullptr; }
  const std::string& operator*() const { return rep_->text; }
  const std::string* operator->() const { return &rep_->text; }
  const std::string* get() const { return rep_ ? &rep_->text : nullptr; }
  // The low half of the text's map_key_hash, kept from when the string was
  // made: it is all a map's table (below 2^32 slots) places a key by.
  std::uint32_t hash() const { return rep_->hash; }
  friend bool operator==(const SharedString& a, const SharedString& b) { return a.rep_ == b.rep_; }
  friend bool operator==(const SharedString& a, std::nullptr_t) { return a.rep_ == nullptr; }

 private:
  struct Rep {
    std::atomic<std::uint32_t> refs;
    std::uint32_t hash;  // beside the count, where the string's alignment leaves room
    std::string text;

    static void* operator new(std::size_t size) { return pool::take_for<Rep>(size); }
    static void operator delete(void* p, std::size_t size) noexcept { pool::give_for<Rep>(p, size); }
  };
  Rep* rep_ = nullptr;
};

inline SharedString make_shared_string(std::string text) { return SharedString::make(std::move(text)); }

// The bytes of a string or buffer content, in 16 bytes. Up to 12 bytes are
// held inline (a short typed run costs no heap block); longer text is a
// slice of a counted buffer that the parts of a split item share, so cutting
// a long text in many places copies nothing and holds the text once.
class TextRun {
 public:
  // The most bytes one run holds: its size shares a 32-bit word with the
  // flag that marks a slice of a buffer. Longer text is kept as several
  // items, and two runs are joined only while the result fits.
  static constexpr std::size_t kMaxBytes = 0x7FFFFFFF;
  static constexpr bool fits(std::uint64_t bytes) { return bytes <= kMaxBytes; }

  TextRun() = default;
  explicit TextRun(std::string text) {
    if (text.size() <= kInline)
      set_inline(text);
    else
      set_shared(new Buffer(std::move(text)));
  }
  TextRun(const TextRun& o) : len_(o.len_) {
    std::memcpy(raw_, o.raw_, sizeof raw_);
    if (!o.small()) ++buf()->refs;
  }
  TextRun(TextRun&& o) noexcept : len_(o.len_) {
    std::memcpy(raw_, o.raw_, sizeof raw_);
    o.len_ = 0;
  }
  TextRun& operator=(TextRun o) noexcept {
    swap(o);
    return *this;
  }
  ~TextRun() { drop(); }

  std::string_view view() const {
    if (small()) return {raw_, size()};
    return std::string_view(buf()->text).substr(off(), size());
  }
  operator std::string_view() const { return view(); }
  operator std::string() const { return std::string(view()); }
  std::size_t size() const { return len_ & ~kShared; }
  bool empty() const { return size() == 0; }
  char operator[](std::size_t i) const { return view()[i]; }
  friend bool operator==(const TextRun& a, std::string_view b) { return a.view() == b; }

  // The bytes from `pos` on, sharing the buffer unless they fit inline.
  TextRun tail(std::size_t pos) const {
    if (small() || size() - pos <= kInline) {
      TextRun r;
      r.set_inline(view().substr(pos));
      return r;
    }
    TextRun r = *this;
    r.set_off(off() + static_cast<std::uint32_t>(pos));
    r.len_ -= static_cast<std::uint32_t>(pos);
    return r;
  }
  void truncate(std::size_t pos) { len_ = (len_ & kShared) | static_cast<std::uint32_t>(pos); }

  // Appends: inline while the bytes fit; in place when this run ends its
  // buffer and is its only user, or when `more` is the very next slice of
  // the same buffer.
  void append(const TextRun& more) {
    if (more.empty()) return;
    auto n = static_cast<std::uint32_t>(more.size());
    if (!small() && !more.small() && more.buf() == buf() && more.off() == off() + size()) {
      len_ += n;
      return;
    }
    if (small() && size() + n <= kInline) {
      std::memcpy(raw_ + size(), more.view().data(), n);
      len_ += n;
      return;
    }
    // In place only while the buffer's offsets stay 32-bit.
    if (small() || buf()->refs != 1 || std::uint64_t{off()} + size() + n > 0xFFFFFFFFu) {
      std::string text;
      text.reserve(size() + n);
      text.append(view());
      set_shared(new Buffer(std::move(text)));
    }
    std::string& text = buf()->text;
    text.resize(off() + size());
    text.append(more.view());
    len_ += n;
  }

 private:
  static constexpr std::size_t kInline = 12;
  static constexpr std::uint32_t kShared = 0x80000000u;
  struct Buffer {
    explicit Buffer(std::string t) : text(std::move(t)) {}
    std::atomic<std::uint32_t> refs{1};
    std::string text;

    static void* operator new(std::size_t size) { return pool::take_for<Buffer>(size); }
    static void operator delete(void* p, std::size_t size) noexcept { pool::give_for<Buffer>(p, size); }
  };

  bool small() const { return !(len_ & kShared); }
  Buffer* buf() const {
    Buffer* b;
    std::memcpy(&b, raw_, sizeof b);
    return b;
  }
  std::uint32_t off() const {
    std::uint32_t o;
    std::memcpy(&o, raw_ + sizeof(Buffer*), sizeof o);
    return o;
  }
  void set_off(std::uint32_t o) { std::memcpy(raw_ + sizeof(Buffer*), &o, sizeof o); }
  // Becomes the whole of a new buffer.
  void set_shared(Buffer* b) {
    drop();
    std::memcpy(raw_, &b, sizeof b);
    set_off(0);
    len_ = kShared | static_cast<std::uint32_t>(b->text.size());
  }
  void set_inline(std::string_view text) {
    drop();
    len_ = static_cast<std::uint32_t>(text.size());
    std::memcpy(raw_, text.data(), text.size());
  }
  void drop() {
    if (!small() && --buf()->refs == 0) delete buf();
    len_ = 0;
  }
  void swap(TextRun& o) noexcept {
    char tmp[sizeof raw_];
    std::memcpy(tmp, raw_, sizeof raw_);
    std::memcpy(raw_, o.raw_, sizeof raw_);
    std::memcpy(o.raw_, tmp, sizeof raw_);
    std::swap(len_, o.len_);
  }

  // Inline: the bytes. Shared: the buffer's address, then the offset.
  alignas(8) char raw_[12] = {};
  std::uint32_t len_ = 0;  // the size, with kShared set for a slice of a buffer
};

struct ItemId {
  ClientId client = 0;
  std::uint32_t clock = 0;
  bool operator==(const ItemId&) const = default;
};

// An optional id in the space of an id (12 bytes of data, where
// std::optional takes 24): a client above the 53-bit range, which no id has,
// marks "none". The client and clock are kept as two fields, not as an
// ItemId, so that a member declared [[no_unique_address]] lends its 4 bytes
// of tail padding to the next field (an item keeps its length there).
class OptionalId {
 public:
  OptionalId() = default;
  OptionalId(std::nullopt_t) {}
  OptionalId(const ItemId& id) : client_(id.client), clock_(id.clock) {}
  OptionalId(const std::optional<ItemId>& id) {
    if (id) *this = OptionalId(*id);
  }
  operator std::optional<ItemId>() const { return has_value() ? std::optional<ItemId>(**this) : std::nullopt; }

  bool has_value() const { return client_ != kNone; }
  explicit operator bool() const { return has_value(); }
  ItemId operator*() const { return {client_, clock_}; }
  // The id as a value that `->` reads through.
  struct Arrow {
    ItemId id;
    const ItemId* operator->() const { return &id; }
  };
  Arrow operator->() const { return {**this}; }
  bool operator==(const OptionalId&) const = default;

 private:
  static constexpr ClientId kNone = ~ClientId{0};
  ClientId client_ = kNone;
  std::uint32_t clock_ = 0;
};

// Ids in the order they were added, at 4 bytes each: the client is kept
// once per run of ids of one client (a transaction's cut points mostly come
// in long runs of one client).
class IdList {
 public:
  void push_back(const ItemId& id) {
    if (runs_.empty() || runs_.back().client != id.client) runs_.push_back({id.client, clocks_.size()});
    clocks_.push_back(id.clock);
  }
  std::size_t size() const { return clocks_.size(); }
  bool empty() const { return clocks_.empty(); }
  template <class Fn>
  void for_each(Fn&& fn) const {
    for (std::size_t r = 0; r < runs_.size(); ++r) {
      std::size_t to = r + 1 < runs_.size() ? runs_[r + 1].from : clocks_.size();
      for (std::size_t i = runs_[r].from; i < to; ++i) fn(ItemId{runs_[r].client, clocks_[i]});
    }
  }

 private:
  struct Run {
    ClientId client;
    std::size_t from;
  };
  std::vector<Run> runs_;
  std::vector<std::uint32_t> clocks_;
};

struct ItemIdHash {
  std::size_t operator()(const ItemId& id) const {
    return std::hash<std::uint64_t>()(id.client * 0x9E3779B97F4A7C15ULL ^ id.clock);
  }
};

inline std::string format_client_id(ClientId c) { return std::to_string(c & kClientMask); }
inline std::string format_item_id(const ItemId& id) {
  std::string s(1, '<');
  s += std::to_string(id.client & kClientMask);
  s.push_back('#');
  s += std::to_string(id.clock);
  s.push_back('>');
  return s;
}

enum class OffsetKind : std::uint8_t { Utf8 = 0, Utf16 = 1 };

// In-memory content kinds, in the order of the countable table.
enum class ContentKind : std::uint8_t {
  ValueList,
  Buffer,
  Deleted,
  SubDocument,
  JsonStrings,
  Embed,
  Format,
  String,
  NestedType,
};

// The number written for a content kind in the update format.
std::uint8_t wire_kind(ContentKind kind);

enum class BranchKind : std::uint8_t {
  Array = 0,
  Map = 1,
  Text = 2,
  XmlElement = 3,
  XmlFragment = 4,
  XmlHook = 5,
  XmlText = 6,
  SubDocument = 9,
  Undefined = 15,
};

// A deleted stretch inside a live string item, in UTF-16 units from the
// item's start. The item stands for the pieces it would have been cut into:
// each stretch one deleted piece (whose text is gone once collected), the
// units between stretches live pieces. Stretches are sorted, never overlap
// and never touch either end of the item; two may meet (pieces deleted
// apart and not yet joined).
struct DeletedStretch {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool collected = false;
};

// The payload of an item. Text, buffer and deleted runs (the contents that
// long documents and cut-up items are made of), a list of one value and a
// nested type (what map entries hold) are held inline; the fields of the
// other kinds sit in one heap block made on first write, so an item does not
// carry the space of every kind.
struct Content {
  struct Extra {
    std::vector<AnyValue> values;           // ValueList of other than one value
    std::vector<std::string> strings;       // JsonStrings (each a JSON text)
    AnyValue value;                         // Embed and Format
    SharedString key;                       // Format
    std::shared_ptr<Document> document;     // SubDocument
    std::vector<DeletedStretch> stretches;  // String: the deleted parts of a live item
  };

  // Read freely, changed by set_kind only: the kind decides which member
  // of the inline union is alive.
  ContentKind kind = ContentKind::Deleted;

 private:
  bool single_ = false;  // ValueList: the one value is `one`

 public:
  std::uint32_t deleted = 0;  // Deleted
  union {
    TextRun text;  // every kind but ValueList and NestedType: String (UTF-8) and Buffer (bytes), else empty
    AnyValue one;  // ValueList
    std::unique_ptr<Branch> nested_branch;  // NestedType
  };
  std::unique_ptr<Extra> extra;

  Content() : text() {}
  Content(Content&& o) noexcept;
  Content& operator=(Content&& o) noexcept;
  ~Content();
  // Becomes empty content of the kind.
  void set_kind(ContentKind k);

  bool has_extra() const { return extra != nullptr; }
  std::span<const AnyValue> values() const {
    if (single_) return {&one, 1};
    return less().values;
  }
  // ValueList: keeps the first n values (fewer than it holds).
  void keep_values(std::size_t n);
  // ValueList: appends the values of another list.
  void append_values(std::span<const AnyValue> more_values);
  std::vector<std::string>& strings() { return more().strings; }
  const std::vector<std::string>& strings() const { return less().strings; }
  AnyValue& value() { return more().value; }
  const AnyValue& value() const { return less().value; }
  SharedString& key() { return more().key; }
  const SharedString& key() const { return less().key; }
  // The nested type (NestedType; null for every other kind).
  Branch* branch() const { return kind == ContentKind::NestedType ? nested_branch.get() : nullptr; }
  std::unique_ptr<Branch> take_branch();
  std::shared_ptr<Document>& document() { return more().document; }
  const std::shared_ptr<Document>& document() const { return less().document; }
  std::vector<DeletedStretch>& stretches() { return more().stretches; }
  const std::vector<DeletedStretch>& stretches() const { return less().stretches; }
  bool partly_deleted() const { return extra && !extra->stretches.empty(); }

  // The factories are defined below Branch: a Content owns its branch, so
  // building one needs Branch complete.
  static Content value_list_copy(std::span<const AnyValue> values);
  static Content value_list(std::vector<AnyValue> values);
  static Content one_value(AnyValue v);
  static Content string(std::string text);
  static Content deleted_len(std::uint32_t n);
  static Content embed(AnyValue v);
  static Content format(SharedString key, AnyValue v);
  static Content buffer(std::string bytes);
  static Content json(std::vector<std::string> strings);
  static Content nested(std::unique_ptr<Branch> branch);

 private:
  // Defined below Branch: building an Extra needs Branch complete.
  Extra& more();
  const Extra& less() const;
  // Starts the union member of the kind, from `from` when given.
  void start_member(Content* from);
  void end_member();
};

// Length of a content in the given offset unit.
std::uint32_t content_length(const Content& content, OffsetKind kind);

// Where an item belongs: a linked parent, or (in a received update) a root
// name or the id of the item whose type holds it. The three share one slot,
// with the kind beside the id's clock (16 bytes in all): every item carries
// one.
struct ParentRef {
  enum class Kind : std::uint8_t { None, Branch, RootName, Id };
  union {
    Branch* branch;
    SharedString name;
    ClientId id_client;
  };
  std::uint32_t id_clock = 0;
  Kind kind = Kind::None;

  ParentRef() : branch(nullptr) {}
  ParentRef(const ParentRef& o) : branch(nullptr) { assign(o); }
  ParentRef(ParentRef&& o) noexcept : branch(nullptr) { take(o); }
  ParentRef& operator=(const ParentRef& o) {
    if (this != &o) {
      ParentRef copy(o);
      reset();
      take(copy);
    }
    return *this;
  }
  ParentRef& operator=(ParentRef&& o) noexcept {
    if (this != &o) {
      reset();
      take(o);
    }
    return *this;
  }
  ~ParentRef() { reset(); }

  // The id of the parent's item (kind Id).
  ItemId id() const { return {id_client, id_clock}; }

  static ParentRef of(Branch* b) {
    ParentRef p;
    p.kind = Kind::Branch;
    p.branch = b;
    return p;
  }
  static ParentRef root(SharedString name) {
    ParentRef p;
    p.kind = Kind::RootName;
    new (&p.name) SharedString(std::move(name));
    return p;
  }
  static ParentRef item(ItemId id) {
    ParentRef p;
    p.kind = Kind::Id;
    p.id_client = id.client;
    p.id_clock = id.clock;
    return p;
  }

 private:
  void reset() {
    if (kind == Kind::RootName) name.~SharedString();
    kind = Kind::None;
    branch = nullptr;
    id_clock = 0;
  }
  void assign(const ParentRef& o) {
    kind = o.kind;
    id_clock = o.id_clock;
    if (kind == Kind::RootName)
      new (&name) SharedString(o.name);
    else if (kind == Kind::Id)
      id_client = o.id_client;
    else
      branch = o.branch;
  }
  // Moves o's value here (this holds nothing) and leaves o empty.
  void take(ParentRef& o) {
    kind = o.kind;
    id_clock = o.id_clock;
    if (kind == Kind::RootName) {
      new (&name) SharedString(std::move(o.name));
      o.name.~SharedString();
    } else if (kind == Kind::Id) {
      id_client = o.id_client;
    } else {
      branch = o.branch;
    }
    o.kind = Kind::None;
    o.branch = nullptr;
    o.id_clock = 0;
  }
};

enum ItemFlags : std::uint16_t {
  kKeep = 1,
  kCountable = 2,
  kDeleted = 4,
  kReplaced = 8,  // re-created by an undo: the store maps the id to its successor
  // Marks of the ordering walk among concurrent inserts (integrate_item):
  // set only while that walk passes the item, and cleared before it ends.
  kWalkPassed = 16,
  kWalkConflicting = 32,
  kLinked = 256,
};

// 120 bytes: the length and the flags sit in the tail padding of the
// origins ([[no_unique_address]] lets a field use the padding of the one
// before it).
struct Item {
  ItemId id;
  Item* left = nullptr;
  Item* right = nullptr;
  [[no_unique_address]] OptionalId origin;
  std::uint32_t len = 0;
  [[no_unique_address]] OptionalId right_origin;
  std::uint16_t flags = 0;
  Content content;
  ParentRef parent;
  SharedString key;

  // Items come from a per-thread pool: documents create and release them
  // by the hundred thousand, all of one size.
  static void* operator new(std::size_t size);
  static void operator delete(void* p) noexcept;

  bool deleted() const { return flags & kDeleted; }
  bool countable() const { return flags & kCountable; }
  bool keep() const { return flags & kKeep; }
  bool live_countable() const { return (flags & (kDeleted | kCountable)) == kCountable; }
  // A live string item some of whose units are deleted.
  bool partly_deleted() const { return content.partly_deleted(); }
  ItemId last_id() const { return {id.client, id.clock + len - 1}; }
  std::uint32_t end() const { return id.clock + len; }
};

// The current item of each key of a map, found through the key the item
// holds: a table of item pointers (open addressing, linear probing), so an
// entry costs a slot, with no node and no copy of its key. Entries are added
// or repointed, never removed one by one (a collected branch drops them all).
// Iteration follows the table, like any hash order.
class KeyIndex {
 public:
  KeyIndex() = default;
  KeyIndex(KeyIndex&& o) noexcept
      : slots_(std::exchange(o.slots_, nullptr)), cap_(std::exchange(o.cap_, 0)), size_(std::exchange(o.size_, 0)) {}
  KeyIndex& operator=(KeyIndex&& o) noexcept {
    KeyIndex moved(std::move(o));
    std::swap(slots_, moved.slots_);
    std::swap(cap_, moved.cap_);
    std::swap(size_, moved.size_);
    return *this;
  }
  ~KeyIndex() { release_slots(slots_, cap_); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() { *this = KeyIndex(); }

  // The hash a key is placed by: a writer that looks a key up and then adds
  // it passes the hash to both instead of hashing the key twice.
  static std::size_t hash(std::string_view key) { return map_key_hash(key); }

  // The entry of a key, or null. A key given as the shared string the entry
  // holds (as record keys made once are) is matched by its address.
  Item* find(std::string_view key) const { return find(key, hash(key)); }
  Item* find(std::string_view key, std::size_t key_hash, const SharedString* shared = nullptr) const {
    Item* const* slot = slot_of(key, key_hash, shared);
    return slot ? *slot : nullptr;
  }
  // The slot holding the entry of a key, or null; valid until the next add.
  Item** slot_of(std::string_view key) const { return slot_of(key, hash(key)); }
  Item** slot_of(std::string_view key, std::size_t key_hash, const SharedString* shared = nullptr) const {
    if (size_ == 0) return nullptr;
    for (std::size_t i = key_hash & (cap_ - 1);; i = (i + 1) & (cap_ - 1)) {
      if (!slots_[i]) return nullptr;
      if (holds(slots_[i], key, key_hash, shared)) return &slots_[i];
    }
  }
  // Makes the item the entry of the key it holds.
  void set(Item* item) {
    if (Item** slot = slot_of(key_of(item), hash_of(item), &key_ref(item)))
      *slot = item;
    else
      add(item, hash_of(item));
  }
  // Adds the entry of a key that has none.
  void add(Item* item) { add(item, hash_of(item)); }
  // The same with the hash of the item's key.
  void add(Item* item, std::size_t key_hash) {
    // At most half full: a miss, the common lookup of a new key, then ends
    // after a probe or two.
    if ((size_ + 1) * 2 > cap_) grow();
    place(item, key_hash);
    ++size_;
  }

  // The entries, in table order.
  class iterator {
   public:
    iterator(Item* const* at, Item* const* end) : at_(at), end_(end) { skip(); }
    Item* operator*() const { return *at_; }
    iterator& operator++() {
      ++at_;
      skip();
      return *this;
    }
    bool operator==(const iterator& o) const { return at_ == o.at_; }

   private:
    void skip() {
      while (at_ != end_ && !*at_) ++at_;
    }
    Item* const* at_;
    Item* const* end_;
  };
  iterator begin() const { return {slots_, slots_ + cap_}; }
  iterator end() const { return {slots_ + cap_, slots_ + cap_}; }

  // A table of the same layout whose entries are `to(entry)`: a copy of a
  // document keeps each map's order of entries.
  template <class To>
  KeyIndex mapped(To&& to) const {
    KeyIndex out;
    if (cap_ == 0) return out;
    out.slots_ = allocate_slots(cap_);
    out.cap_ = cap_;
    out.size_ = size_;
    for (std::size_t i = 0; i < cap_; ++i)
      if (slots_[i]) out.slots_[i] = to(slots_[i]);
    return out;
  }

 private:
  static std::string_view key_of(const Item* item);
  static const SharedString& key_ref(const Item* item);
  // The hash of the item's key, kept with the key.
  static std::size_t hash_of(const Item* item);
  // Whether the entry's key is the key: the same shared string, or the same
  // kept hash and the same bytes (a key's kept hash is the low half of its
  // hash, so a differing hash tells two keys apart without their bytes).
  static bool holds(const Item* item, std::string_view key, std::size_t key_hash, const SharedString* shared) {
    if (shared && key_ref(item) == *shared) return true;
    return hash_of(item) == static_cast<std::uint32_t>(key_hash) && key_of(item) == key;
  }
  void place(Item* item, std::size_t key_hash) {
    std::size_t i = key_hash & (cap_ - 1);
    while (slots_[i]) i = (i + 1) & (cap_ - 1);
    slots_[i] = item;
  }
  void grow() {
    Item** old = slots_;
    const std::size_t old_cap = cap_;
    cap_ = cap_ ? 2 * cap_ : 4;
    slots_ = allocate_slots(cap_);
    for (std::size_t i = 0; i < old_cap; ++i)
      if (old[i]) place(old[i], hash_of(old[i]));
    release_slots(old, old_cap);
  }
  // Tables of 4 to 64 slots, which a map grows through one doubling at a
  // time, each freed once the next is filled, come from the block pool: the
  // table of 4 << k slots from the k-th of its lists.
  static constexpr std::size_t kPooledSizes = 5;
  template <std::size_t... K>
  static constexpr auto pooled_takes(std::index_sequence<K...>) {
    return std::array<void* (*)(), sizeof...(K)>{&pool::take<(std::size_t{4} << K) * sizeof(Item*)>...};
  }
  template <std::size_t... K>
  static constexpr auto pooled_gives(std::index_sequence<K...>) {
    return std::array<void (*)(void*) noexcept, sizeof...(K)>{&pool::give<(std::size_t{4} << K) * sizeof(Item*)>...};
  }
  static bool pooled(std::size_t cap) { return cap <= (std::size_t{4} << (kPooledSizes - 1)); }
  static std::size_t pooled_index(std::size_t cap) { return static_cast<std::size_t>(std::countr_zero(cap)) - 2; }

  // A cleared table of `cap` slots, a power of two of at least 4.
  static Item** allocate_slots(std::size_t cap) {
    static constexpr auto kTake = pooled_takes(std::make_index_sequence<kPooledSizes>());
    if (!pooled(cap)) return new Item*[cap]();
    void* slots = kTake[pooled_index(cap)]();
    std::memset(slots, 0, cap * sizeof(Item*));
    return static_cast<Item**>(slots);
  }
  static void release_slots(Item** slots, std::size_t cap) noexcept {
    static constexpr auto kGive = pooled_gives(std::make_index_sequence<kPooledSizes>());
    if (!slots) return;
    if (pooled(cap))
      kGive[pooled_index(cap)](slots);
    else
      delete[] slots;
  }

  Item** slots_ = nullptr;
  std::uint32_t cap_ = 0;  // a power of two, or 0
  std::uint32_t size_ = 0;
};

inline std::string_view KeyIndex::key_of(const Item* item) { return *item->key; }
inline const SharedString& KeyIndex::key_ref(const Item* item) { return item->key; }
inline std::size_t KeyIndex::hash_of(const Item* item) { return item->key.hash(); }

template <class Fn>
struct ObserverList;

struct BranchObservers;

// A shared type: a sequence of items and a map of keyed chains.
struct Branch {
  BranchKind kind = BranchKind::Undefined;
  std::string tag;  // XML element name
  Item* start = nullptr;
  KeyIndex map;
  Item* item = nullptr;  // owning item; none for roots
  SharedString name;     // root name
  std::uint32_t block_len = 0;
  std::uint32_t content_len = 0;
  bool has_formatting = false;
  // Set when an item still refers to this branch after its owner was
  // collected; the store then keeps the branch object alive.
  bool pinned = false;
  // The id of the owning item once that item was collected (its content
  // released; the item may be freed): `item` is then null, and the items
  // still in the branch name this id as their parent.
  OptionalId collected_owner;
  std::unique_ptr<BranchObservers> observers;

  // Position cache of text lookups: an item of the sequence and the number
  // of content units (offset kind) of live countable items before it.
  Item* cache_item = nullptr;
  std::uint32_t cache_index = 0;

  // Position cache of lookups in a text that holds format items: an item
  // of the sequence, the content units (offset kind) of live countable
  // items before it, and the live format items before it by key, gathered
  // in sequence order as a walk from the start gathers them. It holds while
  // nothing changes before its item: any change to the sequence drops it,
  // and an edit that changes only what lies after the position it looked up
  // keeps it (SharedText::find_position).
  struct FormattedPosition {
    Item* item = nullptr;
    std::uint32_t index = 0;
    std::unordered_map<std::string, const Item*> formats;
  };
  std::unique_ptr<FormattedPosition> formatted_position;
  bool formatted_position_holds = false;

  // Both defined where BranchObservers is complete.
  explicit Branch(BranchKind k);
  ~Branch();
  void invalidate_cache() {
    cache_item = nullptr;
    formatted_position_holds = false;
  }
  void forget_formatted_position() { formatted_position_holds = false; }

  // From the block pool: a document holds a branch for each map, array and
  // text in it.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
};

inline void* Branch::operator new(std::size_t size) { return pool::take_for<Branch>(size); }
inline void Branch::operator delete(void* p, std::size_t size) noexcept { pool::give_for<Branch>(p, size); }

std::unique_ptr<Branch> new_branch(BranchKind kind, std::string tag = {});

inline Content::Extra& Content::more() {
  if (!extra) extra = std::make_unique<Extra>();
  return *extra;
}

inline const Content::Extra& Content::less() const {
  static const Extra kNone{};
  return extra ? *extra : kNone;
}

inline void Content::start_member(Content* from) {
  switch (kind) {
    case ContentKind::ValueList:
      new (&one) AnyValue(from ? std::move(from->one) : AnyValue());
      break;
    case ContentKind::NestedType:
      new (&nested_branch) std::unique_ptr<Branch>(from ? std::move(from->nested_branch) : nullptr);
      break;
    default:
      new (&text) TextRun(from ? std::move(from->text) : TextRun());
      break;
  }
}

inline void Content::end_member() {
  switch (kind) {
    case ContentKind::ValueList:
      one.~AnyValue();
      break;
    case ContentKind::NestedType:
      nested_branch.~unique_ptr();
      break;
    default:
      text.~TextRun();
      break;
  }
}

inline Content::Content(Content&& o) noexcept
    : kind(o.kind), single_(std::exchange(o.single_, false)), deleted(o.deleted), extra(std::move(o.extra)) {
  start_member(&o);
}

inline Content& Content::operator=(Content&& o) noexcept {
  if (this != &o) {
    end_member();
    kind = o.kind;
    single_ = std::exchange(o.single_, false);
    deleted = o.deleted;
    start_member(&o);
    extra = std::move(o.extra);
  }
  return *this;
}

inline Content::~Content() { end_member(); }

inline void Content::set_kind(ContentKind k) {
  end_member();
  kind = k;
  single_ = false;
  start_member(nullptr);
}

inline std::unique_ptr<Branch> Content::take_branch() {
  if (kind != ContentKind::NestedType) return nullptr;
  return std::move(nested_branch);
}

inline void Content::keep_values(std::size_t n) {
  std::vector<AnyValue>& list = more().values;
  if (n == 1) {
    one = std::move(list.front());
    single_ = true;
    extra.reset();  // a list's extra holds only its values
  } else {
    list.resize(n);
  }
}

inline void Content::append_values(std::span<const AnyValue> more_values) {
  if (more_values.empty()) return;
  std::vector<AnyValue>& list = more().values;
  if (single_) {
    list.reserve(1 + more_values.size());
    list.push_back(std::move(one));
    one = AnyValue();
    single_ = false;
  }
  list.insert(list.end(), more_values.begin(), more_values.end());
}

inline Content Content::value_list_copy(std::span<const AnyValue> values) {
  if (values.size() == 1) return one_value(values.front());
  return value_list(std::vector<AnyValue>(values.begin(), values.end()));
}

inline Content Content::value_list(std::vector<AnyValue> values) {
  if (values.size() == 1) return one_value(std::move(values.front()));
  Content c;
  c.set_kind(ContentKind::ValueList);
  if (!values.empty()) c.more().values = std::move(values);
  return c;
}

inline Content Content::one_value(AnyValue v) {
  Content c;
  c.set_kind(ContentKind::ValueList);
  c.one = std::move(v);
  c.single_ = true;
  return c;
}

inline Content Content::string(std::string text) {
  Content c;
  c.kind = ContentKind::String;
  c.text = TextRun(std::move(text));
  return c;
}

inline Content Content::deleted_len(std::uint32_t n) {
  Content c;
  c.deleted = n;
  return c;
}

inline Content Content::embed(AnyValue v) {
  Content c;
  c.kind = ContentKind::Embed;
  c.value() = std::move(v);
  return c;
}

inline Content Content::format(SharedString key, AnyValue v) {
  Content c;
  c.kind = ContentKind::Format;
  c.key() = std::move(key);
  c.value() = std::move(v);
  return c;
}

inline Content Content::buffer(std::string bytes) {
  Content c;
  c.kind = ContentKind::Buffer;
  c.text = TextRun(std::move(bytes));
  return c;
}

inline Content Content::json(std::vector<std::string> strings) {
  Content c;
  c.kind = ContentKind::JsonStrings;
  c.strings() = std::move(strings);
  return c;
}

inline Content Content::nested(std::unique_ptr<Branch> branch) {
  Content c;
  c.set_kind(ContentKind::NestedType);
  c.nested_branch = std::move(branch);
  return c;
}

// An entry of a client's block list or of an update's queue.
// 16 bytes: block lists are moved around on every split and merge. Ranges
// carry no item; the range kind sits in a tag word beside the clock. Every
// block keeps its first clock here (an item's never changes: a split gives
// the right part a new item), so a lookup by clock reads the list alone.
struct Block {
  enum class Kind : std::uint8_t { Item, GC, Skip };
  Item* item = nullptr;       // items only (owned by the holder of the block)
  std::uint32_t r_clock = 0;  // the first clock
  std::uint32_t r_len = 0;    // ranges only

  static Block of(Item* it);
  static Block gc(std::uint32_t clock, std::uint32_t len) { return {nullptr, clock, len}; }
  static Block skip(std::uint32_t clock, std::uint32_t len) {
    Block b{kSkipTag, clock, len};
    return b;
  }

  Kind kind() const { return item == kSkipTag ? Kind::Skip : item ? Kind::Item : Kind::GC; }
  bool is_item() const { return item && item != kSkipTag; }
  std::uint32_t clock() const { return r_clock; }
  std::uint32_t len() const { return is_item() ? item->len : r_len; }
  std::uint32_t end() const { return clock() + len(); }
  Item* as_item() const { return is_item() ? item : nullptr; }

  static inline Item* const kSkipTag = reinterpret_cast<Item*>(alignof(Item));
};

inline Block Block::of(Item* it) {
  Block b;
  b.item = it;
  b.r_clock = it->id.clock;
  return b;
}

// A run of blocks in 16 bytes, read from a moving front. One block (what a
// client mostly has in a peer's update, and in a document that received a
// character or two from each of many writers) is held inline. More live in
// a heap array: its address then takes the place of the inline block's item
// pointer, with the low bit set (items and the range tags are aligned), and
// the clock and length words hold the index of the first block and the
// count; the array's capacity sits in a slot before it.
class BlockRun {
 public:
  using iterator = Block*;
  using const_iterator = const Block*;

  BlockRun() = default;
  BlockRun(std::initializer_list<Block> blocks) {
    for (const Block& b : blocks) push_back(b);
  }
  BlockRun(const BlockRun& o) {
    if (!o.heap()) {
      one_ = o.one_;
    } else if (!o.empty()) {
      Block* a = allocate(o.size());
      std::memcpy(a, o.begin(), o.size() * sizeof(Block));
      set_heap(a, 0, static_cast<std::uint32_t>(o.size()));
    }
  }
  BlockRun(BlockRun&& o) noexcept : one_(o.one_) { o.one_ = empty_block(); }
  BlockRun& operator=(BlockRun o) noexcept {
    std::swap(one_, o.one_);
    return *this;
  }
  ~BlockRun() { release(); }

  std::size_t size() const {
    if (heap()) return one_.r_len;
    return one_empty() ? 0 : 1;
  }
  bool empty() const { return size() == 0; }
  Block* begin() { return heap() ? base() + one_.r_clock : &one_; }
  Block* end() { return begin() + size(); }
  const Block* begin() const { return heap() ? base() + one_.r_clock : &one_; }
  const Block* end() const { return begin() + size(); }
  Block& operator[](std::size_t i) { return begin()[i]; }
  const Block& operator[](std::size_t i) const { return begin()[i]; }
  Block& front() { return *begin(); }
  const Block& front() const { return *begin(); }
  Block& back() { return heap() ? base()[one_.r_clock + one_.r_len - 1] : one_; }
  const Block& back() const { return heap() ? base()[one_.r_clock + one_.r_len - 1] : one_; }

  void push_back(Block b) {
    if (heap() && one_.r_clock + one_.r_len < capacity()) {
      base()[one_.r_clock + one_.r_len++] = b;
      return;
    }
    insert(end(), b);
  }
  void push_front(Block b) {
    if (heap() && one_.r_clock > 0) {
      --one_.r_clock;
      ++one_.r_len;
      base()[one_.r_clock] = b;
      return;
    }
    insert(begin(), b);
  }
  void pop_front() {
    if (!heap() || one_.r_len == 1) {
      clear();
      return;
    }
    ++one_.r_clock;
    --one_.r_len;
  }
  iterator insert(iterator at, Block b) {
    const std::size_t i = static_cast<std::size_t>(at - begin());
    const std::size_t n = size();
    if (n == 0 && !heap()) {
      one_ = b;
      return begin();
    }
    if (!heap() || one_.r_clock + n == capacity()) {
      // Into a new array with room to grow: the blocks before and after.
      const std::size_t cap = std::max<std::size_t>(4, 2 * n);
      Block* a = allocate(cap);
      const Block* from = begin();
      std::memcpy(a, from, i * sizeof(Block));
      a[i] = b;
      std::memcpy(a + i + 1, from + i, (n - i) * sizeof(Block));
      release();
      set_heap(a, 0, static_cast<std::uint32_t>(n + 1));
      return a + i;
    }
    Block* first = begin();
    if (i < n) std::memmove(first + i + 1, first + i, (n - i) * sizeof(Block));
    first[i] = b;
    ++one_.r_len;
    return first + i;
  }
  iterator erase(iterator from, iterator to) {
    const std::size_t i = static_cast<std::size_t>(from - begin());
    if (from == to) return from;
    if (!heap()) {
      one_ = empty_block();  // the one block there was
      return begin();
    }
    std::memmove(from, to, static_cast<std::size_t>(end() - to) * sizeof(Block));
    one_.r_len -= static_cast<std::uint32_t>(to - from);
    return begin() + i;
  }
  void clear() {
    release();
    one_ = empty_block();
  }

 private:
  static Block empty_block() { return {reinterpret_cast<Item*>(std::uintptr_t{32}), 0, 0}; }
  bool one_empty() const { return one_.item == reinterpret_cast<Item*>(std::uintptr_t{32}); }

  bool heap() const { return reinterpret_cast<std::uintptr_t>(one_.item) & 1; }
  Block* base() const {
    return reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(one_.item) & ~std::uintptr_t{1});
  }
  std::size_t capacity() const { return base()[-1].r_len; }
  // An array of `cap` blocks after one slot that records the capacity.
  static Block* allocate(std::size_t cap) {
    auto* a = static_cast<Block*>(::operator new((cap + 1) * sizeof(Block)));
    a[0] = Block{nullptr, 0, static_cast<std::uint32_t>(cap)};
    return a + 1;
  }
  void release() {
    if (heap()) ::operator delete(base() - 1);
  }
  void set_heap(Block* a, std::uint32_t head, std::uint32_t count) {
    one_ = Block{reinterpret_cast<Item*>(reinterpret_cast<std::uintptr_t>(a) | 1), head, count};
  }

  Block one_ = empty_block();
};

using BlockList = BlockRun;

// A value read out of a document: a plain value, or a handle to a nested
// shared type or document.
struct SharedValue {
  enum class Kind : std::uint8_t { Any, Text, Array, Map, XmlElement, XmlFragment, XmlText, Branch, Document };
  Kind kind = Kind::Any;
  AnyValue value;
  Branch* branch = nullptr;
  std::shared_ptr<Document> document;

  static SharedValue of(AnyValue v) {
    SharedValue s;
    s.value = std::move(v);
    return s;
  }
  bool is_any() const { return kind == Kind::Any; }
};

// The value of an item's content (none for deleted and format content).
std::optional<SharedValue> item_content_value(const Content& content);
// The value a content holds as it is (a value list's last value, an embed's
// value): the value item_content_value copies out; null for every other
// content.
inline const AnyValue* held_value(const Content& content) {
  if (content.kind == ContentKind::Embed) return &content.value();
  if (content.kind != ContentKind::ValueList) return nullptr;
  const std::span<const AnyValue> values = content.values();
  return values.empty() ? nullptr : &values.back();
}
// One element of a content at an index (none past the end or for deleted
// and format content).
std::optional<SharedValue> read_content_at(const Content& content, std::uint32_t index);

// Index of the block of a list containing the clock, or -1.
std::ptrdiff_t find_block_index(const BlockList& list, std::uint32_t clock);

}  // namespace velmora::crdt
