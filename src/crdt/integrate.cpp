#include "crdt/integrate.hpp"

#include <algorithm>
#include <deque>
#include <optional>
#include <set>

#include "crdt/item.hpp"
#include "json/try.hpp"

namespace velmora::crdt {

// ---- one item ---------------------------------------------------------------------

namespace {

bool same_id(const std::optional<ItemId>& a, const std::optional<ItemId>& b) { return a == b; }

Item* store_linked_item(WriteTransaction& txn, Branch* parent, Item* item);

// Keeps the table of a map from before a running trial, before the trial
// first writes an entry of it.
void note_trial_map(BlockStore& store, Branch* map) {
  if (store.trial) store.trial->note_map(map);
}

}  // namespace

Item* integrate_item(WriteTransaction& txn, Item* item) {
  BlockStore& store = txn.store();
  // 1. Key inheritance.
  if (item->left && item->left->key)
    item->key = item->left->key;
  else if (item->right && item->right->key)
    item->key = item->right->key;

  // 2. Parent resolution.
  Branch* parent = nullptr;
  switch (item->parent.kind) {
    case ParentRef::Kind::Branch:
      parent = item->parent.branch;
      break;
    case ParentRef::Kind::RootName:
      parent = store.get_or_create_root(*item->parent.name, BranchKind::Undefined);
      break;
    case ParentRef::Kind::Id: {
      Item* p = store.find_item(item->parent.id());
      if (p && p->content.kind == ContentKind::NestedType) parent = p->content.branch();
      break;
    }
    case ParentRef::Kind::None:
      break;
  }
  if (!parent) {
    txn.delete_set.add(item->id.client, item->id.clock, item->len);
    txn.insert_set.add(item->id.client, item->id.clock, item->len);
    store.push_block(item->id.client, Block::gc(item->id.clock, item->len));
    store.release_item(item);
    return nullptr;
  }
  item->parent = ParentRef::of(parent);

  // 3. Conflict test.
  Item* left = item->left;
  Item* right = item->right;
  // The slot of the item's key, looked up once: nothing below adds or
  // removes keys before the item is linked.
  std::optional<Item**> entry;
  auto key_entry = [&]() -> Item** {
    if (!entry) entry = parent->map.slot_of(*item->key);
    return *entry;
  };
  auto first_of_key = [&]() -> Item* {
    Item** slot = key_entry();
    Item* first = slot ? *slot : nullptr;
    while (first && first->left) first = first->left;
    return first;
  };
  bool conflict = (!left && (!right || right->left)) || (left && left->right != right);
  if (conflict) {
    // 4. Ordering among concurrent inserts.
    Item* o;
    if (left) {
      o = left->right;
    } else if (item->key) {
      o = first_of_key();
    } else {
      o = parent->start;
    }
    // The items passed are marked on the items themselves and listed in
    // the store's reusable walk; the conflicting ones are those passed since
    // the last new left neighbour, the tail of that list.
    std::vector<Item*>& passed = store.ordering_walk;
    std::size_t conflicting_from = 0;
    auto new_left = [&](Item* neighbour) {
      left = neighbour;
      for (std::size_t k = conflicting_from; k < passed.size(); ++k)
        passed[k]->flags &= static_cast<std::uint16_t>(~kWalkConflicting);
      conflicting_from = passed.size();
    };
    while (o && o != right) {
      // The walk compares the pieces a partly deleted item stands for.
      if (o->partly_deleted()) store.cut_stretches(o);
      o->flags |= kWalkPassed | kWalkConflicting;
      passed.push_back(o);
      if (same_id(o->origin, item->origin)) {
        if (o->id.client < item->id.client) {
          new_left(o);
        } else if (same_id(o->right_origin, item->right_origin)) {
          break;
        }
      } else {
        if (!o->origin) break;
        Item* oi = store.find_item(*o->origin);
        if (!oi) break;
        if (oi->flags & kWalkPassed) {
          if (!(oi->flags & kWalkConflicting)) new_left(o);
        } else {
          break;
        }
      }
      o = o->right;
    }
    for (Item* p : passed) p->flags &= static_cast<std::uint16_t>(~(kWalkPassed | kWalkConflicting));
    passed.clear();
    item->left = left;
  }

  // 5. Linking.
  if (item->left) {
    item->right = item->left->right;
    item->left->right = item;
  } else if (item->key) {
    item->right = first_of_key();
  } else {
    item->right = parent->start;
    parent->start = item;
  }
  if (item->right) {
    item->right->left = item;
  } else if (item->key) {
    note_trial_map(store, parent);
    if (Item** slot = key_entry())
      *slot = item;
    else
      parent->map.add(item);
    if (item->left) delete_item(txn, item->left);
  }

  // 6. Lengths, and the position cache of a text, which counts what lies
  // before its item.
  if (!item->key) parent->forget_formatted_position();
  if (!item->key && item->live_countable()) {
    parent->block_len += item->len;
    parent->content_len += item_length(item, store.offset_kind);
    parent->invalidate_cache();
  }

  return store_linked_item(txn, parent, item);
}

namespace {

// Integration's steps once the item is linked: the store, the content, the
// changed type, and the deletion of content that cannot stay.
Item* store_linked_item(WriteTransaction& txn, Branch* parent, Item* item) {
  // 7. Store.
  txn.insert_set.add(item->id.client, item->id.clock, item->len);
  txn.store().push_block(item->id.client, Block::of(item));

  // 8. Content.
  switch (item->content.kind) {
    case ContentKind::Format:
      if (!parent->has_formatting && txn.store().trial && txn.store().trial->holds(parent))
        txn.store().trial->formatted.push_back(parent);
      parent->has_formatting = true;
      break;
    case ContentKind::SubDocument:
      if (item->content.document()) {
        auto& ch = txn.subdoc_changes;
        if (!ch) ch = std::make_unique<SubdocChanges>();
        ch->added.push_back(item->content.document());
        if (item->content.document()->options()->should_load) ch->loaded.push_back(item->content.document());
      }
      break;
    case ContentKind::Deleted:
      txn.delete_set.add(item->id.client, item->id.clock, item->content.deleted);
      item->flags |= kDeleted;
      break;
    default:
      break;
  }

  // 9.
  record_changed_type(txn, parent, item->key);

  // 10. Content of a deleted type, and map values that did not win.
  if ((parent->item && parent->item->deleted()) || (item->key && item->right)) delete_item(txn, item);
  return item;
}

}  // namespace

Item* integrate_new_entry(WriteTransaction& txn, Item* item, std::size_t key_hash) {
  Branch* parent = item->parent.branch;
  note_trial_map(txn.store(), parent);
  parent->map.add(item, key_hash);
  return store_linked_item(txn, parent, item);
}

// ---- one update -------------------------------------------------------------------

namespace {

// The block of a contiguous queue containing a clock, or -1.
std::ptrdiff_t find_in_queue(const BlockQueue& q, std::uint32_t clock) {
  const std::size_t n = q.size();
  if (n == 0) return -1;
  const Block* b = q.begin();  // read once: the search indexes it many times
  if (clock < b[0].clock() || clock >= b[n - 1].end()) return -1;
  std::size_t lo = 0, hi = n;
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (b[mid].end() <= clock)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < n && b[lo].clock() <= clock && clock < b[lo].end()) return static_cast<std::ptrdiff_t>(lo);
  return -1;
}

const Item* find_update_item(const Update& u, const ItemId& id) {
  auto it = u.blocks.find(id.client);
  if (it == u.blocks.end()) return nullptr;
  auto i = find_in_queue(it->second, id.clock);
  if (i < 0) return nullptr;
  const Block& b = it->second[static_cast<std::size_t>(i)];
  return b.is_item() ? b.item : nullptr;
}

// Whether a string item can be cut `offset` units from its start.
bool cut_ok(const Item* item, std::uint32_t offset) {
  if (offset == 0 || offset >= item->len || item->content.kind != ContentKind::String) return true;
  std::string_view t = item->content.text.view();
  std::size_t pos = utf16_to_byte_offset(t, offset, true);
  return utf16_length(t.substr(0, pos)) == offset;
}

bool valid_parent_content(ContentKind k) { return k == ContentKind::NestedType || k == ContentKind::Deleted; }

std::string invalid_parent_message(const ItemId& id, ContentKind kind) {
  return "block parent " + format_item_id(id) +
         " must be deleted or shared ref type. Type: " + std::to_string(wire_kind(kind));
}

// Refuses, before anything changes, an update whose items name a parent that
// is not a shared type, or whose origins would cut a character in two.
Result<void> precheck(BlockStore& store, const Update& u) {
  // Waiting blocks are held encoded and are not looked into: a block that
  // names one of them is checked when it is placed (a parent that is no
  // shared type then keeps it waiting; a cut inside a character stores it
  // as garbage).
  auto lookup = [&](const ItemId& id) -> const Item* {
    if (Block* b = store.find_block(id.client, id.clock)) {
      if (b->kind() != Block::Kind::Skip) return b->as_item();
    }
    return find_update_item(u, id);
  };
  for (const auto& [client, queue] : u.blocks) {
    for (const Block& b : queue) {
      if (!b.is_item()) continue;
      const Item* item = b.item;
      if (item->parent.kind == ParentRef::Kind::Id) {
        const Item* p = lookup(item->parent.id());
        if (p && !valid_parent_content(p->content.kind))
          return fail(ErrorKind::InvalidUpdate, invalid_parent_message(item->parent.id(), p->content.kind));
      }
      if (item->origin) {
        const Item* o = lookup(*item->origin);
        if (o && !cut_ok(o, item->origin->clock + 1 - o->id.clock))
          return fail(ErrorKind::InvalidUpdate,
                      "block " + format_item_id(item->id) + " is anchored inside a character");
      }
      if (item->right_origin) {
        const Item* o = lookup(*item->right_origin);
        if (o && !cut_ok(o, item->right_origin->clock - o->id.clock))
          return fail(ErrorKind::InvalidUpdate,
                      "block " + format_item_id(item->id) + " is anchored inside a character");
      }
    }
  }
  return {};
}

// Splits a queue so that a block starts at the clock; returns its index, or
// -1 when the clock lies outside the queue or inside a character.
std::ptrdiff_t split_queue_at(BlockQueue& q, std::uint32_t clock) {
  auto i = find_in_queue(q, clock);
  if (i < 0) return -1;
  Block& b = q[static_cast<std::size_t>(i)];
  if (b.clock() == clock) return i;
  std::uint32_t offset = clock - b.clock();
  Block right;
  if (b.is_item()) {
    Item* r = split_item_content(b.item, offset);
    if (!r) return -1;
    b.item->right = nullptr;
    r->left = nullptr;
    right = Block::of(r);
  } else {
    right = b.kind() == Block::Kind::GC ? Block::gc(clock, b.r_len - offset) : Block::skip(clock, b.r_len - offset);
    b.r_len = offset;
  }
  q.insert(q.begin() + i + 1, right);
  return i + 1;
}

void release_blocks(BlockQueue& q, std::size_t from, std::size_t to) {
  for (std::size_t k = from; k < to; ++k)
    if (q[k].is_item()) delete q[k].item;
}

// Turns what the store already holds into skip ranges. With `strict`, a cut
// that would split a character refuses the update; otherwise (pending data
// being retried) the affected client's blocks are dropped.
Result<void> pass_over_held(BlockStore& store, Update& u, bool strict) {
  for (auto& [client, queue] : u.blocks) {
    BlockList* list = store.list(client);
    if (!list || queue.empty()) continue;
    DeleteSet held;
    held.add(client, 0, list->back().end());
    if (const IdRanges* holes = store.holes.find(client))
      for (const auto& h : holes->ranges()) held.remove_range(client, h.start, h.end - h.start);
    const IdRanges* ranges = held.find(client);
    if (!ranges) continue;
    for (const auto& r : ranges->ranges()) {
      std::uint32_t f = queue.front().clock();
      std::uint32_t b = queue.back().end();
      if (r.start >= b || r.end <= f) continue;
      std::ptrdiff_t i0 = r.start <= f ? 0 : split_queue_at(queue, r.start);
      std::ptrdiff_t i1 = r.end >= b ? static_cast<std::ptrdiff_t>(queue.size()) : split_queue_at(queue, r.end);
      if (i0 < 0 || i1 < 0) {
        if (strict)
          return fail(ErrorKind::InvalidUpdate,
                      "update of client " + format_client_id(client) + " cuts a character in two");
        release_blocks(queue, 0, queue.size());
        queue.clear();
        break;
      }
      if (i1 > i0) {
        release_blocks(queue, static_cast<std::size_t>(i0), static_cast<std::size_t>(i1));
        queue[static_cast<std::size_t>(i0)] = Block::skip(r.start, r.end - r.start);
        queue.erase(queue.begin() + i0 + 1, queue.begin() + i1);
      }
    }
  }
  return {};
}

// Splits a store item so that a part ends right after `clock`; returns the
// part that ends there (or the whole item when the cut would split a
// character).
Item* item_ending_at(BlockStore& store, Item* item, std::uint32_t clock) {
  if (clock + 1 < item->end()) store.split_item(item, clock + 1 - item->id.clock);
  // A deleted stretch that ended the left part is an item of its own now.
  while (item->end() <= clock) item = item->right;
  return item;
}

Item* item_starting_at(BlockStore& store, Item* item, std::uint32_t clock) {
  if (clock > item->id.clock) {
    if (Item* r = store.split_item(item, clock - item->id.clock)) return r;
  }
  return item;
}

// Sets aside the blocks of one wait in the store, encoded, indexed by the id
// they wait for and by where each of their clients begins; `since` is the
// next clock of the client waited for.
void keep_waiting(BlockStore& store, const ItemId& waits_for, std::uint32_t since, const Update& waiting) {
  if (!store.pending_update) store.pending_update.emplace();
  PendingUpdate& p = *store.pending_update;
  auto group = static_cast<std::uint32_t>(p.groups.size());
  const std::vector<std::uint8_t> bytes = encode_update_v1(waiting);
  const PendingUpdate::Wait wait{waits_for.client, waits_for.clock, group, since};
  p.groups.push_back({p.bytes.size(), static_cast<std::uint32_t>(bytes.size()), wait});
  p.bytes.insert(p.bytes.end(), bytes.begin(), bytes.end());
  p.missing.entries.insert(wait);
  // A client that begins after the awaited clock of its own needs no entry:
  // the wait is released first.
  for (const auto& [c, q] : waiting.blocks)
    if (!q.empty() && !(c == waits_for.client && q.front().clock() >= waits_for.clock))
      p.holds.insert({c, q.front().clock(), group});
}

// What an update left unapplied of its deletions (its waiting blocks are
// already set aside in the store), and the clients it placed blocks of.
struct Placed {
  std::optional<Update> unapplied;
  std::vector<ClientId> placed;  // ascending
};

class BlockIntegrator {
 public:
  BlockIntegrator(WriteTransaction& txn, Update& u) : txn_(txn), store_(txn.store()), u_(u) {}

