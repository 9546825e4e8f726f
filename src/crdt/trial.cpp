#include "crdt/trial.hpp"

#include <limits>
#include <vector>

#include "crdt/item.hpp"

namespace velmora::crdt {

namespace {

// The units a live item adds to its sequence's block length: its length
// less the deleted stretches inside it.
std::uint32_t live_units(const Item* item) {
  std::uint32_t n = item->len;
  if (item->partly_deleted())
    for (const DeletedStretch& d : item->content.stretches()) n -= d.end - d.start;
  return n;
}

// Takes the blocks at and after each client's floor out of its list and
// returns the items among them, still linked. No block reaches across a
// floor: a trial merges nothing into a block from before it.
bool take_new_blocks(BlockStore& store, const TrialLog& log, std::vector<Item*>& taken) {
  for (auto& [client, list] : store.clients) {
    const std::uint32_t floor = log.floor.get(client);
    if (list.empty() || list.back().end() <= floor) continue;
    const std::ptrdiff_t at = floor == 0 ? 0 : find_block_index(list, floor);
    if (at < 0 || list[static_cast<std::size_t>(at)].clock() != floor) return false;
    for (auto k = static_cast<std::size_t>(at); k < list.size(); ++k) {
      if (list[k].kind() == Block::Kind::Skip) return false;
      if (list[k].is_item()) taken.push_back(list[k].item);
    }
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
  parent->invalidate_cache();
  if (parent->start == item) parent->start = item->right;
  if (!item->key && item->live_countable()) {
    parent->block_len -= live_units(item);
    parent->content_len -= item_length(item, store.offset_kind);
  }
}

// Makes the ids of [start, end) live again: the items there, cut at both
// ends, lose their deleted mark and count in their sequence again.
bool undelete(BlockStore& store, ClientId client, std::uint32_t start, std::uint32_t end) {
  for (std::uint32_t clock = start; clock < end;) {
    Block* block = store.find_block(client, clock);
    if (!block || !block->is_item()) return false;
    Item* item = block->item;
    if (item->id.clock < clock) {
      item = store.split_item(item, clock - item->id.clock);
      if (!item) return false;
    }
    if (item->end() > end && !store.split_item(item, end - item->id.clock)) return false;
    if (!item->deleted()) return false;
    item->flags &= static_cast<std::uint16_t>(~kDeleted);
    if (Branch* parent = parent_branch(item)) {
      parent->invalidate_cache();
      if (!item->key && item->countable()) {
        parent->block_len += item->len;
        parent->content_len += item_length(item, store.offset_kind);
      }
    }
    clock = item->end();
  }
  return true;
}

}  // namespace

bool begin_trial(BlockStore& store) {
  if (store.trial || store.pending_update || store.pending_delete_set || !store.subdocs.empty()) return false;
  auto log = std::make_unique<TrialLog>();
  log->floor = store.state_vector();
  for (const auto& [client, list] : store.clients) log->list_floor.emplace(&list, log->floor.get(client));
  for (const auto& [name, root] : store.roots) log->roots.insert(name);
  log->pinned = store.pinned_branches.size();
  log->holes = store.holes;
  store.trial = std::move(log);
  return true;
}

bool end_trial(BlockStore& store) {
  if (!store.trial) return false;
  const std::unique_ptr<TrialLog> log = std::move(store.trial);
  if (store.pending_update || store.pending_delete_set || !store.subdocs.empty() ||
      store.pinned_branches.size() < log->pinned)
    return false;
  // Only an undo re-creates an item, and a trial runs none: a replacement by
  // a new item could not be taken back. (Cutting a replaced item adds the
  // replacements of its pieces, by older items.)
  for (const auto& replaced : store.replacements)
    if (!log->holds(replaced.second)) return false;

  // The new blocks go. Every item is unlinked, and every older map and
  // text given back what it was, before anything is freed: an item may hold
  // the branch that others lie in, and a root may be new.
  std::vector<Item*> taken;
  if (!take_new_blocks(store, *log, taken)) return false;
  for (Item* item : taken) unlink_item(store, item);
  for (auto& [branch, table] : log->maps) {
    // Each entry is the last piece of the item it was (the trial may have
    // cut it).
    branch->map = table.mapped([](Item* entry) {
      while (entry->right) entry = entry->right;
      return entry;
    });
    branch->invalidate_cache();
  }
  for (Branch* text : log->formatted) text->has_formatting = false;
  for (Item* item : taken) store.release_item(item);
  store.pinned_branches.resize(log->pinned);
  std::erase_if(store.roots, [&](const auto& root) { return !log->roots.contains(root.first); });

  for (const auto& [client, ranges] : log->deleted.clients())
    for (const IdRange& r : ranges.ranges())
      if (!undelete(store, client, r.start, r.end)) return false;
  // Older items marked to keep (each whole, as it was then: it may have been
  // cut since) lose the mark.
  for (const IdEntry& kept : log->kept) {
    for (std::uint32_t clock = kept.start; clock < kept.end;) {
      Block* block = store.find_block(kept.client, clock);
      if (!block || !block->is_item()) return false;
      block->item->flags &= static_cast<std::uint16_t>(~kKeep);
      clock = block->item->end();
    }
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
  store.holes = std::move(log->holes);
  return true;
}

}  // namespace velmora::crdt
