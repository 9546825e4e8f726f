#pragma once
// Test helper: integrates an item the way a peer's update would place it,
// with its neighbours taken from its origins.
#include <cstdint>
#include <string>
#include <vector>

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

inline Document new_doc(ClientId client) { return Document(DocumentOptions::with_client(client)); }

// "ok" for an update that decodes, else the decoder's message.
inline std::string decode_error(const std::vector<std::uint8_t>& bytes) {
  auto u = decode_update_v1(bytes);
  return u ? "ok" : u.error();
}

// The whole document as one update.
inline std::vector<std::uint8_t> state_of(const Document& doc) {
  auto r = doc.transact();
  return encode_state_as_update_v1(r->store(), {});
}

}  // namespace velmora::crdt::testing
