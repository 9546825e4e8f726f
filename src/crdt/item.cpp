#include "crdt/item.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unordered_set>

namespace velmora::crdt {

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_ITEM_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_ITEM_POOL 0
#endif
#endif
#ifndef VELMORA_ITEM_POOL
#define VELMORA_ITEM_POOL 1
#endif

#if VELMORA_ITEM_POOL
namespace {
union Slot {
  Slot* next;
  alignas(Item) unsigned char bytes[sizeof(Item)];
};

// Every chunk ever cut stays reachable here and is never given back: an item
// may be released on another thread than the one that made it (a document
// handed between threads under its lock), or by a static destructor after
// any registry of ours would have been destroyed.
Slot* new_chunk(std::size_t n) {
  static std::mutex* m = new std::mutex;
  static std::vector<Slot*>* chunks = new std::vector<Slot*>;
  std::lock_guard lk(*m);
  chunks->push_back(new Slot[n]);
  return chunks->back();
}

// Free item slots of this thread.
struct ItemPool {
  Slot* free = nullptr;

  void* take() {
    if (!free) {
      constexpr std::size_t n = 256;
      Slot* c = new_chunk(n);
      for (std::size_t i = 0; i < n; ++i) {
        c[i].next = free;
        free = &c[i];
      }
    }
    Slot* s = free;
    free = s->next;
    return s;
  }
  void give(void* p) {
    Slot* s = static_cast<Slot*>(p);
    s->next = free;
    free = s;
  }
};
thread_local ItemPool t_item_pool;
}  // namespace

void* Item::operator new(std::size_t size) {
  if (size != sizeof(Item)) return ::operator new(size);
  return t_item_pool.take();
}
void Item::operator delete(void* p) noexcept {
  if (p) t_item_pool.give(p);
}
#else
void* Item::operator new(std::size_t size) { return ::operator new(size); }
void Item::operator delete(void* p) noexcept { ::operator delete(p); }
#endif

std::uint8_t wire_kind(ContentKind kind) {
  switch (kind) {
    case ContentKind::ValueList:
      return 8;
    case ContentKind::Buffer:
      return 3;
    case ContentKind::Deleted:
      return 1;
    case ContentKind::SubDocument:
      return 9;
    case ContentKind::JsonStrings:
      return 2;
    case ContentKind::Embed:
      return 5;
    case ContentKind::Format:
      return 6;
    case ContentKind::String:
      return 4;
    case ContentKind::NestedType:
      return 7;
  }
  return 0;
}

std::uint32_t content_length(const Content& c, OffsetKind kind) {
  switch (c.kind) {
    case ContentKind::ValueList:
      return static_cast<std::uint32_t>(c.values().size());
    case ContentKind::JsonStrings:
      return static_cast<std::uint32_t>(c.strings().size());
    case ContentKind::Deleted:
      return c.deleted;
    case ContentKind::String:
      return kind == OffsetKind::Utf16 ? utf16_length(c.text.view()) : static_cast<std::uint32_t>(c.text.size());
    default:
      return 1;
  }
}

SharedValue branch_value(Branch* branch) {
  SharedValue v;
  v.branch = branch;
  switch (branch->kind) {
    case BranchKind::Array:
      v.kind = SharedValue::Kind::Array;
      break;
    case BranchKind::Map:
      v.kind = SharedValue::Kind::Map;
      break;
    case BranchKind::Text:
      v.kind = SharedValue::Kind::Text;
      break;
    case BranchKind::XmlElement:
      v.kind = SharedValue::Kind::XmlElement;
      break;
    case BranchKind::XmlFragment:
      v.kind = SharedValue::Kind::XmlFragment;
      break;
    case BranchKind::XmlText:
      v.kind = SharedValue::Kind::XmlText;
      break;
    default:
      v.kind = SharedValue::Kind::Branch;
      break;
  }
  return v;
}

std::optional<SharedValue> item_content_value(const Content& c) {
  switch (c.kind) {
    case ContentKind::ValueList:
      if (c.values().empty()) return std::nullopt;
      return SharedValue::of(c.values().back());
    case ContentKind::Buffer:
      return SharedValue::of(AnyValue::buffer(std::string(c.text.view())));
    case ContentKind::Deleted:
    case ContentKind::Format:
      return std::nullopt;
    case ContentKind::SubDocument: {
      SharedValue v;
      v.kind = SharedValue::Kind::Document;
      v.document = c.document();
      return v;
    }
    case ContentKind::JsonStrings:
      if (c.strings().empty()) return std::nullopt;
      return SharedValue::of(AnyValue::string(c.strings().back()));
    case ContentKind::Embed:
      return SharedValue::of(c.value());
    case ContentKind::String:
      return SharedValue::of(AnyValue::string(std::string(c.text.view())));
    case ContentKind::NestedType:
      return branch_value(c.branch());
  }
  return std::nullopt;
}

std::optional<SharedValue> read_content_at(const Content& c, std::uint32_t index) {
  switch (c.kind) {
    case ContentKind::ValueList:
      if (index >= c.values().size()) return std::nullopt;
      return SharedValue::of(c.values()[index]);
    case ContentKind::JsonStrings:
      if (index >= c.strings().size()) return std::nullopt;
      return SharedValue::of(AnyValue::string(c.strings()[index]));
    case ContentKind::String: {
      // The character (code point) at the index.
      std::size_t i = 0;
      std::uint32_t n = 0;
      while (i < c.text.size()) {
        unsigned char ch = static_cast<unsigned char>(c.text[i]);
        std::size_t len = ch < 0x80 ? 1 : ch < 0xE0 ? 2 : ch < 0xF0 ? 3 : 4;
        if (n == index) return SharedValue::of(AnyValue::string(std::string(c.text.view().substr(i, len))));
        i += len;
        ++n;
      }
      return std::nullopt;
    }
    case ContentKind::Deleted:
    case ContentKind::Format:
      return std::nullopt;
    default:
      return item_content_value(c);
  }
}

Item* new_item(ItemId id, Item* left, std::optional<ItemId> origin, Item* right, std::optional<ItemId> right_origin,
               ParentRef&& parent, SharedString key, Content&& content) {
  std::uint32_t len = content_length(content, OffsetKind::Utf16);
  if (len == 0) return nullptr;
  const bool countable = content.kind != ContentKind::Deleted && content.kind != ContentKind::Format;
  // Built in place from its parts: a default item with each part assigned
  // over it would first make and then drop an empty content, parent and key.
  Item* item = new Item{.id = id,
                        .left = left,
                        .right = right,
                        .origin = origin,
                        .len = len,
                        .right_origin = right_origin,
                        .flags = static_cast<std::uint16_t>(countable ? kCountable : 0),
                        .content = std::move(content),
                        .parent = std::move(parent),
                        .key = std::move(key)};
  if (item->content.kind == ContentKind::NestedType) {
    Branch* b = item->content.branch();
    b->item = item;
    if (!b->name && item->parent.kind == ParentRef::Kind::RootName) b->name = item->parent.name;
  }
  return item;
}

void record_changed_type(WriteTransaction& txn, Branch* branch, const SharedString& key) {
  if (branch->item) {
    Item* owner = branch->item;
    if (owner->deleted()) return;
    const std::optional<std::uint32_t> before = txn.before_clock(owner->id.client);
    if (!before || owner->id.clock >= *before) return;
  }
  auto& keys = txn.changed_types[branch];
  if (key) {
    // A map written many times in one transaction (a filled document's
    // roots) lists a key for each write: room for several skips the first
    // doublings.
    if (keys.keys.empty()) keys.keys.reserve(8);
    keys.keys.push_back(key);
  } else
    keys.sequence = true;
}

// Deletes one item and collects the live content of a nested type it holds.
static bool delete_one(WriteTransaction& txn, Item* item, std::vector<Item*>& children) {
  if (item->deleted()) return false;
  BlockStore& store = txn.store();
  Branch* parent = item->parent.kind == ParentRef::Kind::Branch ? item->parent.branch : nullptr;
  if (!item->key && parent) parent->forget_formatted_position();
  if (item->countable() && !item->key && parent) {
    parent->block_len -= item->len;
    parent->content_len -= item_length(item, store.offset_kind);
    // Lengths before later items changed; the owner of the cache entry
    // keeps its own index, everything else is re-derived.
    if (parent->cache_item != item) parent->invalidate_cache();
  }
  item->flags |= kDeleted;
  txn.delete_set.add(item->id.client, item->id.clock, item->len);
  if (parent) record_changed_type(txn, parent, item->key);

  switch (item->content.kind) {
    case ContentKind::SubDocument: {
      auto& ch = txn.subdoc_changes;
      if (!ch) ch = std::make_unique<SubdocChanges>();
      auto& added = ch->added;
      auto it = std::find(added.begin(), added.end(), item->content.document());
      if (it != added.end())
        added.erase(it);
      else
        ch->removed.push_back(item->content.document());
      break;
    }
    case ContentKind::NestedType: {
      Branch* b = item->content.branch();
      txn.changed_types.erase(b);
      std::size_t mark = children.size();
      for (Item* i = b->start; i; i = i->right)
        if (!i->deleted()) children.push_back(i);
      for (Item* v : b->map) children.push_back(v);
      // Popped from the back: reverse so they go in sequence order.
      std::reverse(children.begin() + static_cast<std::ptrdiff_t>(mark), children.end());
      break;
    }
    default:
      break;
  }
  return true;
}

// Deletes an item; a partly deleted one is first cut into its pieces, and
// its live pieces go.
static bool delete_whole(WriteTransaction& txn, Item* item, std::vector<Item*>& children) {
  if (!item->partly_deleted()) return delete_one(txn, item, children);
  const std::uint32_t end = item->end();
  txn.store().cut_stretches(item);
  bool any = false;
  for (Item* piece = item;; piece = piece->right) {
    any = delete_one(txn, piece, children) || any;
    if (piece->end() >= end) break;
  }
  return any;
}

bool delete_item(WriteTransaction& txn, Item* item) {
  // Nested content is deleted from a work list, not by recursion: a peer can
  // nest types as deep as its update is long.
  std::vector<Item*> children;
  if (!delete_whole(txn, item, children)) return false;
  while (!children.empty()) {
    Item* child = children.back();
    children.pop_back();
    if (!delete_whole(txn, child, children)) txn.merge_blocks.push_back(child->id);
  }
  return true;
}

namespace {

// Moves the deleted stretches of a string content from `offset` on to the
// right part's content, counted from its start; a stretch across the offset
// is cut in two.
void split_stretches(Content& left, Content& right, std::uint32_t offset) {
  auto& st = left.stretches();
  auto at = std::partition_point(st.begin(), st.end(), [&](const DeletedStretch& d) { return d.end <= offset; });
  if (at == st.end()) return;
  auto& moved = right.stretches();
  moved.reserve(static_cast<std::size_t>(st.end() - at));
  for (auto i = at; i != st.end(); ++i)
    moved.push_back({std::max(i->start, offset) - offset, i->end - offset, i->collected});
  if (at->start < offset) (at++)->end = offset;
  st.erase(at, st.end());
  if (st.empty()) left.extra.reset();  // a string's extra holds only its stretches
}

// Makes a piece wholly covered by one deleted stretch a deleted item.
void become_deleted_piece(Item* item, bool collected) {
  item->content.extra.reset();
  item->flags |= kDeleted;
  if (collected) {
    item->content = Content::deleted_len(item->len);
    item->flags &= static_cast<std::uint16_t>(~kCountable);
  }
}

// Cuts a partly deleted item into its pieces (the item keeps the first);
// returns the others in order, not yet in the block list.
std::vector<Item*> cut_pieces(Item* item) {
  std::vector<DeletedStretch> st = std::move(item->content.stretches());
  item->content.extra.reset();
  std::vector<Item*> pieces;  // right to left
  for (auto d = st.rbegin(); d != st.rend(); ++d) {
    if (d->end < item->len) pieces.push_back(split_item_content(item, d->end));
    Item* deleted = split_item_content(item, d->start);
    become_deleted_piece(deleted, d->collected);
    pieces.push_back(deleted);
  }
  std::reverse(pieces.begin(), pieces.end());
  return pieces;
}

void invalidate_parent_cache(Item* item) {
  if (item->parent.kind == ParentRef::Kind::Branch) item->parent.branch->invalidate_cache();
}

}  // namespace

std::uint32_t live_length(const Item* item, OffsetKind kind) {
  std::uint32_t n = 0;
  for_each_piece(*item, 0, [&](const ItemPiece& p) {
    if (!p.deleted) n += kind == OffsetKind::Utf16 ? p.end - p.start : static_cast<std::uint32_t>(p.text.size());
  });
  return n;
}

void for_each_piece(const Item& item, std::uint32_t from, const std::function<void(const ItemPiece&)>& fn) {
  std::string_view text = item.content.text.view();
  // Byte position of the unit `unit`, moving forward from the last one.
  std::uint32_t at_unit = 0;
  std::size_t at_byte = 0;
  auto byte_of = [&](std::uint32_t unit) {
    at_byte += utf16_to_byte_offset(text.substr(at_byte), unit - at_unit, true);
    at_unit = unit;
    return at_byte;
  };
  auto emit = [&](std::uint32_t start, std::uint32_t end, bool deleted, bool collected) {
    if (end <= from || start == end) return;
    start = std::max(start, from);
    std::size_t b0 = byte_of(start);
    std::size_t b1 = byte_of(end);
    fn(ItemPiece{start, end, deleted, collected, text.substr(b0, b1 - b0)});
  };
  std::uint32_t live_from = 0;
  for (const DeletedStretch& d : item.content.stretches()) {
    emit(live_from, d.start, false, false);
    emit(d.start, d.end, true, d.collected);
    live_from = d.end;
  }
  emit(live_from, item.len, false, false);
}

std::uint32_t outside_stretches(const Item* item, std::uint32_t offset, bool to_end) {
  if (!item->partly_deleted()) return offset;
  const auto& st = item->content.stretches();
  auto d = std::partition_point(st.begin(), st.end(), [&](const DeletedStretch& x) { return x.end <= offset; });
  if (d == st.end() || d->start >= offset) return offset;
  return to_end ? d->end : d->start;
}

bool delete_inside(WriteTransaction& txn, Item* item, std::uint32_t from, std::uint32_t to) {
  Branch* parent = item->parent.kind == ParentRef::Kind::Branch ? item->parent.branch : nullptr;
  // Only plain text (one byte a unit, so both offset kinds count alike) in
  // a text without formatting, away from the item's ends.
  if (!parent || (parent->kind != BranchKind::Text && parent->kind != BranchKind::Undefined) ||
      parent->has_formatting || item->deleted() || item->key || item->content.kind != ContentKind::String ||
      (item->flags & (kReplaced | kLinked)) || item->content.text.size() != item->len || from == 0 || to >= item->len)
    return false;
  if (txn.store().trial) txn.store().trial->note(item);
  auto& st = item->content.stretches();
  // The live gaps of [from, to) become stretches.
  auto at = std::partition_point(st.begin(), st.end(), [&](const DeletedStretch& d) { return d.end <= from; });
  std::uint32_t cur = from, deleted = 0;
  while (cur < to) {
    if (at != st.end() && at->start <= cur) {
      cur = std::max(cur, at->end);
      ++at;
      continue;
    }
    std::uint32_t gap_end = at != st.end() ? std::min(at->start, to) : to;
    at = st.insert(at, {cur, gap_end, false}) + 1;
    txn.delete_set.add(item->id.client, item->id.clock + cur, gap_end - cur);
    deleted += gap_end - cur;
    cur = gap_end;
  }
  if (st.empty()) item->content.extra.reset();
  if (deleted == 0) return true;
  parent->forget_formatted_position();
  parent->block_len -= deleted;
  parent->content_len -= deleted;
  if (parent->cache_item != item) parent->invalidate_cache();
  txn.store().has_stretches = true;
  record_changed_type(txn, parent, item->key);
  return true;
}

Item* split_item_content(Item* item, std::uint32_t offset) {
  if (offset == 0 || offset >= item->len) return nullptr;
  Content right;
  Content& c = item->content;
  right.set_kind(c.kind);
  switch (c.kind) {
    case ContentKind::ValueList:
      right = Content::value_list_copy(c.values().subspan(offset));
      c.keep_values(offset);
      break;
    case ContentKind::JsonStrings:
      right.strings().assign(c.strings().begin() + offset, c.strings().end());
      c.strings().resize(offset);
      break;
    case ContentKind::Deleted:
      right.deleted = c.deleted - offset;
      c.deleted = offset;
      break;
    case ContentKind::String: {
      // A cut between the two units of a surrogate pair is refused.
      if (splits_surrogate_pair(c.text.view(), offset)) return nullptr;
      std::size_t pos = utf16_to_byte_offset(c.text.view(), offset, true);
      right.text = c.text.tail(pos);
      c.text.truncate(pos);
      if (c.partly_deleted()) split_stretches(c, right, offset);
      break;
    }
    default:
      return nullptr;
  }
  Item* r = new Item();
  r->id = {item->id.client, item->id.clock + offset};
  r->len = item->len - offset;
  r->left = item;
  r->right = item->right;
  r->origin = ItemId{item->id.client, item->id.clock + offset - 1};
  r->right_origin = item->right_origin;
  // An update's item names its parent only when it has no origin (that is
  // all the byte form can carry): the right part, anchored on the left one,
  // takes its parent from that neighbour like any other anchored item, the
  // same whether it is integrated now or sent on first.
  if (item->parent.kind == ParentRef::Kind::Branch) {
    r->parent = item->parent;
    r->key = item->key;
  }
  r->flags = item->flags;
  r->content = std::move(right);
  item->len = offset;
  if (r->right) {
    r->right->left = r;
  } else if (item->key && item->parent.kind == ParentRef::Kind::Branch) {
    item->parent.branch->map.set(r);
  }
  item->right = r;
  return r;
}

bool try_merge_content(Content& a, Content& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case ContentKind::ValueList:
      a.append_values(b.values());
      return true;
    case ContentKind::Deleted:
      a.deleted += b.deleted;
      return true;
    case ContentKind::JsonStrings:
      a.strings().insert(a.strings().end(), b.strings().begin(), b.strings().end());
      return true;
    case ContentKind::String:
      a.text.append(b.text);
      return true;
    default:
      return false;
  }
}