  Placed run() {
    Placed result;
    if (u_.has_blocks()) {
      while (true) {
        std::optional<std::pair<ClientId, Block>> next = next_block();
        if (!next) break;
        handle(next->first, next->second);
      }
    }
    result.placed.reserve(local_.size());
    for (const auto& [c, clock] : local_) result.placed.push_back(c);
    std::sort(result.placed.begin(), result.placed.end());
    if (auto rest = apply_delete_set(txn_, std::move(u_.delete_set))) {
      Update d;
      d.delete_set = std::move(*rest);
      result.unapplied = std::move(d);
    }
    return result;
  }

 private:
  std::optional<std::pair<ClientId, Block>> next_block() {
    if (!stack_.empty()) {
      auto top = stack_.back();
      pop_stack();
      return top;
    }
    while (true) {
      if (has_current_ && !current_.empty()) {
        Block b = current_.front();
        current_.pop_front();
        return std::make_pair(current_client_, b);
      }
      // Clients go from the highest id down; the entries of those taken
      // are gone, so the next is the last entry left.
      if (u_.blocks.empty()) return std::nullopt;
      auto it = std::prev(u_.blocks.end());
      current_ = std::move(it->second);
      current_client_ = it->first;
      u_.blocks.erase(it);
      has_current_ = true;
    }
  }

