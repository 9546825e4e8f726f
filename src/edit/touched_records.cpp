#include "edit/touched_records.hpp"

#include "crdt/commit.hpp"
#include "crdt/item.hpp"
#include "edit/schema.hpp"

namespace velmora::edit {

void TouchedRecords::merge(TouchedRecords&& other) {
  everything |= other.everything;
  slideOrder |= other.slideOrder;
  meta |= other.meta;
  packageData |= other.packageData;
  comments |= other.comments;
  slides.merge(other.slides);
  shapes.merge(other.shapes);
  stories.merge(other.stories);
}

bool TouchedRecords::empty() const {
  return !everything && !slideOrder && !meta && !packageData && !comments && slides.empty() && shapes.empty() &&
         stories.empty();
}

namespace {

// Notes the top-level entry an item lies under: the chain of owning items up
// to a root, then the root's name and the entry's key. An item whose chain
// cannot be followed (a parent that is not a linked branch) touches
// everything, so the check never misses what it changed.
void touch_item(const crdt::Item& item, TouchedRecords& touched) {
  const crdt::Item* top = &item;
  const crdt::Branch* root = nullptr;
  for (std::size_t steps = 0; steps < 4096; ++steps) {
    if (top->parent.kind != crdt::ParentRef::Kind::Branch || !top->parent.branch) break;
    const crdt::Branch* parent = top->parent.branch;
    if (!parent->item) {
      root = parent;
      break;
    }
    top = parent->item;
  }
  if (!root || !root->name) {
    touched.everything = true;
    return;
  }
  const std::string_view name = *root->name;
  const std::string* key = top->key.get();
  if (name == kSlideOrderRoot) {
    touched.slideOrder = true;
  } else if (!key) {
    touched.everything = true;
  } else if (name == kSlidesRoot) {
    touched.slides.insert(*key);
  } else if (name == kShapesRoot) {
    touched.shapes.insert(*key);
  } else if (name == kStoriesRoot) {
    touched.stories.insert(*key);
  } else if (name == kMetaRoot) {
    touched.meta = true;
    if (*key == "packageJson") touched.packageData = true;
  } else if (name == kCommentsRoot) {
    touched.comments = true;
  } else {
    touched.everything = true;
  }
}

}  // namespace

TouchedRecords touched_by(crdt::WriteTransaction& txn) {
  TouchedRecords touched;
  crdt::BlockStore& store = txn.store();
  for (const auto& slice : crdt::collect_slices(store, txn.insert_set)) {
    if (slice.kind == crdt::Block::Kind::Item && slice.item) touch_item(*slice.item, touched);
  }
  for (const auto& slice : crdt::collect_slices(store, txn.delete_set)) {
    if (slice.kind == crdt::Block::Kind::Item && slice.item) touch_item(*slice.item, touched);
  }
  return touched;
}

}  // namespace velmora::edit