bool joined_content_fits(const Content& a, const Content& b) {
  return a.kind != ContentKind::String || TextRun::fits(std::uint64_t{a.text.size()} + b.text.size());
}

bool can_merge_blocks(const Block& left, const Block& right) {
  if (left.kind() != right.kind()) return false;
  if (!left.is_item()) return true;
  const Item* a = left.item;
  const Item* b = right.item;
  if (a->id.client != b->id.client || a->id.clock + a->len != b->id.clock) return false;
  if (!b->origin || !(*b->origin == a->last_id())) return false;
  if (a->right_origin != b->right_origin) return false;
  if (a->right != b) return false;
  if (a->deleted() != b->deleted()) return false;
  if ((a->flags & kReplaced) || (b->flags & kReplaced)) return false;
  if ((a->flags & kLinked) || (b->flags & kLinked)) return false;
  if (a->content.kind != b->content.kind) return false;
  switch (a->content.kind) {
    case ContentKind::ValueList:
    case ContentKind::Deleted:
    case ContentKind::JsonStrings:
      return true;
    case ContentKind::String:
      return joined_content_fits(a->content, b->content);
    default:
      return false;
  }
}

bool merge_blocks_into_left(BlockStore& store, Block& left, Block& right) {
  if (!can_merge_blocks(left, right)) return false;
  if (!left.is_item()) {
    left.r_len += right.r_len;
    return true;
  }
  Item* a = left.item;
  Item* b = right.item;
  Branch* parent = a->parent.kind == ParentRef::Kind::Branch ? a->parent.branch : nullptr;
  if (parent && parent->cache_item == b) {
    if (a->live_countable()) parent->cache_index -= item_length(a, store.offset_kind);
    parent->cache_item = a;
  }
  if (parent) parent->forget_formatted_position();
  try_merge_content(a->content, b->content);
  if (b->partly_deleted()) {
    auto& into = a->content.stretches();
    for (const DeletedStretch& d : b->content.stretches())
      into.push_back({d.start + a->len, d.end + a->len, d.collected});
  }
  a->len += b->len;
  if (b->right) b->right->left = a;
  if (b->keep()) a->flags |= kKeep;
  a->right = b->right;
  if (b->key && b->parent.kind == ParentRef::Kind::Branch) {
    // The two hold one key (they are neighbours in its chain).
    if (Item** slot = b->parent.branch->map.slot_of(*b->key); slot && *slot == b) *slot = a;
  }
  return true;
}