  // The stack of blocks waiting for a dependency, with a count per client
  // so that asking whether a client is on it costs no walk.
  void push_stack(ClientId c, Block b) {
    stack_.emplace_back(c, b);
    ++on_stack_[c];
  }
  void pop_stack() {
    auto it = on_stack_.find(stack_.back().first);
    if (--it->second == 0) on_stack_.erase(it);
    stack_.pop_back();
  }

  std::uint32_t& local_clock(ClientId c) {
    auto [it, inserted] = local_.try_emplace(c, 0);
    if (inserted) it->second = store_.next_clock(c);
    return it->second;
  }
  // The same, without an entry for a client nothing was placed for (a
  // block that only waits costs no slot).
  std::uint32_t peek_local_clock(ClientId c) const {
    auto it = local_.find(c);
    return it == local_.end() ? store_.next_clock(c) : it->second;
  }

  // The first dependency the store lacks, if any.
  std::optional<ItemId> missing_dependency(const Item* item) {
    if (item->origin && store_.is_missing(item->origin->client, item->origin->clock)) return *item->origin;
    if (item->right_origin && store_.is_missing(item->right_origin->client, item->right_origin->clock))
      return *item->right_origin;
    if (item->parent.kind == ParentRef::Kind::Id) {
      const ItemId p = item->parent.id();
      if (store_.is_missing(p.client, p.clock)) return p;
      // A parent that is no shared type (only possible for blocks that were
      // waiting before) keeps waiting, until its client moves on, instead of
      // failing the update.
      Item* pi = store_.find_item(p);
      if (pi && !valid_parent_content(pi->content.kind)) return ItemId{p.client, store_.next_clock(p.client)};
    }
    return std::nullopt;
  }

