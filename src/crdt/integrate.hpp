#pragma once
// Integration: placing one item among concurrent inserts, and applying a
// peer's update to a document.

#include "crdt/update.hpp"

namespace velmora::crdt {

// Links the item (owned from here on) into its parent and the store. Null
// when its parent cannot be resolved: it is then stored as a GC range.
Item* integrate_item(WriteTransaction& txn, Item* item);

// integrate_item for a local map entry whose key the map lacks: an item with
// no neighbours and no origins whose parent is a linked branch. With no entry
// of its key there is nothing to order it against and nothing it replaces,
// so it becomes the key's entry directly; the outcome is integrate_item's.
// `key_hash` is the key's KeyIndex::hash.
Item* integrate_new_entry(WriteTransaction& txn, Item* item, std::size_t key_hash);

// Applies the update inside the write transaction. Blocks whose dependencies
// are missing, and deletions of content not there yet, wait in the store and
// are retried when later updates make progress. An update that cannot be
// applied is refused before anything changes; the store (pending data
// included) is then exactly as it was.
Result<void> integrate_update(WriteTransaction& txn, Update update);

// Deletes what the store holds of the set; returns the ranges not applied.
std::optional<FlatDeleteSet> apply_delete_set(WriteTransaction& txn, FlatDeleteSet&& set);

}  // namespace velmora::crdt