void gc_item(BlockStore& store, Item* item, GcCollector& collector, bool inside) {
  if (!item->deleted() || item->keep()) return;
  // Items inside a collected nested type are gathered from a work list.
  std::vector<Item*> inner;
  auto detach = [&](Item* owner) {
    if (owner->content.kind != ContentKind::NestedType || !owner->content.branch()) return;
    Branch* b = owner->content.branch();
    if (store.trial && store.trial->holds(owner->id))
      store.trial->detached.push_back({b, b->start, TrialLog::table_of(b->map), b->pinned});
    b->invalidate_cache();
    auto visit = [&](Item* i) {
      if (i->deleted() && !i->keep())
        inner.push_back(i);
      else
        b->pinned = true;
    };
    Item* i = b->start;
    b->start = nullptr;
    while (i) {
      Item* next = i->right;
      visit(i);
      i = next;
    }
    auto entries = std::move(b->map);
    b->map.clear();
    for (Item* v : entries)
      for (Item* e = v; e; e = e->left) visit(e);
  };
  detach(item);
  while (!inner.empty()) {
    Item* i = inner.back();
    inner.pop_back();
    detach(i);
    collector[i->id.client].push_back(i->id.clock);
  }
  if (inside) {
    collector[item->id.client].push_back(item->id.clock);
  } else {
    if (store.trial) store.trial->note(item);
    store.release_content(item->content);
    item->content = Content::deleted_len(item->len);
    item->flags &= static_cast<std::uint16_t>(~kCountable);
  }
}

