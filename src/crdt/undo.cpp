#include "crdt/undo.hpp"

#include <algorithm>
#include <unordered_set>

#include "crdt/commit.hpp"
#include "crdt/integrate.hpp"
#include "crdt/item.hpp"
#include "crdt/types.hpp"
#include "json/try.hpp"

namespace velmora::crdt {

struct UndoManager::State {
  std::vector<std::string> tracked;
  std::uint64_t timeout = 500;
  std::function<std::uint64_t()> clock;
  std::function<bool(WriteTransaction&)> filter;
  std::vector<UndoStackItem> undo_stack;
  std::vector<UndoStackItem> redo_stack;
  std::vector<std::pair<std::string, Document>> documents;  // by GUID
  std::vector<Branch*> scope;
  std::uint64_t last_change = 0;
  bool undoing = false;
  bool redoing = false;
  std::string origin;

  bool tracks(const std::optional<std::string>& o) const {
    if (!o) return tracked.size() == 1;
    return std::find(tracked.begin(), tracked.end(), *o) != tracked.end();
  }
  const Document* document(const std::string& guid) const {
    for (const auto& [g, d] : documents)
      if (g == guid) return &d;
    return nullptr;
  }
  void join_scope(Branch* branch) {
    if (std::find(scope.begin(), scope.end(), branch) == scope.end()) scope.push_back(branch);
  }
};

namespace {

using State = UndoManager::State;

bool in_scope(const State& s, const Item* item) {
  for (Branch* b = parent_branch(item); b;) {
    for (Branch* member : s.scope)
      if (branch_eq(*b, *member)) return true;
    Item* owner = b->item;
    b = owner ? parent_branch(owner) : nullptr;
  }
  return false;
}

// Notes a keep mark set on or taken from an item from before a running
// trial, which gives it back as it ends.
void note_keep_mark(BlockStore& store, const Item* item, bool was_kept) {
  if (!store.trial || !store.trial->holds(item->id)) return;
  const std::uint32_t floor = store.trial->floor.get(item->id.client);
  store.trial->keep_marks.push_back(
      {item->id.client, item->id.clock, std::min(item->end(), floor), was_kept, store.trial->shapes.size()});
}

void set_keep(BlockStore& store, Item* item) {
  while (item && !item->keep()) {
    note_keep_mark(store, item, false);
    item->flags |= kKeep;
    Branch* b = parent_branch(item);
    item = b ? b->item : nullptr;
  }
}

void clear_keep(BlockStore& store, Item* item) {
  while (item && item->keep()) {
    note_keep_mark(store, item, true);
    item->flags &= static_cast<std::uint16_t>(~kKeep);
    Branch* b = parent_branch(item);
    item = b ? b->item : nullptr;
  }
}

// A block's stretch as absolute clocks, so that earlier splits do not move it.
struct Span {
  ClientId client;
  std::uint32_t first;
  std::uint32_t last;  // inclusive
};

std::vector<Span> item_spans(BlockStore& store, const DeleteSet& set) {
  std::vector<Span> out;
  for (const auto& s : collect_slices(store, set))
    if (s.kind == Block::Kind::Item)
      out.push_back({s.item->id.client, s.item->id.clock + s.first, s.item->id.clock + s.last});
  return out;
}

// The item that is exactly [first, last] of its client, cut out of the
// store item holding it; null when no item holds `first`.
Item* whole(BlockStore& store, ClientId client, std::uint32_t first, std::uint32_t last) {
  Item* item = store.find_item({client, first});
  if (!item) return nullptr;
  last = std::min(last, item->end() - 1);
  return store.split_at(item, first - item->id.clock, last - item->id.clock);
}

// The item starting at an id, to the end of the item holding it.
Item* item_from(BlockStore& store, const ItemId& id) {
  Item* item = store.find_item(id);
  if (!item) return nullptr;
  return store.split_at(item, id.clock - item->id.clock, item->len - 1);
}

Item* follow_replacements(BlockStore& store, Item* item) {
  while (item && (item->flags & kReplaced)) item = item_from(store, *store.replacement_of(item));
  return item;
}

// The content of an item brought back by undo: a copy of the removed item's,
// with a fresh empty branch in place of a nested type.
Content restored_content(const Content& c) {
  switch (c.kind) {
    case ContentKind::NestedType:
      return Content::nested(new_branch(c.branch()->kind, c.branch()->tag));
    case ContentKind::ValueList:
      return Content::value_list_copy(c.values());
    default:
      break;
  }
  Content out;
  out.set_kind(c.kind);
  out.text = c.text;
  out.deleted = c.deleted;
  if (c.has_extra()) {
    out.strings() = c.strings();
    out.value() = c.value();
    out.key() = c.key();
    out.document() = c.document();
  }
  return out;
}

bool in_any_deletions(const std::vector<UndoStackItem>& stack, const ItemId& id) {
  for (const auto& s : stack)
    if (s.deletions.contains(id.client, id.clock)) return true;
  return false;
}

Item* owner_of(const Item* item) {
  Branch* b = parent_branch(item);
  return b ? b->item : nullptr;
}

// What one undo or redo step brings back: the items its stack item deleted,
// and those found, during the step, not to come back.
struct Restoring {
  std::vector<Item*> items;  // in id order
  std::unordered_set<const Item*> listed;
  std::unordered_set<const Item*> refused;
  const DeleteSet& insertions;
  const std::vector<UndoStackItem>& popped;
  const std::vector<UndoStackItem>& other;
};

// Deeper chains of parents or of a key's values are refused, not followed.
constexpr unsigned kMaxRestoreDepth = 10000;

Item* redo_item(WriteTransaction& txn, Restoring& step, Item* item, unsigned depth);

// Whether a later value of the item's key, which the same step deleted,
// comes back: the key then holds that value, and the item stays deleted. A
// step can delete several values of one key when a peer's value arrived
// between its edits; whichever the ids put first, the latest value wins.
bool superseded(WriteTransaction& txn, Restoring& step, const Item* item, unsigned depth) {
  for (Item* r = item->right; r; r = r->right)
    if (step.listed.contains(r) && redo_item(txn, step, r, depth + 1)) return true;
  return false;
}

Item* restore_item(WriteTransaction& txn, Restoring& step, Item* item, unsigned depth) {
  BlockStore& store = txn.store();
  Branch* parent = parent_branch(item);
  if (!parent) return nullptr;
  Item* parent_item = parent->item;
  if (parent_item && parent_item->deleted()) {
    if (!(parent_item->flags & kReplaced)) {
      if (!step.listed.contains(parent_item)) return nullptr;
      if (!redo_item(txn, step, parent_item, depth + 1)) return nullptr;
    }
    parent_item = follow_replacements(store, parent_item);
    if (!parent_item) return nullptr;
  }
  Branch* parent_type = parent_item ? parent_item->content.branch() : parent;
  if (!parent_type) return nullptr;
  Item* left = nullptr;
  Item* right = nullptr;
  if (!item->key) {
    // The nearest neighbour on one side whose current copy lies in the parent
    // the item goes into. A replacement chain that comes back into the item's
    // own list (an earlier undo re-created that neighbour there) is not
    // followed: the successor has a place of its own in that list, possibly
    // on the other side, and is met there.
    auto search = [&](Item* start, bool to_left) -> Item* {
      for (Item* cur = start; cur; cur = to_left ? cur->left : cur->right) {
        Item* trace = cur;
        while (trace && owner_of(trace) != parent_item && (trace->flags & kReplaced)) {
          trace = item_from(store, *store.replacement_of(trace));
          if (trace && parent_branch(trace) == parent) trace = nullptr;
        }
        if (trace && owner_of(trace) == parent_item) return trace;
      }
      return nullptr;
    };
    left = search(item->left, true);
    right = search(item, false);
  } else if (superseded(txn, step, item, depth)) {
    return nullptr;
  } else if (parent_type != parent) {
    // The entry's record was itself re-created: the entry goes into the new
    // record, after what that record holds for the key. Its neighbours in the
    // old record must not become its origin, or a peer (which places an item
    // in its origin's parent) would put it back into the deleted record.
    left = parent_type->map.find(*item->key);
  } else if (item->right) {
    // Later values of the key that were replaced, or that this or another
    // step of the history takes back, are passed; any other means the key
    // was set elsewhere meanwhile.
    left = item;
    while (left->right) {
      Item* r = left->right;
      if (!((r->flags & kReplaced) || step.refused.contains(r) || step.insertions.contains(r->id.client, r->id.clock) ||
            in_any_deletions(step.popped, r->id) || in_any_deletions(step.other, r->id)))
        break;
      left = follow_replacements(store, r);
      if (!left) return nullptr;
    }
    if (left->right) return nullptr;
  } else {
    left = parent_type->map.find(*item->key);
  }
  ItemId id{store.client_id, store.next_clock(store.client_id)};
  std::optional<ItemId> origin, right_origin;
  if (left) origin = left->last_id();
  if (right) right_origin = right->id;
  Item* fresh = new_item(id, left, origin, right, right_origin, ParentRef::of(parent_type), item->key,
                         restored_content(item->content));
  if (!fresh) return nullptr;
  store.set_replacement(item, id);
  fresh->flags |= kKeep;
  return integrate_item(txn, fresh);
}

// The item's copy: the one it already has, or a new one. Whether an item
// comes back is decided once per step, so that the order in which the step
// meets its items does not change what it restores.
Item* redo_item(WriteTransaction& txn, Restoring& step, Item* item, unsigned depth) {
  if (item->flags & kReplaced) return item_from(txn.store(), *txn.store().replacement_of(item));
  if (step.refused.contains(item)) return nullptr;
  Item* fresh = depth > kMaxRestoreDepth ? nullptr : restore_item(txn, step, item, depth);
  if (!fresh) step.refused.insert(item);
  return fresh;
}

void capture(State& s, WriteTransaction& txn) {
  if (s.filter && !s.filter(txn)) return;
  bool touched = false;
  for (Branch* b : s.scope)
    if (std::find(txn.changed_parent_types.begin(), txn.changed_parent_types.end(), b) !=
        txn.changed_parent_types.end())
      touched = true;
  if (!touched) return;
  if (!s.tracks(txn.origin())) return;
  std::string g = txn.document().guid();
  BlockStore& store = txn.store();
  // The manager keeps and re-creates items one by one.
  store.cut_all_stretches();
  if (s.undoing) {
    s.last_change = 0;
  } else if (!s.redoing) {
    std::vector<UndoStackItem> kept;
    for (auto& item : s.redo_stack) {
      if (item.guid != g) {
        kept.push_back(std::move(item));
        continue;
      }
      for (const auto& span : item_spans(store, item.deletions)) {
        Item* it = store.find_item({span.client, span.first});
        if (it && in_scope(s, it)) clear_keep(store, it);
      }
    }
    s.redo_stack = std::move(kept);
  }
  std::uint64_t now = s.clock ? s.clock() : 0;
  auto& target = s.undoing ? s.redo_stack : s.undo_stack;
  bool merge = !target.empty() && target.back().guid == g && !s.undoing && !s.redoing && s.last_change != 0 &&
               now - s.last_change < s.timeout;
  if (merge) {
    target.back().deletions.merge(txn.delete_set);
    target.back().insertions.merge(txn.insert_set.to_delete_set());
  } else {
    target.push_back({g, txn.delete_set, txn.insert_set.to_delete_set()});
  }
  if (!s.undoing && !s.redoing) s.last_change = now;
  for (const auto& span : item_spans(store, txn.delete_set)) {
    Item* it = store.find_item({span.client, span.first});
    if (it && in_scope(s, it)) set_keep(store, it);
  }
}

Result<bool> step(State& s, bool undo) {
  s.undoing = undo;
  s.redoing = !undo;
  auto& popped = undo ? s.undo_stack : s.redo_stack;
  auto& other = undo ? s.redo_stack : s.undo_stack;
  auto done = [&](bool r) -> Result<bool> {
    s.undoing = s.redoing = false;
    return r;
  };
  while (!popped.empty()) {
    UndoStackItem item = std::move(popped.back());
    popped.pop_back();
    const Document* doc = s.document(item.guid);
    if (!doc) continue;
    Document d = *doc;
    auto txn = d.transact_mut(s.origin);
    if (!txn) {
      popped.push_back(std::move(item));
      s.undoing = s.redoing = false;
      return std::unexpected(txn.error());
    }
    BlockStore& store = txn->store();
    store.cut_all_stretches();
    std::vector<Item*> to_delete;
    bool abandoned = false;
    for (const auto& span : item_spans(store, item.insertions)) {
      Item* it = whole(store, span.client, span.first, span.last);
      while (it && (it->flags & kReplaced)) it = item_from(store, *store.replacement_of(it));
      if (!it) {
        abandoned = true;
        break;
      }
      if (!it->deleted() && in_scope(s, it)) to_delete.push_back(it);
    }
    if (abandoned) continue;  // the transaction commits as it is released
    Restoring restoring{{}, {}, {}, item.insertions, popped, other};
    for (const auto& span : item_spans(store, item.deletions)) {
      Item* it = whole(store, span.client, span.first, span.last);
      if (!it || !in_scope(s, it) || item.insertions.contains(it->id.client, it->id.clock)) continue;
      if (restoring.listed.insert(it).second) restoring.items.push_back(it);
    }
    bool changed = false;
    for (Item* it : restoring.items)
      if (redo_item(*txn, restoring, it, 0)) changed = true;
    for (auto it = to_delete.rbegin(); it != to_delete.rend(); ++it) delete_item(*txn, *it);
    if (!to_delete.empty()) changed = true;
    txn->commit();
    if (changed) {
      txn->end();
      return done(true);
    }
  }
  return done(false);
}

}  // namespace

Result<std::unique_ptr<UndoManager>> UndoManager::create(Document doc, const std::vector<Branch*>& scope,
                                                         UndoOptions options) {
  auto state = std::make_shared<State>();
  state->tracked = std::move(options.tracked_origins);
  state->timeout = options.capture_timeout_ms;
  state->clock = std::move(options.clock);
  state->filter = std::move(options.capture_filter);
  state->origin = origin_from_number(reinterpret_cast<std::uintptr_t>(state.get()));
  std::unique_ptr<UndoManager> manager(new UndoManager(state));
  state->scope.reserve(scope.size());
  // Every branch is of the one document: the first branch starts tracking
  // it, the others only join the scope.
  if (!scope.empty()) VELMORA_TRY(manager->expand_scope(doc, scope.front()));
  for (Branch* b : scope) state->join_scope(b);
  return manager;
}

Result<void> UndoManager::expand_scope(Document doc, Branch* branch) {
  State& s = *state_;
  std::string guid = doc.guid();
  if (!s.document(guid)) {
    std::weak_ptr<State> weak = state_;
    auto r = doc.with_events([&](DocumentEvents& ev) {
      ev.destroy.subscribe(s.origin, [weak, guid](WriteTransaction&, const Document&) {
        auto st = weak.lock();
        if (!st) return;
        st->tracked.erase(std::remove(st->tracked.begin(), st->tracked.end(), st->origin), st->tracked.end());
        st->documents.erase(
            std::remove_if(st->documents.begin(), st->documents.end(), [&](const auto& e) { return e.first == guid; }),
            st->documents.end());
        auto drop = [&](std::vector<UndoStackItem>& stack) {
          stack.erase(std::remove_if(stack.begin(), stack.end(), [&](const auto& i) { return i.guid == guid; }),
                      stack.end());
        };
        drop(st->undo_stack);
        drop(st->redo_stack);
      });
      ev.after_transaction.subscribe(s.origin, [weak](WriteTransaction& txn) {
        if (auto st = weak.lock()) capture(*st, txn);
      });
    });
    if (!r) return r;
    if (std::find(s.tracked.begin(), s.tracked.end(), s.origin) == s.tracked.end()) s.tracked.push_back(s.origin);
    s.documents.emplace_back(guid, doc);
  }
  s.join_scope(branch);
  return {};
}

UndoManager::~UndoManager() {
  // Callbacks hold the state weakly: one left behind (a transaction was
  // open) does nothing once the state is gone.
  for (auto& [guid, doc] : state_->documents) (void)doc.unobserve_keyed(state_->origin);
}

Result<bool> UndoManager::undo() { return step(*state_, true); }
Result<bool> UndoManager::redo() { return step(*state_, false); }
void UndoManager::reset() { state_->last_change = 0; }
const std::string& UndoManager::origin() const { return state_->origin; }
const std::vector<UndoStackItem>& UndoManager::undo_stack() const { return state_->undo_stack; }
const std::vector<UndoStackItem>& UndoManager::redo_stack() const { return state_->redo_stack; }

}  // namespace velmora::crdt
