#pragma once
// The top-level records a transaction wrote or deleted, found from its
// inserted and deleted ids: what a check of the deck it leaves must read
// again.
#include <string>
#include <unordered_set>

#include "crdt/crdt.hpp"

namespace velmora::edit {

struct TouchedRecords {
  bool everything = false;
  bool slideOrder = false;
  bool meta = false;
  bool packageData = false;
  bool comments = false;
  std::unordered_set<std::string> slides;
  std::unordered_set<std::string> shapes;
  std::unordered_set<std::string> stories;
  void merge(TouchedRecords&& other);
  bool empty() const;
};

// What the transaction integrated or deleted, read before its commit
// collects the deleted content (and with it the parents of deleted items).
// An item whose chain of owners cannot be followed to a root touches
// everything, so that a check never misses what it changed.
TouchedRecords touched_by(crdt::WriteTransaction& txn);

}  // namespace velmora::edit