// ---- block store ------------------------------------------------------------------

BlockStore::~BlockStore() {
  // The items a running trial keeps are in no list.
  if (trial) {
    for (Item* item : trial->merged_away) delete item;
    for (Item* item : trial->collected) delete item;
  }
  for (auto& [client, list] : clients)
    for (auto& b : list)
      if (b.is_item()) delete b.item;
  clients.clear();
}

StateVector BlockStore::state_vector() const {
  StateVector sv;
  sv.clocks.reserve(clients.size());
  for (const auto& [client, list] : clients)
    if (!list.empty()) sv.clocks.emplace(client, list.back().end());
  return sv;
}

bool BlockStore::is_missing(ClientId client, std::uint32_t clock) const {
  auto it = clients.find(client);
  if (it == clients.end() || it->second.empty()) return true;
  if (clock >= it->second.back().end()) return true;
  return holes.contains(client, clock);
}

namespace {
// Where the last lookup of this thread ended. Lookups come in runs of nearby
// clocks (a delete set's ranges, split points, in ascending order), so the
// block found last, or one of the few after it, is tried first; the hint is
// checked against the list each time, so a stale one only costs the check.
struct FindHint {
  const BlockList* list = nullptr;
  std::size_t index = 0;
};
thread_local FindHint t_find_hint;
}  // namespace

