#include "crdt/trial.hpp"

#include <limits>
#include <optional>
#include <unordered_set>
#include <vector>

#include "crdt/item.hpp"

namespace velmora::crdt {

namespace {

// A copy of a content; a nested type's branch is not copied (the content
// names its kind only).
Content noted_content(const Content& c) {
  Content out;
  switch (c.kind) {
    case ContentKind::ValueList:
      return Content::value_list_copy(c.values());
    case ContentKind::JsonStrings:
      return Content::json(c.strings());
    case ContentKind::Deleted:
      return Content::deleted_len(c.deleted);
    case ContentKind::Embed:
      return Content::embed(c.value());
    case ContentKind::Format:
      return Content::format(c.key(), c.value());
    case ContentKind::SubDocument:
      out.set_kind(ContentKind::SubDocument);
      out.document() = c.document();
      return out;
    case ContentKind::NestedType:
      out.set_kind(ContentKind::NestedType);
      return out;
    case ContentKind::String:
    case ContentKind::Buffer:
      out.set_kind(c.kind);
      out.text = c.text;
      if (c.partly_deleted()) out.stretches() = c.stretches();
      return out;
  }
  return out;
}

}  // namespace

void TrialLog::note(ClientId client, const Block& block) {
  if (block.kind() == Block::Kind::Skip || block.clock() >= floor.get(client)) return;
  auto& at = shape_at[client];
  auto it = at.upper_bound(block.clock());
  if (it != at.begin()) {
    const Shape& s = shapes[std::prev(it)->second];
    if (s.clock + s.len > block.clock()) return;
  }
  // Not noted yet: the block is as it was when the trial began.
  Shape s;
  s.client = client;
  s.clock = block.clock();
  s.len = block.len();
  if (block.is_item()) {
    s.item = block.item;
    s.flags = block.item->flags;
    s.content = noted_content(block.item->content);
  }
  at.emplace(s.clock, shapes.size());
  shapes.push_back(std::move(s));
}

void TrialLog::note(const BlockList& list, std::size_t index) {
  const auto found = lists.find(&list);
  if (found != lists.end()) note(found->second, list[index]);
}

TrialLog::Table TrialLog::table_of(const KeyIndex& map) {
  Table t;
  t.map = map.mapped([&](Item* entry) {
    t.ids.emplace(entry, entry->id);
    return entry;
  });
  return t;
}

void TrialLog::merged(Item* item) {
  if (holds(item->id))
    merged_away.push_back(item);
  else
    delete item;
}

void TrialLog::collect(BlockStore& store, Item* item) {
  // As release_item: the replacement is forgotten (a held one comes back
  // with the trial), the content let go of (a trial keeps a branch).
  if (item->flags & kReplaced) {
    if (holds(item->id)) replacements.emplace_back(item->id, store.replacements.at(item->id));
    store.replacements.erase(item->id);
  }
  store.release_content(item->content);
  collected.push_back(item);
}

namespace {

// The units a live item adds to its sequence's block length: its length
// less the deleted stretches inside it.
std::uint32_t live_units(const Item* item) {
  std::uint32_t n = item->len;
  if (item->partly_deleted())
    for (const DeletedStretch& d : item->content.stretches()) n -= d.end - d.start;
  return n;
}

// What an item adds to its sequence's lengths: block units and content
// units.
std::pair<std::int64_t, std::int64_t> counted(const BlockStore& store, const Item* item) {
  if (item->key || !item->live_countable()) return {0, 0};
  return {live_units(item), item_length(item, store.offset_kind)};
}

void add_counted(Branch* parent, std::pair<std::int64_t, std::int64_t> delta) {
  if (!parent) return;
  parent->block_len = static_cast<std::uint32_t>(parent->block_len + delta.first);
  parent->content_len = static_cast<std::uint32_t>(parent->content_len + delta.second);
  parent->invalidate_cache();
}

// Makes a block of the client's list start at the clock (cutting the block
// there); false when the block there refuses the cut.
bool cut_at(BlockStore& store, BlockList& list, std::uint32_t clock) {
  if (list.empty() || clock >= list.back().end()) return true;
  const std::ptrdiff_t i = find_block_index(list, clock);
  if (i < 0) return false;
  Block& b = list[static_cast<std::size_t>(i)];
  if (b.clock() == clock) return true;
  if (b.is_item()) return store.split_item(b.item, clock - b.clock()) != nullptr;
  const std::uint32_t end = b.end();
  b.r_len = clock - b.clock();
  const Block right = b.kind() == Block::Kind::GC ? Block::gc(clock, end - clock) : Block::skip(clock, end - clock);
  list.insert(list.begin() + i + 1, right);
  return true;
}

// Takes the blocks at and after each client's floor out of its list and
// returns the items among them, still linked.
bool take_new_blocks(BlockStore& store, const TrialLog& log, std::vector<Item*>& taken) {
  for (auto& [client, list] : store.clients) {
    const std::uint32_t floor = log.floor.get(client);
    if (list.empty() || list.back().end() <= floor) continue;
    if (!cut_at(store, list, floor)) return false;
    const std::ptrdiff_t at = floor == 0 ? 0 : find_block_index(list, floor);
    if (at < 0 || list[static_cast<std::size_t>(at)].clock() != floor) return false;
    for (auto k = static_cast<std::size_t>(at); k < list.size(); ++k)
      if (list[k].is_item()) taken.push_back(list[k].item);
    list.erase(list.begin() + at, list.end());
  }
  return true;
}

// Unlinks an item from its neighbours, its sequence's start and its
// sequence's lengths. Items are unlinked one by one in any order: each is
// cut out between its current neighbours. (An older map a new entry was
// written into gets its whole table back.)
void unlink_item(BlockStore& store, Item* item) {
  if (item->left) item->left->right = item->right;
  if (item->right) item->right->left = item->left;
  Branch* parent = parent_branch(item);
  if (!parent) return;
  if (parent->start == item) parent->start = item->right;
  const auto c = counted(store, item);
  add_counted(parent, {-c.first, -c.second});
}

// Puts a held item that a commit collected inside a collected type back in
// its list, in place of the collected range.
bool restore_collected(BlockStore& store, Item* item) {
  BlockList& list = store.list_of(item->id.client);
  if (!cut_at(store, list, item->id.clock) || !cut_at(store, list, item->end())) return false;
  const std::ptrdiff_t i = find_block_index(list, item->id.clock);
  if (i < 0) return false;
  Block& b = list[static_cast<std::size_t>(i)];
  if (b.kind() != Block::Kind::GC || b.clock() != item->id.clock || b.len() != item->len) return false;
  b = Block::of(item);
  return true;
}

// The branch a held nested item's collection let go of.
std::unique_ptr<Branch> released_branch(BlockStore& store, TrialLog& log, const Item* owner) {
  for (auto& [o, branch] : log.branches)
    if (o == owner && branch) return std::move(branch);
  for (const auto& [o, branch] : log.pinned_owners) {
    if (o != owner) continue;
    for (std::size_t k = log.pinned; k < store.pinned_branches.size(); ++k)
      if (store.pinned_branches[k].get() == branch) return std::move(store.pinned_branches[k]);
  }
  return nullptr;
}

// Makes the blocks of a held shape one block again, as it was: its item
// with its content, marks and length, in the place of the pieces the
// trial left (cut from it, or cut back out of the blocks it was merged
// into). `reused` gathers the shapes' items.
bool rebuild(BlockStore& store, TrialLog& log, TrialLog::Shape& s, std::unordered_set<const Item*>& reused) {
  BlockList& list = store.list_of(s.client);
  const std::uint32_t end = s.clock + s.len;
  if (!cut_at(store, list, s.clock) || !cut_at(store, list, end)) return false;
  const std::ptrdiff_t first = find_block_index(list, s.clock);
  const std::ptrdiff_t last = find_block_index(list, end - 1);
  if (first < 0 || last < first) return false;
  const auto i0 = static_cast<std::size_t>(first);
  const auto i1 = static_cast<std::size_t>(last);
  if (list[i0].clock() != s.clock || list[i1].end() != end) return false;
  if (!s.item) {
    for (std::size_t k = i0; k <= i1; ++k)
      if (list[k].kind() != Block::Kind::GC) return false;
    list[i0] = Block::gc(s.clock, s.len);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i0 + 1), list.begin() + static_cast<std::ptrdiff_t>(i1 + 1));
    return true;
  }
  std::vector<Item*> pieces;
  for (std::size_t k = i0; k <= i1; ++k) {
    if (!list[k].is_item()) return false;
    pieces.push_back(list[k].item);
  }
  for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
    if (pieces[k]->right != pieces[k + 1]) return false;
  Item* item = s.item;
  Item* head = pieces.front();
  Item* tail = pieces.back();
  Branch* parent = parent_branch(head);
  std::pair<std::int64_t, std::int64_t> before{0, 0};
  for (const Item* p : pieces) {
    const auto c = counted(store, p);
    before.first += c.first;
    before.second += c.second;
  }
  Item* left = head->left;
  Item* right = tail->right;
  std::unordered_set<const Item*> is_piece(pieces.begin(), pieces.end());
  item->left = left;
  item->right = right;
  if (left)
    left->right = item;
  else if (parent && parent->start == head)
    parent->start = item;
  if (right) {
    right->left = item;
  } else if (item->key && parent) {
    if (Item** slot = parent->map.slot_of(*item->key); slot && is_piece.contains(*slot)) *slot = item;
  }
  item->len = s.len;
  item->flags = s.flags;
  if (s.content.kind == ContentKind::NestedType) {
    if (!item->content.branch()) {
      std::unique_ptr<Branch> branch = released_branch(store, log, item);
      if (!branch) return false;
      item->content = Content::nested(std::move(branch));
    }
    item->content.branch()->item = item;
    item->content.branch()->collected_owner = std::nullopt;
  } else {
    item->content = std::move(s.content);
  }
  for (Item* p : pieces) {
    if (p == item) continue;
    if (p->flags & kReplaced) store.replacements.erase(p->id);
    delete p;
  }
  list[i0] = Block::of(item);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(i0 + 1), list.begin() + static_cast<std::ptrdiff_t>(i1 + 1));
  const auto after = counted(store, item);
  add_counted(parent, {after.first - before.first, after.second - before.second});
  reused.insert(item);
  return true;
}