  void handle(ClientId client, Block block) {
    if (block.kind() == Block::Kind::Skip) return;
    // A block that starts beyond what the store holds of its client waits
    // for the clocks before it, like any other missing dependency. Placing
    // it would leave a hole that the store's state vector cannot show, so
    // no peer would ever send the missing clocks.
    std::optional<ItemId> missing;
    if (block.clock() > peek_local_clock(client))
      missing = ItemId{client, block.clock() - 1};
    else if (block.is_item())
      missing = missing_dependency(block.item);
    {
      if (missing) {
        push_stack(client, block);
        ClientId dc = missing->client;
        bool on_stack = on_stack_.contains(dc);
        auto it = u_.blocks.find(dc);
        // The update's next block of the client lacked goes first only when
        // it can bring the id lacked. One that begins beyond it cannot: the
        // stack then waits for that id itself, not for what that client's
        // block lacks, so that it goes on as soon as the id arrives, as a
        // document given the whole state would place it.
        if (it != u_.blocks.end() && !it->second.empty() && !on_stack && it->second.front().clock() <= missing->clock) {
          Block first = it->second.front();
          it->second.pop_front();
          push_stack(dc, first);
          return;
        }
        Update waiting;
        for (auto& [c, b] : stack_) {
          BlockQueue q;
          if (has_current_ && c == current_client_) {
            q = std::move(current_);
            current_.clear();
          } else if (auto qi = u_.blocks.find(c); qi != u_.blocks.end()) {
            q = std::move(qi->second);
            u_.blocks.erase(qi);
          }
          q.push_front(b);
          waiting.blocks[c] = std::move(q);
        }
        // Encoded at once: the decoded items go. Nothing after this point
        // refuses the update, so the group goes straight to the store.
        keep_waiting(store_, *missing, store_.next_clock(dc), waiting);
        stack_.clear();
        on_stack_.clear();
        return;
      }
    }
    place(client, block);
  }