std::ptrdiff_t find_block_index(const BlockList& list, std::uint32_t clock) {
  std::size_t n = list.size();
  if (n == 0) return -1;
  const Block* blocks = list.begin();  // read once: the searches below index it many times
  // A list covers its clocks without gaps: the block containing the clock is
  // the last one starting at or before it, found from the starts alone (only
  // the last block's length is read from its item).
  auto position = [&](std::size_t at) {
    if (blocks[at].clock() > clock) return 1;
    if (at + 1 < n) return blocks[at + 1].clock() <= clock ? -1 : 0;
    return clock < blocks[at].end() ? 0 : -1;
  };
  auto found = [&](std::size_t at) {
    t_find_hint = {&list, at};
    return static_cast<std::ptrdiff_t>(at);
  };
  if (t_find_hint.list == &list && t_find_hint.index < n) {
    // A few steps from the hint, in the direction the clock lies.
    std::size_t at = t_find_hint.index;
    int p = position(at);
    for (int step = 0; p != 0 && step < 4; ++step) {
      if (p < 0 ? at + 1 >= n : at == 0) break;
      at = p < 0 ? at + 1 : at - 1;
      int q = position(at);
      if (q != 0 && q != p) break;  // between two blocks: a gap
      p = q;
    }
    if (p == 0) return found(at);
  }
  const Block& lastb = blocks[n - 1];
  if (lastb.clock() == clock) return found(n - 1);
  std::uint32_t last = lastb.clock() + lastb.len() - 1;
  if (last == 0) return -1;
  std::uint64_t probe = static_cast<std::uint64_t>(clock / last) * static_cast<std::uint64_t>(n - 1);
  std::int64_t lo = 0, hi = static_cast<std::int64_t>(n) - 1;
  std::int64_t mid = static_cast<std::int64_t>(probe);
  while (lo <= hi) {
    if (mid < 0 || mid >= static_cast<std::int64_t>(n)) return -1;
    auto at = static_cast<std::size_t>(mid);
    int p = position(at);
    if (p == 0) return found(at);
    if (p > 0)
      hi = mid - 1;
    else
      lo = mid + 1;
    mid = (lo + hi) / 2;
  }
  return -1;
}

