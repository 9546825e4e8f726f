#pragma once
// Test helper: integrates an item the way a peer's update would place it,
// with its neighbours taken from its origins.
#include "crdt/crdt.hpp"

namespace velmora::crdt::testing {

inline Item* integrate_remote(WriteTransaction& txn, ItemId id, std::optional<ItemId> origin,
                              std::optional<ItemId> right_origin, Branch* parent, Content content,
                              SharedString key = nullptr) {
  BlockStore& s = txn.store();
  txn.local = false;
  Item* left = nullptr;
  Item* right = nullptr;
  if (origin) {
    left = s.find_item(*origin);
    if (left->end() - 1 > origin->clock) s.split_item(left, origin->clock - left->id.clock + 1);
  }
  if (right_origin) {
    right = s.find_item(*right_origin);
    if (right->id.clock < right_origin->clock) right = s.split_item(right, right_origin->clock - right->id.clock);
  }
  Item* item = new_item(id, left, origin, right, right_origin, ParentRef::of(parent), key, std::move(content));
  return integrate_item(txn, item);
}

}  // namespace velmora::crdt::testing
