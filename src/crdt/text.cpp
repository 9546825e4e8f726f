
#include "crdt/integrate.hpp"
#include "crdt/item.hpp"
#include "crdt/types.hpp"
#include "json/try.hpp"

namespace velmora::crdt {

namespace {

const AnyValue& attr_or_null(const std::optional<AttributeMap>& m, const std::string& key) {
  if (!m) return kNull;
  auto it = m->find(key);
  return it == m->end() ? kNull : it->second;
}

void apply_format(std::optional<AttributeMap>& attrs, const Item* item) {
  if (!attrs) attrs.emplace();
  if (item->content.value().is_null())
    attrs->erase(*item->content.key());
  else
    (*attrs)[*item->content.key()] = item->content.value();
}

// The UTF-16 offset inside the item at which a cut after `units` content
// units (offset kind) lies.
std::uint32_t unit_offset(const BlockStore& store, const Item* item, std::uint32_t units) {
  if (item->content.kind == ContentKind::String && store.offset_kind == OffsetKind::Utf8)
    return byte_to_utf16_offset(item->content.text.view(), units);
  return units;
}

// A cut `units` into the item, at text index `index`, that falls between the
// two units of a surrogate pair is refused: moving it to either side would
// make the operation touch text it was not given.
Result<void> check_cut(const BlockStore& store, const Item* item, std::uint32_t units, std::uint32_t index) {
  if (item->content.kind != ContentKind::String ||
      !splits_surrogate_pair(item->content.text.view(), unit_offset(store, item, units)))
    return {};
  return fail(ErrorKind::Argument, "Index " + std::to_string(index) + " splits a surrogate pair.");
}

// Splits a string (or other) item so that `units` content units (offset
// kind) stay on the left; `index` is the text index of the cut.
Result<void> split_units(BlockStore& store, Item* item, std::uint32_t units, std::uint32_t index) {
  VELMORA_TRY(check_cut(store, item, units, index));
  const std::uint32_t offset = unit_offset(store, item, units);
  if (offset != 0) store.split_item(item, offset);
  return {};
}

// Refuses, before anything changes, a range of `length` units from the
// position whose end falls between the two units of a surrogate pair.
Result<void> check_range_end(const BlockStore& store, const TextPosition& pos, std::uint32_t length) {
  std::uint32_t remaining = length;
  for (const Item* r = pos.right; r && remaining > 0; r = r->right) {
    if (r->deleted() || !r->countable()) continue;
    const std::uint32_t l = item_length(r, store.offset_kind);
    if (remaining < l) return check_cut(store, r, remaining, pos.index + length);
    remaining -= l;
  }
  return {};
}

bool is_format(const Item* i) { return i->content.kind == ContentKind::Format; }

// The text of a live string item's live pieces.
void append_live_text(const Item& item, std::string& out) {
  if (!item.partly_deleted()) {
    out += item.content.text.view();
    return;
  }
  for_each_piece(item, 0, [&](const ItemPiece& p) {
    if (!p.deleted) out += p.text;
  });
}

// The text's position cache as find_position left it, for an edit that
// then changes only items after the position it found: such an edit keeps
// the cache (keep_position), which counts only what lies before.
const Branch::FormattedPosition* held_position(const Branch* b) {
  return b->formatted_position_holds ? b->formatted_position.get() : nullptr;
}

template <class T>
T keep_position(Branch* b, const Branch::FormattedPosition* held, T result) {
  if (result && held && b->formatted_position.get() == held) b->formatted_position_holds = true;
  return result;
}

}  // namespace

bool TextPosition::forward(const BlockStore& store) {
  if (!right) return false;
  if (!right->deleted()) {
    if (is_format(right))
      apply_format(attributes, right);
    else if (right->countable())
      index += item_length(right, store.offset_kind);
  }
  left = right;
  right = right->right;
  return true;
}

void negate_missing_attributes(const std::optional<AttributeMap>& current, AttributeMap& attrs) {
  if (!current) return;
  for (const auto& [k, v] : *current)
    if (!attrs.count(k)) attrs.emplace(k, AnyValue::null());
}

Result<TextPosition> SharedText::find_position(WriteTransaction& txn, std::uint32_t index) {
  BlockStore& store = txn.store();
  // Editing walks and cuts items one by one.
  store.cut_all_stretches();
  Branch* b = branch_;
  // The position cache of a formatted text holds past this lookup only when
  // the walk below renews it: an edit at the position found keeps what this
  // lookup left (see keep_position), never a cache from an earlier one.
  const bool cache_holds = std::exchange(b->formatted_position_holds, false);
  TextPosition pos;
  pos.parent = b;
  if (index > b->content_len) index = b->content_len;
  if (index == 0) {
    pos.right = b->start;
    return pos;
  }
  if (!b->has_formatting) {
    // Without format items no attributes are in force: locate the unit
    // index - 1 from the cached position, walking whichever way it lies.
    std::uint32_t k = index - 1;
    Item* cur;
    std::uint32_t idx;
    if (b->cache_item) {
      cur = b->cache_item;
      idx = b->cache_index;
    } else {
      cur = b->start;
      idx = 0;
    }
    Item* found = nullptr;
    std::uint32_t found_start = 0;
    if (k >= idx) {
      for (; cur; cur = cur->right) {
        if (!cur->live_countable()) continue;
        std::uint32_t l = item_length(cur, store.offset_kind);
        if (k < idx + l) {
          found = cur;
          found_start = idx;
          break;
        }
        idx += l;
      }
    } else {
      for (cur = cur->left; cur; cur = cur->left) {
        if (!cur->live_countable()) continue;
        idx -= item_length(cur, store.offset_kind);
        if (k >= idx) {
          found = cur;
          found_start = idx;
          break;
        }
      }
    }
    if (found) {
      std::uint32_t l = item_length(found, store.offset_kind);
      if (index - found_start < l) VELMORA_TRY(split_units(store, found, index - found_start, index));
      b->cache_item = found;
      b->cache_index = found_start;
      pos.left = found;
      pos.right = found->right;
      pos.index = found_start + item_length(found, store.offset_kind);
      return pos;
    }
    b->invalidate_cache();
  }
  // One walk collecting the format items in force: from the start, or on
  // from the cached position when the index lies past it. The walk from the
  // start would reach that position with the same count and the same format
  // items, gathered into the map in the same order (so the attributes below
  // are listed in the same order too).
  Branch::FormattedPosition* cached = b->formatted_position.get();
  std::uint32_t remaining = index;
  if (cached && cache_holds && cached->index < index) {
    pos.right = cached->item;
    remaining = index - cached->index;
  } else {
    b->formatted_position = std::make_unique<Branch::FormattedPosition>();
    cached = b->formatted_position.get();
    pos.right = b->start;
  }
  std::unordered_map<std::string, const Item*>& formats = cached->formats;
  // The last item that counted toward the index, with the units before it.
  Item* counted = nullptr;
  std::uint32_t counted_before = 0;
  while (pos.right && remaining > 0) {
    Item* r = pos.right;
    if (!r->deleted()) {
      if (is_format(r)) {
        if (r->content.value().is_null())
          formats.erase(*r->content.key());
        else
          formats[*r->content.key()] = r;
      } else {
        std::uint32_t l = item_length(r, store.offset_kind);
        if (l > 0) {
          counted = r;
          counted_before = index - remaining;
        }
        if (remaining >= l) {
          remaining -= l;
        } else {
          VELMORA_TRY(split_units(store, r, remaining, index));
          remaining = 0;
        }
      }
    }
    pos.left = r;
    pos.right = r->right;
  }
  pos.index = index - remaining;
  // The walk stopped just after the item that completed the count: the
  // format items before it are all gathered, and none after it.
  if (remaining == 0 && counted == pos.left) {
    cached->item = counted;
    cached->index = counted_before;
    b->formatted_position_holds = true;
  }
  if (!formats.empty()) {
    pos.attributes.emplace();
    for (const auto& [k, item] : formats) pos.attributes->emplace(k, item->content.value());
  }
  return pos;
}

// Inserts a format item at the position and steps over it.
static Result<void> insert_format(WriteTransaction& txn, TextPosition& pos, const std::string& key, AnyValue value) {
  BlockStore& store = txn.store();
  Item* item = new_item(next_id(store), pos.left, last_id_of(pos.left), pos.right, id_of(pos.right),
                        ParentRef::of(pos.parent), nullptr, Content::format(make_shared_string(key), std::move(value)));
  if (!item) return fail(ErrorKind::Internal, "cannot insert empty value");
  item = integrate_item(txn, item);
  if (!item) return fail(ErrorKind::Internal, "cannot insert empty value");
  pos.right = item;
  pos.forward(store);
  return {};
}

static void skip_redundant_formats(const BlockStore& store, TextPosition& pos, const AttributeMap& attrs) {
  while (pos.right) {
    Item* r = pos.right;
    if (r->deleted()) {
      pos.forward(store);
      continue;
    }
    if (!attrs.empty() && is_format(r)) {
      auto it = attrs.find(*r->content.key());
      if (it != attrs.end() && any_value_eq(it->second, r->content.value())) {
        pos.forward(store);
        continue;
      }
    }
    break;
  }
}

static Result<AttributeMap> apply_attributes_at(WriteTransaction& txn, TextPosition& pos, const AttributeMap& attrs) {
  AttributeMap previous;
  for (const auto& [key, value] : attrs) {
    const AnyValue& current = attr_or_null(pos.attributes, key);
    if (any_value_eq(value, current)) continue;
    previous[key] = current;
    VELMORA_TRY(insert_format(txn, pos, key, value));
  }
  return previous;
}

static Result<void> restore_previous_attributes(WriteTransaction& txn, TextPosition& pos, AttributeMap previous) {
  const BlockStore& store = txn.store();
  while (pos.right && !previous.empty()) {
    Item* r = pos.right;
    if (r->deleted()) {
      pos.forward(store);
      continue;
    }
    if (is_format(r)) {
      auto it = previous.find(*r->content.key());
      if (it != previous.end() && any_value_eq(it->second, r->content.value())) {
        previous.erase(it);
        pos.forward(store);
        continue;
      }
    }
    break;
  }
  for (auto& [key, value] : previous) VELMORA_TRY(insert_format(txn, pos, key, value));
  return {};
}

// Inserts the text at the position as string items and steps over them. An
// item holds at most TextRun::kMaxBytes bytes, so a longer text goes in as
// several items, each ending after a whole character. Gives the last item
// (none for an empty text) and the index it starts at.
static Result<std::pair<Item*, std::uint32_t>> insert_string_items(WriteTransaction& txn, TextPosition& pos,
                                                                   std::string_view text) {
  BlockStore& store = txn.store();
  Item* item = nullptr;
  std::uint32_t at = pos.index;
  while (!text.empty()) {
    const std::string_view piece = text.substr(0, whole_character_prefix(text, TextRun::kMaxBytes));
    text.remove_prefix(piece.size());
    at = pos.index;
    item = new_item(next_id(store), pos.left, last_id_of(pos.left), pos.right, id_of(pos.right),
                    ParentRef::of(pos.parent), nullptr, Content::string(std::string(piece)));
    if (item) item = integrate_item(txn, item);
    if (!item) return fail(ErrorKind::Internal, "cannot insert empty value");
    pos.right = item;
    pos.forward(store);
  }
  return std::pair{item, at};
}

Result<void> text_insert_at_position(WriteTransaction& txn, TextPosition& pos, PrelimValue value,
                                     AttributeMap attributes) {
  BlockStore& store = txn.store();
  negate_missing_attributes(pos.attributes, attributes);
  skip_redundant_formats(store, pos, attributes);
  AttributeMap previous = VELMORA_TRY(apply_attributes_at(txn, pos, attributes));
  if (value.kind == PrelimValue::Kind::Value && value.value.kind() == AnyValue::Kind::String) {
    const auto [last, at] = VELMORA_TRY(insert_string_items(txn, pos, value.value.as_string()));
    if (last) {
      pos.parent->cache_item = last;
      pos.parent->cache_index = at;
    }
    return restore_previous_attributes(txn, pos, std::move(previous));
  }
  bool rem = false;
  Content content;
  if (value.kind == PrelimValue::Kind::Value) {
    content = Content::embed(value.value);
  } else {
    content = prelim_content(value, rem);
  }
  std::uint32_t index = pos.index;
  Item* item = new_item(next_id(store), pos.left, last_id_of(pos.left), pos.right, id_of(pos.right),
                        ParentRef::of(pos.parent), nullptr, std::move(content));
  if (item) {
    item = integrate_item(txn, item);
    if (!item) return fail(ErrorKind::Internal, "cannot insert empty value");
    if (rem) {
      VELMORA_TRY(integrate_prelim(txn, item->content.branch(), std::move(value)));
    }
    pos.right = item;
    pos.forward(store);
    pos.parent->cache_item = item;
    pos.parent->cache_index = index;
  }
  return restore_previous_attributes(txn, pos, std::move(previous));
}

Result<void> SharedText::insert(WriteTransaction& txn, std::uint32_t index, std::string_view text) {
  if (text.empty()) return {};
  BlockStore& store = txn.store();
  TextPosition pos = VELMORA_TRY(find_position(txn, index));
  const Branch::FormattedPosition* held = held_position(branch_);
  while (pos.right && pos.right->deleted()) pos.forward(store);
  const auto [last, at] = VELMORA_TRY(insert_string_items(txn, pos, text));
  branch_->cache_item = last;
  branch_->cache_index = at;
  return keep_position(branch_, held, Result<void>{});
}

Result<void> SharedText::insert_with_attributes(WriteTransaction& txn, std::uint32_t index, std::string_view text,
                                                AttributeMap attributes) {
  if (text.empty()) return {};
  TextPosition pos = VELMORA_TRY(find_position(txn, index));
  const Branch::FormattedPosition* held = held_position(branch_);
  return keep_position(
      branch_, held,
      text_insert_at_position(txn, pos, PrelimValue::of(AnyValue::string(std::string(text))), std::move(attributes)));
}

namespace {

// Inserts a map embed at the index with the attributes; `fill` writes the
// new map's entries once the embed is integrated, before the attributes in
// force after it are restored.
template <class Fill>
Result<SharedMap> insert_map_embed(WriteTransaction& txn, SharedText& text, std::uint32_t index,
                                   AttributeMap attributes, Fill fill) {
  BlockStore& store = txn.store();
  Branch* branch = text.branch();
  TextPosition pos = VELMORA_TRY(text.find_position(txn, index));
  const Branch::FormattedPosition* held = held_position(branch);
  negate_missing_attributes(pos.attributes, attributes);
  skip_redundant_formats(store, pos, attributes);
  AttributeMap previous = VELMORA_TRY(apply_attributes_at(txn, pos, attributes));
  std::uint32_t at = pos.index;
  Item* item = new_item(next_id(store), pos.left, last_id_of(pos.left), pos.right, id_of(pos.right),
                        ParentRef::of(branch), nullptr, Content::nested(new_branch(BranchKind::Map)));
  if (!item) return fail(ErrorKind::Internal, "cannot insert empty value");
  item = integrate_item(txn, item);
  if (!item) return fail(ErrorKind::Internal, "cannot insert empty value");
  if (item->content.kind != ContentKind::NestedType)
    return fail(ErrorKind::Internal, "Defect: unexpected returned integrated type");
  Branch* map = item->content.branch();
  VELMORA_TRY(fill(map));
  pos.right = item;
  pos.forward(store);
  branch->cache_item = item;
  branch->cache_index = at;
  VELMORA_TRY(restore_previous_attributes(txn, pos, std::move(previous)));
  return keep_position(branch, held, Result<SharedMap>(SharedMap(map)));
}

}  // namespace

Result<SharedMap> SharedText::insert_embed_with_attributes(WriteTransaction& txn, std::uint32_t index,
                                                           PrelimValue map_prelim, AttributeMap attributes) {
  return insert_map_embed(txn, *this, index, std::move(attributes),
                          [&](Branch* map) { return branch_fill_map(txn, map, std::move(map_prelim.map)); });
}

Result<SharedMap> SharedText::insert_embed_with_attributes(WriteTransaction& txn, std::uint32_t index,
                                                           std::span<const MapEntry> entries, AttributeMap attributes) {
  return insert_map_embed(txn, *this, index, std::move(attributes), [&](Branch* map) -> Result<void> {
    SharedMap filled(map);
    for (const MapEntry& entry : entries) VELMORA_TRY(filled.insert(txn, entry.key, entry.value));
    return {};
  });
}

Result<void> text_format_at_position(WriteTransaction& txn, TextPosition& pos, std::uint32_t length,
                                     AttributeMap attributes) {
  BlockStore& store = txn.store();
  VELMORA_TRY(check_range_end(store, pos, length));
  skip_redundant_formats(store, pos, attributes);
  AttributeMap previous = VELMORA_TRY(apply_attributes_at(txn, pos, attributes));
  while (pos.right) {
    Item* r = pos.right;
    if (length == 0 && (previous.empty() || !(r->deleted() || is_format(r)))) break;
    if (r->deleted()) {
      pos.forward(store);
      continue;
    }
    if (is_format(r)) {
      auto it = attributes.find(*r->content.key());
      if (it != attributes.end()) {
        if (any_value_eq(it->second, r->content.value()))
          previous.erase(*r->content.key());
        else
          previous[*r->content.key()] = r->content.value();
        delete_item(txn, r);
      }
      pos.forward(store);
      continue;
    }
    std::uint32_t l = item_length(r, store.offset_kind);
    if (!r->countable()) {
      pos.forward(store);
      continue;
    }
    if (l <= length) {
      length -= l;
      pos.forward(store);
      continue;
    }
    VELMORA_TRY(split_units(store, r, length, pos.index + length));
    length = 0;
    pos.forward(store);
    break;
  }
  return restore_previous_attributes(txn, pos, std::move(previous));
}

Result<void> SharedText::format(WriteTransaction& txn, std::uint32_t index, std::uint32_t length,
                                AttributeMap attributes) {
  TextPosition pos = VELMORA_TRY(find_position(txn, index));
  const Branch::FormattedPosition* held = held_position(branch_);
  return keep_position(branch_, held, text_format_at_position(txn, pos, length, std::move(attributes)));
}

Result<void> text_remove_at_position(WriteTransaction& txn, TextPosition& pos, std::uint32_t length) {
  BlockStore& store = txn.store();
  VELMORA_TRY(check_range_end(store, pos, length));
  std::optional<AttributeMap> start_attrs = pos.attributes;
  Item* start_item = pos.right;
  std::uint32_t requested = length;
  std::uint32_t start_index = pos.index;
  while (pos.right && length > 0) {
    Item* r = pos.right;
    if (!r->deleted()) {
      auto k = r->content.kind;
      if (k == ContentKind::String || k == ContentKind::Embed || k == ContentKind::NestedType) {
        std::uint32_t l = item_length(r, store.offset_kind);
        if (l > length) {
          VELMORA_TRY(split_units(store, r, length, start_index + requested));
          l = item_length(r, store.offset_kind);
        }
        length -= std::min(l, length);
        delete_item(txn, r);
      }
    }
    pos.forward(store);
  }
  if (length > 0)
    return fail(ErrorKind::Argument, "Couldn't remove " + std::to_string(requested) + " elements from an array. Only " +
                                         std::to_string(requested - length) + " of them were successfully removed.");
  Branch* b = pos.parent;
  if (pos.right) {
    b->cache_item = pos.right;
    b->cache_index = start_index;
  } else if (pos.left) {
    b->cache_item = pos.left;
    b->cache_index = start_index;
  }
  if (start_attrs && start_item) {
    Item* stop = pos.right;
    while (stop && stop->content.kind != ContentKind::String && stop->content.kind != ContentKind::Embed) {
      if (!stop->deleted() && is_format(stop)) apply_format(pos.attributes, stop);
      stop = stop->right;
    }
    for (Item* i = start_item; i && i != stop; i = i->right) {
      if (i->deleted() || !is_format(i)) continue;
      const std::string& key = *i->content.key();
      const AnyValue& v = i->content.value();
      if (!any_value_eq(v, attr_or_null(pos.attributes, key)) || any_value_eq(v, attr_or_null(start_attrs, key)))
        delete_item(txn, i);
    }
  }
  return {};
}

Result<void> SharedText::remove_range(WriteTransaction& txn, std::uint32_t index, std::uint32_t length) {
  if (length == 0) return {};
  TextPosition pos = VELMORA_TRY(find_position(txn, index));
  const Branch::FormattedPosition* held = held_position(branch_);
  return keep_position(branch_, held, text_remove_at_position(txn, pos, length));
}

void SharedText::visit_delta(const std::function<void(const SharedValue&, const AttributeMap*)>& visit) const {
  visit_delta(
      [&](std::string& run, const AttributeMap* attributes) {
        visit(SharedValue::of(AnyValue::string(std::move(run))), attributes);
      },
      visit);
}

void SharedText::visit_delta(const std::function<void(std::string&, const AttributeMap*)>& text,
                             const std::function<void(const SharedValue&, const AttributeMap*)>& visit) const {
  AttributeMap current;
  std::string pending;
  auto attrs = [&]() -> const AttributeMap* { return current.empty() ? nullptr : &current; };
  auto flush = [&] {
    if (pending.empty()) return;
    text(pending, attrs());
    pending.clear();
  };
  for (Item* i = branch_->start; i; i = i->right) {
    if (i->deleted()) continue;
    switch (i->content.kind) {
      case ContentKind::String:
        append_live_text(*i, pending);
        break;
      case ContentKind::Format:
        flush();
        if (i->content.value().is_null())
          current.erase(*i->content.key());
        else
          current[*i->content.key()] = i->content.value();
        break;
      case ContentKind::Embed:
        flush();
        visit(SharedValue::of(i->content.value()), attrs());
        break;
      case ContentKind::NestedType:
        flush();
        visit(branch_value(i->content.branch()), attrs());
        break;
      default:
        break;
    }
  }
  flush();
}

std::vector<TextDeltaChunk> SharedText::to_delta() const {
  std::vector<TextDeltaChunk> out;
  visit_delta([&](const SharedValue& insert, const AttributeMap* attributes) {
    out.push_back({insert, attributes ? std::optional<AttributeMap>(*attributes) : std::nullopt});
  });
  return out;
}

std::string SharedText::to_string() const {
  std::string s;
  for (Item* i = branch_->start; i; i = i->right)
    if (!i->deleted() && i->content.kind == ContentKind::String) append_live_text(*i, s);
  return s;
}

}  // namespace velmora::crdt