Block* BlockStore::find_block(ClientId client, std::uint32_t clock) {
  auto it = clients.find(client);
  if (it == clients.end()) return nullptr;
  auto i = find_block_index(it->second, clock);
  return i < 0 ? nullptr : &it->second[static_cast<std::size_t>(i)];
}

[[noreturn]] void defect(const char* what) {
  std::fprintf(stderr, "velmora crdt internal defect: %s\n", what);
  std::abort();
}

void BlockStore::push_block(ClientId client, Block block) {
  BlockList& list = list_of(client);
  std::uint32_t k = block.clock();
  if (list.empty() || list.back().end() == k) {
    list.push_back(block);
    return;
  }
  // The block fills part of a hole.
  std::uint32_t l = block.len();
  auto i = find_block_index(list, k);
  if (i < 0) defect("block outside the client's list");
  Block s = list[static_cast<std::size_t>(i)];
  if (s.kind() != Block::Kind::Skip || s.end() < k + l) defect("block does not fill a hole");
  std::size_t at = static_cast<std::size_t>(i);
  list[at] = block;
  if (s.end() > k + l)
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at + 1), Block::skip(k + l, s.end() - (k + l)));
  if (s.clock() < k) list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), Block::skip(s.clock(), k - s.clock()));
  holes.remove_range(client, k, l);
}

