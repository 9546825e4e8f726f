#pragma once
// The commit of write transactions and the walks over id sets it uses.

#include <span>
#include <vector>

#include "crdt/doc.hpp"

namespace velmora::crdt {

// The stretch of one store block that an id set covers.
struct BlockSlice {
  Block::Kind kind = Block::Kind::Item;
  Item* item = nullptr;
  std::uint32_t first = 0;  // item: first and last offset covered
  std::uint32_t last = 0;
  ClientId client = 0;  // ranges: absolute start and length
  std::uint32_t clock = 0;
  std::uint32_t len = 0;
};

// The slices of every store block an id set covers, in ascending client,
// range and clock order. Clients the store lacks are passed over.
std::vector<BlockSlice> collect_slices(BlockStore& store, const DeleteSet& set);
std::vector<BlockSlice> collect_slices(BlockStore& store, IdRangeLog& log);

// Runs the commit steps once.
void commit_transaction(WriteTransaction& txn);

// The ids of every deleted element the store holds.
const DeleteSet& store_deleted_ids(const BlockStore& store);
DeleteSet delete_set_from_store(const BlockStore& store);
// The part of delete_set_from_store that meets a set: for each range, the
// whole run of deleted ids around it, as the store's delete set holds that
// run. Costs what the blocks of those runs cost, not the store.
DeleteSet deleted_runs_around(BlockStore& store, const DeleteSet& set);

}  // namespace velmora::crdt
