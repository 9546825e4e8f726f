#pragma once
// Item operations: creation, deletion, splitting, merging and garbage
// collection. item.cpp also defines the block store's list operations
// (declared with BlockStore in doc.hpp), which split and merge items. Placing
// an item among concurrent inserts is integration (integrate.hpp).

#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "crdt/doc.hpp"

namespace velmora::crdt {

// Reports a broken internal invariant and aborts: no input can
// bring such a state about, so there is nothing to recover.
[[noreturn]] void defect(const char* what);

// A new unlinked item, or null when the content is empty.
Item* new_item(ItemId id, Item* left, std::optional<ItemId> origin, Item* right, std::optional<ItemId> right_origin,
               ParentRef&& parent, SharedString key, Content&& content);

// The id the local client gives its next item.
inline ItemId next_id(const BlockStore& store) { return {store.client_id, store.next_clock(store.client_id)}; }

// The origins of an item placed between two neighbours: the left one's last
// id and the right one's first, or none where there is no neighbour.
inline std::optional<ItemId> last_id_of(const Item* item) {
  if (!item) return std::nullopt;
  return item->last_id();
}
inline std::optional<ItemId> id_of(const Item* item) {
  if (!item) return std::nullopt;
  return item->id;
}

// The branch an item lies in, or none while its parent is not linked.
inline Branch* parent_branch(const Item* item) {
  return item->parent.kind == ParentRef::Kind::Branch ? item->parent.branch : nullptr;
}

// True when the item was live and is now deleted.
bool delete_item(WriteTransaction& txn, Item* item);

// A piece of a string item: [start, end) in UTF-16 units from the item's
// start, and its bytes.
struct ItemPiece {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  bool deleted = false;
  bool collected = false;
  std::string_view text;
};

// Calls fn for each piece of a string item that ends past `from` (the first
// one starting at `from` at the earliest), in order: the whole item when
// nothing inside it is deleted.
void for_each_piece(const Item& item, std::uint32_t from, const std::function<void(const ItemPiece&)>& fn);

// The live length of a partly deleted item in the offset unit.
std::uint32_t live_length(const Item* item, OffsetKind kind);

// Deletes the units [from, to) of a live string item, counted from its
// start, as deleted stretches inside it instead of cutting it; false (and
// nothing done) when the item cannot hold stretches there.
bool delete_inside(WriteTransaction& txn, Item* item, std::uint32_t from, std::uint32_t to);

// An offset of an item moved out of a deleted stretch it lies inside (to
// the stretch's end or start); any other offset as it is.
std::uint32_t outside_stretches(const Item* item, std::uint32_t offset, bool to_end);

// An item's content length in the offset unit; a string's UTF-16 length is
// its item length, so only UTF-8 documents measure the text (and only the
// live pieces of a partly deleted item count).
inline std::uint32_t item_length(const Item* item, OffsetKind kind) {
  if (item->partly_deleted()) return live_length(item, kind);
  if (kind == OffsetKind::Utf16 || item->content.kind != ContentKind::String) {
    return item->content.kind == ContentKind::Deleted ? item->content.deleted : item->len;
  }
  return static_cast<std::uint32_t>(item->content.text.size());
}

// Splits the item at an offset in UTF-16 units; returns the unlinked-in-store
// right part, or null for offset 0 or an offset inside a character.
Item* split_item_content(Item* item, std::uint32_t offset);

// Whether two contents can be joined; joins b into a when they can.
bool try_merge_content(Content& a, Content& b);
// Whether two string contents still fit one item once joined (a run holds
// at most TextRun::kMaxBytes bytes); true for the other kinds.
bool joined_content_fits(const Content& a, const Content& b);

// Whether the right block can join the left one (neighbours in one list).
// Joinability carries over: when a joins b and b joins c, a+b joins c.
bool can_merge_blocks(const Block& left, const Block& right);

// Merges the right block into the left one (neighbours in one list); the
// caller removes and releases the right block.
bool merge_blocks_into_left(BlockStore& store, Block& left, Block& right);

using GcCollector = std::unordered_map<ClientId, std::vector<std::uint32_t>>;
void gc_item(BlockStore& store, Item* item, GcCollector& collector, bool inside);

void record_changed_type(WriteTransaction& txn, Branch* branch, const SharedString& key);

// The handle kind a nested branch is read as.
SharedValue branch_value(Branch* branch);

}  // namespace velmora::crdt