Item* BlockStore::split_item(Item* item, std::uint32_t offset) {
  auto it = clients.find(item->id.client);
  if (it == clients.end()) return nullptr;
  auto i = find_block_index(it->second, item->id.clock);
  if (i < 0) return nullptr;
  if (trial) {
    trial->note(item);
    // The last item of a key's chain cut makes its right part the entry.
    if (item->key && !item->right && item->parent.kind == ParentRef::Kind::Branch) trial->note_map(item->parent.branch);
  }
  Item* right = split_item_content(item, offset);
  if (!right) return nullptr;
  it->second.insert(it->second.begin() + i + 1, Block::of(right));
  if (right->flags & kReplaced) {
    ItemId from = replacements.at(item->id);
    replacements[right->id] = ItemId{from.client, from.clock + offset};
  }
  if (item->partly_deleted()) free_stretch_ends(item);
  if (right->partly_deleted()) free_stretch_ends(right);
  return right;
}

void BlockStore::free_stretch_ends(Item* item) {
  while (item->partly_deleted()) {
    const auto& st = item->content.stretches();
    if (st.front().start == 0 && st.front().end == item->len) {
      become_deleted_piece(item, st.front().collected);
      return;
    }
    if (st.back().end == item->len) {
      if (!split_item(item, st.back().start)) return;
    } else if (st.front().start == 0) {
      Item* rest = split_item(item, st.front().end);
      if (!rest) return;
      item = rest;
    } else {
      return;
    }
  }
}