  void place(ClientId client, Block block) {
    std::uint32_t& local = local_clock(client);
    if (block.is_item()) repair(block.item);
    if (block.clock() > local) {
      std::uint32_t gap = block.clock() - local;
      store_.holes.add(client, local, gap);
      store_.push_block(client, Block::skip(local, gap));
    }
    std::uint32_t end = block.end();  // the item may be released below
    if (block.is_item()) {
      integrate_item(txn_, block.item);
    } else {
      txn_.delete_set.add(client, block.clock(), block.len());
      txn_.insert_set.add(client, block.clock(), block.len());
      store_.push_block(client, block);
    }
    local = std::max(local, end);
  }

  void repair(Item* item) {
    Item* left = nullptr;
    Item* right = nullptr;
    if (item->origin) {
      if (Item* o = store_.find_item(*item->origin)) left = item_ending_at(store_, o, item->origin->clock);
    }
    if (item->right_origin) {
      if (Item* o = store_.find_item(*item->right_origin))
        right = item_starting_at(store_, o, item->right_origin->clock);
    }
    if (left && right) {
      // The right cut may have cut the left neighbour again (a right origin
      // at or before the origin inside one item): look it up once more.
      left = store_.find_item(*item->origin);
      // A right neighbour that is not after the left one bounds nothing: the
      // walk among concurrent inserts never meets it and runs on from the
      // origin. When both name one item, that walk is the one run without a
      // right neighbour, so the place found does not depend on how the
      // anchors happened to be split.
      if (left == right) right = nullptr;
    }
    item->left = left;
    item->right = right;
    ParentRef& p = item->parent;
    // An item anchored to collected content lies inside a collected type: it
    // is garbage itself. Resolving its parent from the other neighbour
    // would make the result depend on whether the anchor was collected yet.
    auto collected = [&](const std::optional<ItemId>& id) {
      if (!id) return false;
      Block* b = store_.find_block(id->client, id->clock);
      return b && b->kind() == Block::Kind::GC;
    };
    if (collected(item->origin) || collected(item->right_origin)) {
      p = ParentRef{};
      return;
    }
    // A neighbour that does not end at the origin (or start at the right
    // origin) is a cut refused inside a character: where the item would
    // land then depends on how far that item happens to reach. It is
    // stored as garbage.
    if ((left && left->last_id() != *item->origin) || (right && right->id != *item->right_origin)) {
      p = ParentRef{};
      return;
    }
    switch (p.kind) {
      case ParentRef::Kind::Branch:
        break;
      case ParentRef::Kind::RootName:
        p = ParentRef::of(store_.get_or_create_root(*p.name, BranchKind::Undefined));
        break;
      case ParentRef::Kind::Id: {
        Item* pi = store_.find_item(p.id());
        if (pi && pi->content.kind == ContentKind::NestedType)
          p = ParentRef::of(pi->content.branch());
        else
          p = ParentRef{};
        break;
      }
      case ParentRef::Kind::None:
        if (left && left->parent.kind != ParentRef::Kind::None) {
          p = left->parent;
          item->key = left->key;
        } else if (right && right->parent.kind != ParentRef::Kind::None) {
          p = right->parent;
          item->key = right->key;
        }
        break;
    }
    // Both neighbours must lie in the item's own sequence (or key chain):
    // an honest writer makes no other item, and linking one would thread
    // it, and everything after it, into a foreign list (which a later
    // collection of its own type would then free). It is stored as garbage.
    auto foreign = [&](const Item* n) {
      if (!n) return false;
      if (n->parent.kind != ParentRef::Kind::Branch || n->parent.branch != p.branch) return true;
      return n->key ? !item->key || *n->key != *item->key : static_cast<bool>(item->key);
    };
    if (p.kind == ParentRef::Kind::Branch && (foreign(left) || foreign(right))) p = ParentRef{};
  }

