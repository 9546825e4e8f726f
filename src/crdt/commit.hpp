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

}  // namespace velmora::crdt
