#pragma once
// A copy of a document made from its store rather than from its encoding:
// every block, item, branch, deleted range and replacement of the store,
// written into a new document with the options given. The copy holds the
// same blocks with the same ids, origins, contents and links, the same
// branches with the same entries in the same order, and the same deleted
// ranges, so it reads, edits and encodes as the original does; building it
// costs one allocation per item and branch, and no decoding or integration.
#include <optional>

#include "crdt/doc.hpp"

namespace velmora::crdt {

// The copy, or none when the store holds what a copy does not carry (blocks
// or deletions that wait, nested documents) or what it cannot follow (an
// item whose parent is a branch the store does not hold).
std::optional<Document> clone_document(const BlockStore& from, const DocumentOptions& options);

}  // namespace velmora::crdt