  WriteTransaction& txn_;
  BlockStore& store_;
  Update& u_;
  ClientId current_client_ = 0;
  BlockQueue current_;
  bool has_current_ = false;
  std::vector<std::pair<ClientId, Block>> stack_;
  std::unordered_map<ClientId, std::uint32_t> on_stack_;
  std::unordered_map<ClientId, std::uint32_t> local_;
};

}  // namespace

std::optional<FlatDeleteSet> apply_delete_set(WriteTransaction& txn, FlatDeleteSet&& set) {
  BlockStore& store = txn.store();
  // The ranges of clients the store lacks wait as they are, kept in place in
  // the set; what is left of the others' ranges is collected here.
  std::vector<IdEntry> left;
  auto keep = [&](ClientId client, std::uint32_t s, std::uint32_t e) {
    if (s < e) left.push_back({client, s, e});
  };
  std::optional<ClientId> current;
  BlockList* list = nullptr;
  set.retain([&](const IdEntry& range) {
    const ClientId client = range.client;
    if (client != current) {
      current = client;
      list = store.list(client);
    }
    if (!list) return true;
    std::uint32_t n = list->back().end();
    std::uint32_t s = range.start, e = range.end;
    if (s >= n) {
      keep(client, s, e);
      return false;
    }
    if (e > n) {
      keep(client, n, e);
      e = n;
    }
    auto idx = find_block_index(*list, s);
    if (idx < 0) return false;
    std::size_t k = static_cast<std::size_t>(idx);
    Block& first = (*list)[k];
    // A range inside one live text item stays inside it, uncut.
    if (first.is_item() && e < first.item->end() && first.item->id.clock < s &&
        delete_inside(txn, first.item, s - first.item->id.clock, e - first.item->id.clock))
      return false;
    if (first.is_item() && !first.item->deleted() && first.item->id.clock < s) {
      Item* item = first.item;
      // A start inside a deleted stretch falls inside a deleted piece,
      // which stays whole: the cut moves to the stretch's end.
      const std::uint32_t at = outside_stretches(item, s - item->id.clock, true);
      // A cut inside a character moves before it: the whole character goes.
      Item* right = store.split_item(item, at);
      if (!right && at > 1) right = store.split_item(item, at - 1);
      if (right) {
        if (at == s - item->id.clock) txn.merge_blocks.push_back(right->id);
        ++k;
      }
    }
    while (k < list->size() && (*list)[k].clock() < e) {
      Block& b = (*list)[k];
      if (b.kind() == Block::Kind::Skip) {
        keep(client, std::max(s, b.clock()), std::min(e, b.end()));
      } else if (b.is_item() && !b.item->deleted()) {
        Item* item = b.item;
        if (item->end() > e) {
          // An end inside a deleted stretch moves to the stretch's start.
          const std::uint32_t at = outside_stretches(item, e - item->id.clock, false);
          Item* right = store.split_item(item, at);
          if (!right && item->len > at + 1) right = store.split_item(item, at + 1);
          if (right && at == e - item->id.clock) txn.merge_blocks.push_back(right->id);
        }
        delete_item(txn, item);
      }
      ++k;
    }
    return false;
  });
  set.merge(FlatDeleteSet::from_entries(std::move(left)));
  if (set.empty()) return std::nullopt;
  return std::move(set);
}

