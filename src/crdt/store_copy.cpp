#include "crdt/store_copy.hpp"

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmora::crdt {

namespace {

// Old addresses to their copies: open addressing over a table sized once
// for every entry, as a copy of a large store looks each item up several
// times (its neighbours, the starts of branches, the entries of maps).
template <class T>
class CopyTable {
 public:
  explicit CopyTable(std::size_t entries) {
    std::size_t cap = 16;
    while (cap < 2 * entries) cap *= 2;
    slots_.assign(cap, Slot{});
  }
  void put(const T* from, T* to) {
    std::size_t i = place(from);
    while (slots_[i].from) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = Slot{from, to};
  }
  // The copy of an address (null for null or an address not copied).
  T* get(const T* from) const {
    if (!from) return nullptr;
    for (std::size_t i = place(from);; i = (i + 1) & (slots_.size() - 1)) {
      if (!slots_[i].from) return nullptr;
      if (slots_[i].from == from) return slots_[i].to;
    }
  }

 private:
  struct Slot {
    const T* from = nullptr;
    T* to = nullptr;
  };
  std::size_t place(const T* p) const {
    const auto bits = reinterpret_cast<std::uintptr_t>(p) >> 4;
    return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 20) & (slots_.size() - 1);
  }
  std::vector<Slot> slots_;
};

// The fields of a branch that do not point into the store; the position
// caches start empty, and observers stay with the original.
std::unique_ptr<Branch> branch_shell(const Branch& from) {
  auto to = new_branch(from.kind, from.tag);
  to->name = from.name;
  to->block_len = from.block_len;
  to->content_len = from.content_len;
  to->has_formatting = from.has_formatting;
  to->pinned = from.pinned;
  to->collected_owner = from.collected_owner;
  return to;
}

// A content's copy; a nested type becomes a new branch whose pointers into
// the store are filled once every item is copied. Texts and values share
// their counted buffers with the original (neither changes a shared buffer).
bool copy_content(const Content& from, Content& to, std::vector<std::pair<const Branch*, Branch*>>& branches) {
  switch (from.kind) {
    case ContentKind::ValueList:
      to = Content::value_list_copy(from.values());
      return true;
    case ContentKind::Deleted:
      to = Content::deleted_len(from.deleted);
      return true;
    case ContentKind::String:
    case ContentKind::Buffer:
      to.kind = from.kind;
      to.text = from.text;
      if (from.has_extra() && !from.stretches().empty()) to.stretches() = from.stretches();
      return true;
    case ContentKind::JsonStrings:
      to = Content::json(from.strings());
      return true;
    case ContentKind::Embed:
      to = Content::embed(from.value());
      return true;
    case ContentKind::Format:
      to = Content::format(from.key(), from.value());
      return true;
    case ContentKind::NestedType: {
      const Branch* nested = from.branch();
      if (!nested) return false;
      to = Content::nested(branch_shell(*nested));
      branches.emplace_back(nested, to.branch());
      return true;
    }
    case ContentKind::SubDocument:
      return false;
  }
  return false;
}

}  // namespace

std::optional<Document> clone_document(const BlockStore& from, const DocumentOptions& options) {
  if (from.pending_update || from.pending_delete_set || !from.subdocs.empty()) return std::nullopt;
  Document document(options);
  BlockStore& to = document.inner().store;

  std::size_t item_count = 0;
  for (const auto& [client, list] : from.clients)
    for (const Block& block : list)
      if (block.is_item()) ++item_count;

  // Every branch with its copy: roots, branches whose owner was collected,
  // and (while items are copied) the nested types of items.
  std::vector<std::pair<const Branch*, Branch*>> branches;
  for (const auto& [name, root] : from.roots) {
    auto copy = branch_shell(*root);
    branches.emplace_back(root.get(), copy.get());
    to.roots.emplace(name, std::move(copy));
  }
  for (const auto& pinned : from.pinned_branches) {
    auto copy = branch_shell(*pinned);
    branches.emplace_back(pinned.get(), copy.get());
    to.pinned_branches.push_back(std::move(copy));
  }

  CopyTable<Item> items(item_count);
  std::vector<std::pair<const Item*, Item*>> copied;
  copied.reserve(item_count);
  bool complete = true;
  for (const auto& [client, list] : from.clients) {
    BlockList& into = to.clients[client];
    for (const Block& block : list) {
      if (!block.is_item()) {
        into.push_back(block);
        continue;
      }
      const Item* item = block.item;
      auto* copy = new Item();
      copy->id = item->id;
      copy->origin = item->origin;
      copy->len = item->len;
      copy->right_origin = item->right_origin;
      copy->flags = item->flags;
      copy->key = item->key;
      if (!copy_content(item->content, copy->content, branches)) complete = false;
      if (Branch* nested = copy->content.branch()) nested->item = copy;
      into.push_back(Block::of(copy));
      items.put(item, copy);
      copied.emplace_back(item, copy);
    }
  }
  // The store's destructor frees the copied items from here on.
  if (!complete) return std::nullopt;

  CopyTable<Branch> branch_copies(branches.size());
  for (const auto& [old_branch, copy] : branches) branch_copies.put(old_branch, copy);
  for (const auto& [item, copy] : copied) {
    copy->left = items.get(item->left);
    copy->right = items.get(item->right);
    if ((item->left && !copy->left) || (item->right && !copy->right)) return std::nullopt;
    if (item->parent.kind == ParentRef::Kind::Branch) {
      Branch* parent = branch_copies.get(item->parent.branch);
      if (item->parent.branch && !parent) return std::nullopt;
      copy->parent = ParentRef::of(parent);
    } else {
      copy->parent = item->parent;
    }
  }
  for (const auto& [old_branch, copy] : branches) {
    copy->start = items.get(old_branch->start);
    if (old_branch->start && !copy->start) return std::nullopt;
    // A nested branch's owner was set with its content; a root has none and
    // a pinned branch's owner is the item it still names, when that lives.
    if (!copy->item && old_branch->item) copy->item = items.get(old_branch->item);
    bool mapped = true;
    copy->map = old_branch->map.mapped([&](Item* entry) {
      Item* entry_copy = items.get(entry);
      if (!entry_copy) mapped = false;
      return entry_copy;
    });
    if (!mapped) return std::nullopt;
  }

  to.holes = from.holes;
  to.replacements = from.replacements;
  to.has_stretches = from.has_stretches;
  to.deleted_ids = from.deleted_ids;
  return document;
}

}  // namespace velmora::crdt