// A saved table with each entry the item that ends its key's chain now
// (the entries' items are whole again, and the new items gone).
std::optional<KeyIndex> table_back(BlockStore& store, const TrialLog::Table& t) {
  bool found = true;
  KeyIndex map = t.map.mapped([&](Item* entry) {
    Item* item = store.find_item(t.ids.at(entry));
    if (!item) {
      found = false;
      return entry;
    }
    while (item->right) item = item->right;
    return item;
  });
  if (!found) return std::nullopt;
  return map;
}

// Makes the held items of [start, end) live again (each is whole by now).
bool undelete(BlockStore& store, ClientId client, std::uint32_t start, std::uint32_t end) {
  for (std::uint32_t clock = start; clock < end;) {
    Block* block = store.find_block(client, clock);
    if (!block || !block->is_item()) return false;
    Item* item = block->item;
    if (item->deleted()) {
      item->flags &= static_cast<std::uint16_t>(~kDeleted);
      add_counted(parent_branch(item), counted(store, item));
    }
    clock = item->end();
  }
  return true;
}

// Sets or takes the keep mark of the held items of [start, end) (each is
// whole by now), as it was before the mark: those whose shape was noted
// before the mark have it already.
bool mark_keep(BlockStore& store, const TrialLog& log, const TrialLog::KeepMark& mark) {
  const auto at = log.shape_at.find(mark.client);
  for (std::uint32_t clock = mark.start; clock < mark.end;) {
    Block* block = store.find_block(mark.client, clock);
    if (!block || !block->is_item()) return false;
    Item* item = block->item;
    clock = item->end();
    if (at != log.shape_at.end()) {
      const auto shape = at->second.find(item->id.clock);
      if (shape != at->second.end() && shape->second < mark.noted) continue;
    }
    if (mark.was_kept)
      item->flags |= kKeep;
    else
      item->flags &= static_cast<std::uint16_t>(~kKeep);
  }
  return true;
}

}  // namespace