namespace {

// Takes out the groups that may go on now for the given clients: those
// whose awaited id the store holds, and those of which the store holds the
// first clock of one of their clients (their copy of it is held content
// now, and what waited behind it may be placed).
std::vector<Update> take_released(BlockStore& store, const std::vector<ClientId>& clients) {
  std::vector<Update> out;
  if (!store.pending_update) return out;
  PendingUpdate& p = *store.pending_update;
  auto& waits = p.missing.entries;
  std::vector<std::uint32_t> ready;
  // Only clocks below the client's next clock and outside its holes can
  // have arrived; the entries inside a hole are passed over at once.
  // Entries of groups already released are dropped on the way.
  auto collect = [&](auto& entries, ClientId c, auto first_at) {
    std::uint32_t next = store.next_clock(c);
    const IdRanges* holes = store.holes.find(c);
    for (auto it = entries.lower_bound(first_at(c, 0)); it != entries.end() && it->client == c && it->clock < next;) {
      if (holes) {
        const auto& rs = holes->ranges();
        auto h = std::upper_bound(rs.begin(), rs.end(), it->clock,
                                  [](std::uint32_t clock, const IdRange& r) { return clock < r.end; });
        if (h != rs.end() && h->start <= it->clock) {
          it = entries.lower_bound(first_at(c, h->end));
          continue;
        }
      }
      if (p.groups[it->group].size == 0) {
        it = entries.erase(it);
        continue;
      }
      ready.push_back(it->group);
      ++it;
    }
  };
  for (ClientId c : clients) {
    collect(waits, c, [](ClientId client, std::uint32_t clock) { return PendingUpdate::Wait{client, clock, 0, 0}; });
    collect(p.holds, c, [](ClientId client, std::uint32_t clock) { return PendingUpdate::Holds{client, clock, 0}; });
  }
  // Oldest group first, each once.
  std::sort(ready.begin(), ready.end());
  ready.erase(std::unique(ready.begin(), ready.end()), ready.end());
  for (std::uint32_t group : ready) {
    PendingUpdate::Slice& s = p.groups[group];
    waits.erase(s.wait);
    if (auto u = decode_update_v1(p.bytes.data() + s.offset, s.size)) {
      for (const auto& [c, q] : u->blocks)
        if (!q.empty()) p.holds.erase({c, q.front().clock(), group});
      out.push_back(std::move(*u));
    }
    p.released_bytes += s.size;
    s = {};
  }
  if (waits.empty()) {
    store.pending_update.reset();
  } else if (p.groups.size() > 2 * waits.size() + 64 || p.released_bytes > p.bytes.size() / 2 + 65536) {
    // Mostly released slots or bytes: the waiting groups move together
    // (each group has exactly one wait), numbered in the order of their
    // waits, which that keeps. The wait entries are taken out and put back,
    // not copied, and the bytes kept are copied once into a buffer of their
    // size. The holds follow their groups' new numbers.
    std::vector<std::set<PendingUpdate::Wait>::node_type> entries;
    entries.reserve(waits.size());
    std::size_t live = 0;
    for (const PendingUpdate::Wait& w : waits) live += p.groups[w.group].size;
    while (!waits.empty()) entries.push_back(waits.extract(waits.begin()));
    std::vector<std::uint8_t> bytes;
    bytes.reserve(live);
    std::deque<PendingUpdate::Slice> kept;
    std::unordered_map<std::uint32_t, std::uint32_t> renumbered;
    for (auto& entry : entries) {
      PendingUpdate::Wait& w = entry.value();
      const PendingUpdate::Slice& s = p.groups[w.group];
      renumbered.emplace(w.group, static_cast<std::uint32_t>(kept.size()));
      w.group = static_cast<std::uint32_t>(kept.size());
      kept.push_back({bytes.size(), s.size, w});
      bytes.insert(bytes.end(), p.bytes.begin() + static_cast<std::ptrdiff_t>(s.offset),
                   p.bytes.begin() + static_cast<std::ptrdiff_t>(s.offset + s.size));
    }
    p.bytes = std::move(bytes);
    p.groups = std::move(kept);
    p.released_bytes = 0;
    for (auto& entry : entries) waits.insert(waits.end(), std::move(entry));
    std::set<PendingUpdate::Holds> holds;
    while (!p.holds.empty()) {
      auto node = p.holds.extract(p.holds.begin());
      auto to = renumbered.find(node.value().group);
      if (to == renumbered.end()) continue;
      node.value().group = to->second;
      holds.insert(std::move(node));
    }
    p.holds = std::move(holds);
  }
  return out;
}

}  // namespace

