#pragma once
// The ids of the deleted elements a store holds, all of them or the runs
// around a set: the update encoding writes them. Defined in commit.cpp, whose
// commit notes the ids each transaction deletes with the same block walk.

#include "crdt/doc.hpp"

namespace velmora::crdt {

// The ids of every deleted element the store holds.
const DeleteSet& store_deleted_ids(const BlockStore& store);
DeleteSet delete_set_from_store(const BlockStore& store);
// The part of delete_set_from_store that meets a set: for each range, the
// whole run of deleted ids around it, as the store's delete set holds that
// run. Costs what the blocks of those runs cost, not the store.
DeleteSet deleted_runs_around(BlockStore& store, const DeleteSet& set);

}  // namespace velmora::crdt
