
#include "crdt/integrate.hpp"
#include "crdt/item.hpp"
#include "crdt/types.hpp"
#include "json/try.hpp"

namespace velmora::crdt {

SharedMap get_or_insert_map(WriteTransaction& txn, const std::string& name) {
  return SharedMap(txn.get_or_insert_root(name, BranchKind::Map));
}
SharedArray get_or_insert_array(WriteTransaction& txn, const std::string& name) {
  return SharedArray(txn.get_or_insert_root(name, BranchKind::Array));
}
SharedText get_or_insert_text(WriteTransaction& txn, const std::string& name) {
  return SharedText(txn.get_or_insert_root(name, BranchKind::Text));
}

namespace {

// Writes a map entry: an item that replaces the key's current entry takes
// the key it holds (integration would give it that key anyway) and is ordered
// among the key's items; a new key needs neither, and the hash its lookup
// made places it.
Item* integrate_entry(WriteTransaction& txn, Branch* map, const MapKey& key, Content&& content) {
  const std::size_t key_hash = key.hash();
  Item* left = map->map.find(key.text(), key_hash, key.shared());
  Item* item = new_item(next_id(txn.store()), left, last_id_of(left), nullptr, std::nullopt, ParentRef::of(map),
                        left ? left->key : key.make(key_hash), std::move(content));
  if (!item) return nullptr;
  return left ? integrate_item(txn, item) : integrate_new_entry(txn, item, key_hash);
}

}  // namespace

// ---- prelims --------------------------------------------------------------------

Content prelim_content(PrelimValue& prelim, bool& has_remainder) {
  has_remainder = prelim.kind != PrelimValue::Kind::Value;
  switch (prelim.kind) {
    case PrelimValue::Kind::Value:
      return Content::one_value(prelim.value);
    case PrelimValue::Kind::Text:
      return Content::nested(new_branch(BranchKind::Text));
    case PrelimValue::Kind::Array:
      return Content::nested(new_branch(BranchKind::Array));
    case PrelimValue::Kind::Map:
      return Content::nested(new_branch(BranchKind::Map));
  }
  return {};
}

Result<void> integrate_prelim(WriteTransaction& txn, Branch* branch, PrelimValue remainder) {
  switch (remainder.kind) {
    case PrelimValue::Kind::Value:
      return {};
    case PrelimValue::Kind::Array:
      return array_insert_prelim(txn, branch, std::move(remainder.array));
    case PrelimValue::Kind::Map:
      return branch_fill_map(txn, branch, std::move(remainder.map));
    case PrelimValue::Kind::Text: {
      TextPosition pos;
      pos.parent = branch;
      pos.right = branch->start;
      for (auto& op : remainder.text) {
        switch (op.kind) {
          case TextDeltaOp::Kind::Insert:
            if (!op.insert) break;
            VELMORA_TRY(text_insert_at_position(txn, pos, *op.insert, op.attributes.value_or(AttributeMap{})));
            break;
          case TextDeltaOp::Kind::Delete:
            VELMORA_TRY(text_remove_at_position(txn, pos, op.length));
            break;
          case TextDeltaOp::Kind::Retain:
            VELMORA_TRY(text_format_at_position(txn, pos, op.length, op.attributes.value_or(AttributeMap{})));
            break;
        }
      }
      return {};
    }
  }
  return {};
}

Result<void> branch_fill_map(WriteTransaction& txn, Branch* map,
                             std::vector<std::pair<std::string, PrelimValue>> entries) {
  for (auto& [key, value] : entries) {
    bool rem = false;
    Content content = prelim_content(value, rem);
    Item* item = integrate_entry(txn, map, key, std::move(content));
    if (!item) return fail(ErrorKind::Internal, "Cannot insert empty value");
    if (rem) {
      if (item->content.kind != ContentKind::NestedType)
        return fail(ErrorKind::Internal, "Defect: unexpected integrated type");
      VELMORA_TRY(integrate_prelim(txn, item->content.branch(), std::move(value)));
    }
    if (!item_content_value(item->content)) return fail(ErrorKind::Internal, "Defect: unexpected integrated type");
  }
  return {};
}

// ---- maps -------------------------------------------------------------------------

Result<Item*> SharedMap::insert_content(WriteTransaction& txn, MapKey key, Content&& content) {
  Item* item = integrate_entry(txn, branch_, key, std::move(content));
  if (!item) return fail(ErrorKind::Internal, "Cannot insert empty value");
  return item;
}

Result<Item*> SharedMap::insert(WriteTransaction& txn, MapKey key, AnyValue value) {
  return insert_content(txn, key, Content::one_value(std::move(value)));
}

Result<SharedMap> SharedMap::insert_new_map(WriteTransaction& txn, MapKey key, PrelimValue prelim) {
  Item* item = VELMORA_TRY(insert_content(txn, key, Content::nested(new_branch(BranchKind::Map))));
  if (item->content.kind != ContentKind::NestedType)
    return fail(ErrorKind::Internal, "Defect: unexpected integrated type");
  Branch* b = item->content.branch();
  VELMORA_TRY(branch_fill_map(txn, b, std::move(prelim.map)));
  return SharedMap(b);
}

Result<SharedArray> SharedMap::insert_new_array(WriteTransaction& txn, MapKey key, PrelimValue prelim) {
  Item* item = VELMORA_TRY(insert_content(txn, key, Content::nested(new_branch(BranchKind::Array))));
  if (item->content.kind != ContentKind::NestedType)
    return fail(ErrorKind::Internal, "Defect: unexpected integrated type");
  Branch* b = item->content.branch();
  VELMORA_TRY(array_insert_prelim(txn, b, std::move(prelim.array)));
  return SharedArray(b);
}

Result<SharedText> SharedMap::insert_new_text(WriteTransaction& txn, MapKey key, std::optional<std::string> text) {
  Item* item = VELMORA_TRY(insert_content(txn, key, Content::nested(new_branch(BranchKind::Text))));
  if (item->content.kind != ContentKind::NestedType)
    return fail(ErrorKind::Internal, "Defect: unexpected integrated type");
  SharedText t(item->content.branch());
  if (text && !text->empty()) VELMORA_TRY(t.insert(txn, 0, *text));
  return t;
}

bool SharedMap::contains_key(MapKey key) const {
  const Item* item = branch_->map.find(key.text(), key.hash(), key.shared());
  return item && !item->deleted();
}

std::optional<SharedValue> SharedMap::get(MapKey key) const {
  const Item* item = branch_->map.find(key.text(), key.hash(), key.shared());
  if (!item || item->deleted()) return std::nullopt;
  return item_content_value(item->content);
}

std::optional<SharedValue> SharedMap::remove(WriteTransaction& txn, const std::string& key) {
  Item* item = branch_->map.find(key);
  if (!item) return std::nullopt;
  std::optional<SharedValue> previous;
  if (!item->deleted()) previous = item_content_value(item->content);
  delete_item(txn, item);
  return previous;
}

std::vector<std::pair<std::string, SharedValue>> SharedMap::entries() const {
  std::vector<std::pair<std::string, SharedValue>> out;
  for (const Item* item : branch_->map) {
    if (item->deleted()) continue;
    if (auto v = item_content_value(item->content)) out.emplace_back(*item->key, std::move(*v));
  }
  return out;
}

std::size_t SharedMap::size() const {
  std::size_t n = 0;
  for (const Item* item : branch_->map)
    if (!item->deleted()) ++n;
  return n;
}

// ---- arrays -------------------------------------------------------------------------

namespace {

struct ArrayCursor {
  Branch* branch;
  Item* current = nullptr;
  std::uint32_t offset = 0;
  std::uint32_t index = 0;
  bool end = false;
};

Result<ArrayCursor> move_cursor(BlockStore& store, Branch* branch, std::uint32_t index) {
  // Array edits walk and cut items one by one (a text read as an array may
  // hold partly deleted items).
  store.cut_all_stretches();
  ArrayCursor c{branch, branch->start};
  c.end = branch->start == nullptr;
  if (!branch->start && index == 0) return c;
  if (index > branch->content_len || !branch->start)
    return fail(ErrorKind::Argument, "Index " + std::to_string(index) + " is outside of the range of an array");
  std::uint32_t remaining = index;
  Item* cur = branch->start;
  while (true) {
    if (cur->live_countable()) {
      if (remaining == 0) break;
      std::uint32_t l = item_length(cur, store.offset_kind);
      if (remaining < l) {
        c.offset = remaining;
        remaining = 0;
        break;
      }
      remaining -= l;
    }
    if (!cur->right) {
      c.end = true;
      break;
    }
    cur = cur->right;
  }
  c.current = cur;
  c.index = index - remaining;
  return c;
}

Result<void> insert_at_cursor(WriteTransaction& txn, ArrayCursor& c, PrelimValue value) {
  BlockStore& store = txn.store();
  if (c.offset != 0 && c.current) {
    c.current = store.split_at(c.current, c.offset, c.current->len - 1);
    c.offset = 0;
  }
  Item* right = c.end ? nullptr : c.current;
  Item* left = c.end ? c.current : (c.current ? c.current->left : nullptr);
  bool rem = false;
  Content content = prelim_content(value, rem);
  Item* item = new_item(next_id(store), left, last_id_of(left), right, id_of(right), ParentRef::of(c.branch), nullptr,
                        std::move(content));
  if (!item) return fail(ErrorKind::Internal, "cannot insert empty value");
  item = integrate_item(txn, item);
  if (!item) return fail(ErrorKind::Internal, "cannot insert empty value");
  if (rem) {
    if (item->content.kind != ContentKind::NestedType)
      return fail(ErrorKind::Internal, "Defect: unexpected integrated type");
    VELMORA_TRY(integrate_prelim(txn, item->content.branch(), std::move(value)));
  }
  if (right) {
    c.current = right;
  } else {
    c.end = true;
    c.current = item;
  }
  return {};
}

}  // namespace

Result<void> array_insert_prelim(WriteTransaction& txn, Branch* array, std::vector<PrelimValue> values) {
  for (auto& v : values) {
    ArrayCursor c = VELMORA_TRY(move_cursor(txn.store(), array, array->block_len));
    VELMORA_TRY(insert_at_cursor(txn, c, std::move(v)));
  }
  return {};
}

Result<void> SharedArray::insert(WriteTransaction& txn, std::uint32_t index, PrelimValue value) {
  ArrayCursor c = VELMORA_TRY(move_cursor(txn.store(), branch_, index));
  return insert_at_cursor(txn, c, std::move(value));
}

Result<void> SharedArray::push_back(WriteTransaction& txn, PrelimValue value) {
  return insert(txn, branch_->block_len, std::move(value));
}

Result<void> SharedArray::insert_str(WriteTransaction& txn, std::uint32_t index, std::string_view text) {
  return insert(txn, index, PrelimValue::of(AnyValue::string(std::string(text))));
}

Result<void> SharedArray::push_back_str(WriteTransaction& txn, std::string_view text) {
  return insert(txn, branch_->block_len, PrelimValue::of(AnyValue::string(std::string(text))));
}

Result<void> SharedArray::remove_at(WriteTransaction& txn, std::uint32_t index) {
  BlockStore& store = txn.store();
  const ArrayCursor c = VELMORA_TRY(move_cursor(store, branch_, index));
  if (c.index + 1 > branch_->content_len) return fail(ErrorKind::Argument, "Length exceeded");
  Item* cur = c.current;
  std::uint32_t offset = c.offset;
  while (cur) {
    if (cur->live_countable()) {
      if (offset != 0) {
        cur = store.split_at(cur, offset, cur->len - 1);
        offset = 0;
      }
      if (cur->len > 1) store.split_item(cur, 1);
      delete_item(txn, cur);
      return {};
    }
    cur = cur->right;
  }
  return fail(ErrorKind::Internal, "Block iter couldn't move forward");
}

std::vector<SharedValue> SharedArray::to_vector() const {
  std::vector<SharedValue> out;
  for (Item* i = branch_->start; i; i = i->right) {
    if (!i->live_countable()) continue;
    if (i->partly_deleted()) {
      // Each character of the live pieces.
      for_each_piece(*i, 0, [&](const ItemPiece& p) {
        if (p.deleted) return;
        Content piece = Content::string(std::string(p.text));
        for (std::uint32_t k = 0; k < p.end - p.start; ++k)
          if (auto v = read_content_at(piece, k)) out.push_back(std::move(*v));
      });
      continue;
    }
    for (std::uint32_t k = 0; k < i->len; ++k)
      if (auto v = read_content_at(i->content, k)) out.push_back(std::move(*v));
  }
  return out;
}

bool find_item_at(BlockStore& store, ClientId client, std::uint32_t clock) {
  store.cut_all_stretches();
  Item* item = nullptr;
  // Re-created items chain forward to newer ones; the bound only guards
  // against a corrupted chain.
  for (int hops = 0; hops < 1000000; ++hops) {
    if (clock >= store.next_clock(client)) return false;
    Block* b = store.find_block(client, clock);
    if (!b || !b->is_item()) return false;
    item = b->item;
    OptionalId next = store.replacement_of(item);
    if (!next) break;
    client = next->client;
    clock = next->clock;
    item = nullptr;
  }
  if (!item || item->parent.kind != ParentRef::Kind::Branch) return false;
  Branch* branch = item->parent.branch;
  OffsetKind kind = store.offset_kind;
  std::uint32_t index = 0;
  if (!(branch->item && branch->item->deleted())) {
    if (item->live_countable()) index = clock - item->id.clock;
    for (Item* l = item->left; l; l = l->left)
      if (l->live_countable()) index += item_length(l, kind);
  }
  if (!branch->start || index > branch->content_len) return false;
  std::uint32_t remaining = index;
  Item* cur = branch->start;
  for (; cur; cur = cur->right) {
    if (!cur->live_countable()) continue;
    std::uint32_t l = item_length(cur, kind);
    if (remaining < l) break;
    remaining -= l;
  }
  if (!cur || index == branch->content_len) return false;
  return cur->id.client == client && cur->id.clock + remaining == clock;
}

// ---- branches -----------------------------------------------------------------------

bool branch_eq(const Branch& a, const Branch& b) {
  // A branch is its own equal: the undo manager asks this of every scope
  // member for each item it captures, and walking a root's entries to find
  // so would cost the size of the deck.
  if (&a == &b) return true;
  auto id_eq = [](const Item* x, const Item* y) {
    if (!x || !y) return x == y;
    return x->id == y->id;
  };
  // A branch whose owner was collected is told by that owner's id, not
  // taken for a root.
  auto owner_of = [](const Branch& x) { return x.item ? OptionalId(x.item->id) : x.collected_owner; };
  if (owner_of(a) != owner_of(b) || !id_eq(a.start, b.start)) return false;
  if (a.map.size() != b.map.size()) return false;
  for (const Item* v : a.map) {
    const Item* w = b.map.find(*v->key);
    if (!w || !(w->id == v->id)) return false;
  }
  if (a.block_len != b.block_len || a.kind != b.kind) return false;
  if (a.kind == BranchKind::XmlElement && a.tag != b.tag) return false;
  return true;
}

std::string format_branch_id(const Branch& b) {
  if (b.item) return format_item_id(b.item->id);
  if (b.name) return "'" + *b.name + "'";
  return "internal error: entered unreachable code: Could not get ID for branch";
}

}  // namespace velmora::crdt