bool begin_trial(BlockStore& store) {
  if (store.trial || store.pending_update || store.pending_delete_set || !store.subdocs.empty() || !store.holes.empty())
    return false;
  auto log = std::make_unique<TrialLog>();
  log->floor = store.state_vector();
  for (const auto& [client, list] : store.clients) log->lists.emplace(&list, client);
  for (const auto& [name, root] : store.roots) {
    log->roots.insert(name);
    if (root->kind == BranchKind::Undefined) log->untyped_roots.push_back(root.get());
  }
  log->pinned = store.pinned_branches.size();
  log->has_stretches = store.has_stretches;
  store.trial = std::move(log);
  return true;
}

bool end_trial(BlockStore& store) {
  if (!store.trial) return false;
  const std::unique_ptr<TrialLog> log = std::move(store.trial);
  if (store.pinned_branches.size() < log->pinned) return false;
  // The older items an undo re-created in the trial (a replaced item was
  // never re-created again).
  std::vector<ItemId> renewed;
  for (const auto& [from, to] : store.replacements)
    if (log->holds(from) && !log->holds(to)) renewed.push_back(from);

  // The items collected inside collected types come back into their
  // sequences, the latest first, and the held ones into their lists; the
  // collected branches get their sequences and tables back.
  std::vector<Item*> taken;
  for (auto it = log->collected.rbegin(); it != log->collected.rend(); ++it) {
    Item* item = *it;
    if (item->left) item->left->right = item;
    if (item->right) item->right->left = item;
    if (!log->holds(item->id))
      taken.push_back(item);
    else if (!restore_collected(store, item))
      return false;
  }
  for (auto it = log->detached.rbegin(); it != log->detached.rend(); ++it) {
    it->branch->start = it->start;
    it->branch->pinned = it->pinned;
    it->branch->invalidate_cache();
  }

  // The new blocks go. Every new item is unlinked, and every older block
  // given back its shape, before anything is freed: an item may hold the
  // branch that others lie in, and a root may be new.
  if (!take_new_blocks(store, *log, taken)) return false;
  for (Item* item : taken) unlink_item(store, item);
  std::unordered_set<const Item*> reused;
  for (auto& [client, at] : log->shape_at)
    for (const auto& [clock, index] : at)
      if (!rebuild(store, *log, log->shapes[index], reused)) return false;
  // The tables of the collected branches, then those the trial wrote (as
  // they were before it).
  for (auto it = log->detached.rbegin(); it != log->detached.rend(); ++it) {
    if (log->maps.contains(it->branch)) continue;
    std::optional<KeyIndex> map = table_back(store, it->map);
    if (!map) return false;
    it->branch->map = std::move(*map);
  }
  for (auto& [branch, table] : log->maps) {
    std::optional<KeyIndex> map = table_back(store, table);
    if (!map) return false;
    branch->map = std::move(*map);
    branch->invalidate_cache();
  }
  for (Branch* text : log->formatted) text->has_formatting = false;
  for (Item* item : taken) store.release_item(item);
  for (Item* item : log->merged_away)
    if (!reused.contains(item)) delete item;
  store.pinned_branches.resize(log->pinned);
  std::erase_if(store.roots, [&](const auto& root) { return !log->roots.contains(root.first); });
  for (Branch* root : log->untyped_roots) root->kind = BranchKind::Undefined;

  for (const auto& [client, ranges] : log->deleted.clients())
    for (const IdRange& r : ranges.ranges())
      if (!undelete(store, client, r.start, r.end)) return false;
  for (auto it = log->keep_marks.rbegin(); it != log->keep_marks.rend(); ++it)
    if (!mark_keep(store, *log, *it)) return false;
  for (const auto& [id, by] : log->replacements) {
    if (log->holds(by))
      store.replacements[id] = by;
    else
      renewed.push_back(id);
  }
  for (const ItemId& id : renewed) {
    store.replacements.erase(id);
    if (Item* item = store.find_item(id); item && item->id == id) item->flags &= static_cast<std::uint16_t>(~kReplaced);
  }

  if (store.deleted_ids) {
    for (const auto& [client, ranges] : log->deleted.clients())
      for (const IdRange& r : ranges.ranges()) store.deleted_ids->remove_range(client, r.start, r.end - r.start);
    for (const auto& [client, list] : store.clients) {
      const std::uint32_t floor = log->floor.get(client);
      store.deleted_ids->remove_range(client, floor, std::numeric_limits<std::uint32_t>::max() - floor);
    }
    std::erase_if(store.deleted_ids->clients(), [](const auto& entry) { return entry.second.empty(); });
  }
  // What the trial left waiting arose in it.
  store.holes = DeleteSet();
  store.pending_update.reset();
  store.pending_delete_set.reset();
  store.has_stretches = log->has_stretches;
  store.subdocs.clear();
  return true;
}

bool keep_trial(BlockStore& store) {
  if (!store.trial) return false;
  const std::unique_ptr<TrialLog> log = std::move(store.trial);
  // What the commits let go of goes now, as it would have then: the items
  // (their contents were let go of already) and, with the log, the copies
  // and the branches it kept.
  for (Item* item : log->collected) delete item;
  for (Item* item : log->merged_away) delete item;
  return true;
}

}  // namespace velmora::crdt