void BlockStore::cut_stretches(Item* item) {
  if (!item->partly_deleted()) return;
  BlockList& list = clients.at(item->id.client);
  auto i = static_cast<std::size_t>(find_block_index(list, item->id.clock));
  if (trial) trial->note(item);
  invalidate_parent_cache(item);
  std::vector<Item*> pieces = cut_pieces(item);
  BlockList rebuilt;
  for (std::size_t k = 0; k <= i; ++k) rebuilt.push_back(list[k]);
  for (Item* p : pieces) rebuilt.push_back(Block::of(p));
  for (std::size_t k = i + 1; k < list.size(); ++k) rebuilt.push_back(list[k]);
  list = std::move(rebuilt);
}

void BlockStore::cut_all_stretches() {
  if (!has_stretches) return;
  has_stretches = false;
  for (auto& [client, list] : clients) {
    bool any = false;
    for (const Block& b : list) any = any || (b.is_item() && b.item->partly_deleted());
    if (!any) continue;
    BlockList rebuilt;
    for (const Block& b : list) {
      rebuilt.push_back(b);
      if (!b.is_item() || !b.item->partly_deleted()) continue;
      if (trial) trial->note(client, b);
      invalidate_parent_cache(b.item);
      for (Item* p : cut_pieces(b.item)) rebuilt.push_back(Block::of(p));
    }
    list = std::move(rebuilt);
  }
}

Item* BlockStore::split_at(Item* item, std::uint32_t first, std::uint32_t last) {
  // A cut the item refuses (inside a character) leaves it whole there.
  if (first > 0 && first < item->len) {
    if (Item* right = split_item(item, first)) {
      item = right;
      last -= first;
    }
  }
  if (item->len > last + 1) split_item(item, last + 1);
  return item;
}

std::size_t BlockStore::squash_left(BlockList& list, std::size_t index, bool joins_left) {
  if (index == 0 || index >= list.size()) return 0;
  // Find the run first, then merge it from its left end: merging from the
  // right would copy the growing content once per block.
  std::size_t j = joins_left ? index - 1 : index;
  while (j > 0 && may_merge(list, j)) --j;
  std::size_t removed = index - j;
  if (removed) {
    if (trial)
      for (std::size_t k = j; k <= index; ++k) trial->note(list, k);
    for (std::size_t k = j + 1; k <= index; ++k) merge_blocks_into_left(*this, list[j], list[k]);
    for (std::size_t k = j + 1; k <= index; ++k)
      if (list[k].is_item()) free_merged(list[k].item);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(j + 1),
               list.begin() + static_cast<std::ptrdiff_t>(index + 1));
  }
  return removed;
}

bool BlockStore::may_merge(const BlockList& list, std::size_t index) const {
  return can_merge_blocks(list[index - 1], list[index]);
}

void BlockStore::free_merged(Item* item) {
  if (trial)
    trial->merged(item);
  else
    delete item;
}

void BlockStore::release_content(Content& content) {
  if (std::unique_ptr<Branch> branch = content.take_branch()) {
    branch->invalidate_cache();
    const Item* owner = branch->item;
    if (branch->pinned) {
      // The owner gives up its content here and may be freed later (as a
      // collected child, or when merged with its deleted neighbours).
      if (trial && owner && trial->holds(owner->id)) trial->pinned_owners.emplace_back(owner, branch.get());
      if (branch->item) branch->collected_owner = branch->item->id;
      branch->item = nullptr;
      pinned_branches.push_back(std::move(branch));
    } else if (trial) {
      // A trial keeps it: a held owner may get it back, and the items a
      // trial collected still name it as their parent until the trial ends.
      trial->branches.emplace_back(owner, std::move(branch));
    }
  }
}

void BlockStore::release_item(Item* item) {
  if (item->flags & kReplaced) replacements.erase(item->id);
  release_content(item->content);
  delete item;
}

}  // namespace velmora::crdt