Result<void> integrate_update(WriteTransaction& txn, Update update) {
  BlockStore& store = txn.store();
  VELMORA_TRY(precheck(store, update));
  VELMORA_TRY(pass_over_held(store, update, true));

  // Retries run from a work list instead of recursing: each entry is one
  // update to apply, in the order the nested calls would apply them.
  std::deque<Update> work;
  work.push_back(std::move(update));
  bool first = true;
  while (!work.empty()) {
    Update u = std::move(work.front());
    work.pop_front();
    txn.local = false;
    if (!first) pass_over_held(store, u, false);
    first = false;
    Placed placed = BlockIntegrator(txn, u).run();
    // Clocks can only have arrived for the clients this update placed blocks
    // of and for the local client: only the groups waiting for those are
    // looked at.
    std::vector<ClientId> arrived{store.client_id};
    arrived.insert(arrived.end(), placed.placed.begin(), placed.placed.end());

    // Waiting deletions can only have become applicable for the clients
    // that arrived: only theirs are tried again, taken out of the waiting
    // set and put back in their places as far as they still wait.
    std::optional<FlatDeleteSet> unapplied;
    if (placed.unapplied) unapplied = std::move(placed.unapplied->delete_set);
    if (store.pending_delete_set) {
      FlatDeleteSet& waiting = *store.pending_delete_set;
      FlatDeleteSet ready = waiting.take(arrived);
      std::optional<FlatDeleteSet> rest;
      if (!ready.empty()) rest = apply_delete_set(txn, std::move(ready));
      waiting.put_back(rest ? std::move(*rest) : FlatDeleteSet());
      if (unapplied) waiting.merge(std::move(*unapplied));
      if (waiting.empty()) store.pending_delete_set.reset();
    } else if (unapplied && !unapplied->empty()) {
      store.pending_delete_set = std::move(unapplied);
    }

    std::vector<Update> released = take_released(store, arrived);
    if (!released.empty()) work.push_front(join_updates(std::move(released)));
  }
  return {};
}

}  // namespace velmora::crdt
