#include <algorithm>

#include "crdt/item.hpp"
#include "crdt/update.hpp"
#include "json/try.hpp"

namespace velmora::crdt {

void write_item_id(ByteWriter& w, const ItemId& id) {
  w.write_var(id.client & kClientMask);
  w.write_var(id.clock);
}

ReadResult<ItemId> read_item_id(ByteReader& r) {
  const ClientId client = VELMORA_TRY(r.read_var_u64()) & kClientMask;
  return ItemId{client, VELMORA_TRY(r.read_var_u32())};
}

// The info byte, origins and (for an item with neither origin) parent of an
// item from an offset, with its content written as the given kind.
static void encode_item_head_v1(const Item& item, std::uint32_t o, ContentKind kind, ByteWriter& w) {
  std::optional<ItemId> origin =
      o > 0 ? std::optional<ItemId>(ItemId{item.id.client, item.id.clock + o - 1}) : std::optional<ItemId>(item.origin);
  std::uint8_t info = wire_kind(kind);
  if (origin) info |= 0x80;
  if (item.right_origin) info |= 0x40;
  if (item.key) info |= 0x20;
  w.write_u8(info);
  if (origin) write_item_id(w, *origin);
  if (item.right_origin) write_item_id(w, *item.right_origin);
  if (!origin && !item.right_origin) {
    const ParentRef& p = item.parent;
    switch (p.kind) {
      case ParentRef::Kind::Branch:
        if (p.branch->item) {
          w.write_var(0);
          write_item_id(w, p.branch->item->id);
        } else if (p.branch->collected_owner) {
          w.write_var(0);
          write_item_id(w, *p.branch->collected_owner);
        } else if (p.branch->name) {
          w.write_var(1);
          w.write_buf(*p.branch->name);
        } else {
          defect("Could not get parent branch info for item");
        }
        break;
      case ParentRef::Kind::RootName:
        w.write_var(1);
        w.write_buf(*p.name);
        break;
      case ParentRef::Kind::Id:
        w.write_var(0);
        write_item_id(w, p.id());
        break;
      case ParentRef::Kind::None:
        defect("Couldn't get item's parent");
    }
    if (item.key) w.write_buf(*item.key);
  }
}

void encode_item_v1(const Item& item, std::uint32_t o, ByteWriter& w) {
  encode_item_head_v1(item, o, item.content.kind, w);
  const Content& c = item.content;
  switch (c.kind) {
    case ContentKind::Deleted:
      w.write_var(item.len - o);
      break;
    case ContentKind::JsonStrings:
      w.write_var(c.strings().size() - o);
      for (std::size_t i = o; i < c.strings().size(); ++i) w.write_buf(c.strings()[i]);
      break;
    case ContentKind::ValueList:
      w.write_var(c.values().size() - o);
      for (std::size_t i = o; i < c.values().size(); ++i) encode_any(c.values()[i], w);
      break;
    case ContentKind::String:
      w.write_buf(c.text.view().substr(utf16_to_byte_offset(c.text.view(), o, true)));
      break;
    case ContentKind::Buffer:
      w.write_buf(c.text.view());
      break;
    case ContentKind::Embed:
      write_json_value(w, c.value());
      break;
    case ContentKind::Format:
      w.write_buf(*c.key());
      write_json_value(w, c.value());
      break;
    case ContentKind::NestedType:
      w.write_u8(static_cast<std::uint8_t>(c.branch()->kind));
      if (c.branch()->kind == BranchKind::XmlElement) w.write_buf(c.branch()->tag);
      break;
    case ContentKind::SubDocument: {
      auto opts = c.document()->options();
      w.write_buf(opts->guid);
      encode_any(options_to_any(*opts), w);
      break;
    }
  }
}

// A partly deleted item is written as the pieces it stands for.
static void encode_pieces_v1(const Item& item, std::uint32_t offset, ByteWriter& w) {
  for_each_piece(item, offset, [&](const ItemPiece& p) {
    encode_item_head_v1(item, p.start, p.collected ? ContentKind::Deleted : ContentKind::String, w);
    if (p.collected)
      w.write_var(p.end - p.start);
    else
      w.write_buf(p.text);
  });
}

// How many blocks a block is written as, from an offset.
static std::size_t written_blocks(const Block& b, std::uint32_t offset) {
  if (!b.is_item() || !b.item->partly_deleted()) return 1;
  std::size_t n = 0;
  for_each_piece(*b.item, offset, [&](const ItemPiece&) { ++n; });
  return n;
}

static void encode_block_from(const Block& b, std::uint32_t offset, ByteWriter& w) {
  if (b.is_item() && b.item->partly_deleted()) {
    encode_pieces_v1(*b.item, offset, w);
  } else if (b.is_item()) {
    encode_item_v1(*b.item, offset, w);
  } else {
    w.write_u8(b.kind() == Block::Kind::GC ? 0 : 10);
    w.write_var(b.len() - offset);
  }
}

void encode_store_blocks_v1(const BlockStore& store, const StateVector& sv, ByteWriter& w) {
  std::vector<std::pair<ClientId, std::uint32_t>> pairs;
  for (const auto& [client, list] : store.clients) {
    if (list.empty()) continue;
    std::uint32_t have = list.back().end();
    std::uint32_t theirs = sv.get(client);
    if (theirs < have) pairs.emplace_back(client, theirs);
  }
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  w.write_var(pairs.size());
  for (const auto& [client, clock] : pairs) {
    const BlockList& list = store.clients.at(client);
    std::uint32_t start = std::max(clock, list.front().clock());
    auto i = find_block_index(list, start);
    if (i < 0) defect("start clock not found in the client's blocks");
    const Block& first = list[static_cast<std::size_t>(i)];
    std::size_t count = list.size() - static_cast<std::size_t>(i);
    if (store.has_stretches) {
      count = written_blocks(first, start - first.clock());
      for (std::size_t k = static_cast<std::size_t>(i) + 1; k < list.size(); ++k) count += written_blocks(list[k], 0);
    }
    w.write_var(count);
    w.write_var(client & kClientMask);
    w.write_var(start);
    encode_block_from(first, start - first.clock(), w);
    for (std::size_t k = static_cast<std::size_t>(i) + 1; k < list.size(); ++k) encode_block_from(list[k], 0, w);
  }
}

namespace {

// Writes the delete-set part; each_client(fn) calls fn(client, ranges) for
// each client with ranges, in ascending order.
template <class EachClient>
void write_delete_set(ByteWriter& w, EachClient&& each_client) {
  std::size_t n = 0;
  each_client([&](ClientId, const auto&) { ++n; });
  w.write_var(n);
  each_client([&](ClientId client, const auto& ranges) {
    w.write_var(client & kClientMask);
    w.write_var(ranges.size());
    for (const auto& r : ranges) {
      w.write_var(r.start);
      w.write_var(r.end - r.start);
    }
  });
}

}  // namespace

void encode_delete_set_v1(const DeleteSet& ds, ByteWriter& w, const DeleteSet* also) {
  static const DeleteSet none;
  const DeleteSet::Map& a = ds.clients();
  const DeleteSet::Map& b = (also ? *also : none).clients();
  // The clients of both sets in ascending order; one in both has its ranges
  // merged, as merging the sets would hold them.
  write_delete_set(w, [&](auto&& fn) {
    auto i = a.begin();
    auto j = b.begin();
    while (i != a.end() || j != b.end()) {
      if (j == b.end() || (i != a.end() && i->first < j->first)) {
        if (!i->second.empty()) fn(i->first, i->second.ranges());
        ++i;
      } else if (i == a.end() || j->first < i->first) {
        if (!j->second.empty()) fn(j->first, j->second.ranges());
        ++j;
      } else {
        IdRanges both = i->second;
        both.merge(j->second);
        if (!both.empty()) fn(i->first, both.ranges());
        ++i;
        ++j;
      }
    }
  });
}

void encode_delete_set_v1(const FlatDeleteSet& ds, ByteWriter& w, const FlatDeleteSet* also) {
  static const FlatDeleteSet none;
  const std::vector<IdEntry>& a = ds.entries();
  const std::vector<IdEntry>& b = (also ? *also : none).entries();
  // The end of the run of one client's entries that begins at i.
  auto run_end = [](const std::vector<IdEntry>& e, std::size_t i) {
    std::size_t j = i + 1;
    while (j < e.size() && e[j].client == e[i].client) ++j;
    return j;
  };
  // The live ranges of a client's run.
  auto live = [](const std::vector<IdEntry>& e, std::size_t first, std::size_t last, std::vector<IdRange>& out) {
    for (std::size_t k = first; k < last; ++k)
      if (FlatDeleteSet::is_live(e[k])) out.push_back({e[k].start, e[k].end});
  };
  // The clients of both sets in ascending order; one in both has the union
  // of its ranges, as merging the sets would hold them.
  std::vector<IdRange> mine, theirs, both;
  write_delete_set(w, [&](auto&& fn) {
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
      const bool from_a = j >= b.size() || (i < a.size() && a[i].client <= b[j].client);
      const bool from_b = i >= a.size() || (j < b.size() && b[j].client <= a[i].client);
      const ClientId client = from_a ? a[i].client : b[j].client;
      mine.clear();
      theirs.clear();
      if (from_a) {
        const std::size_t end = run_end(a, i);
        live(a, i, end, mine);
        i = end;
      }
      if (from_b) {
        const std::size_t end = run_end(b, j);
        live(b, j, end, theirs);
        j = end;
      }
      if (theirs.empty()) {
        if (!mine.empty()) fn(client, mine);
        continue;
      }
      if (mine.empty()) {
        fn(client, theirs);
        continue;
      }
      both.clear();
      sweep_union(mine, theirs, [&](const IdRange& r) {
        if (!both.empty() && both.back().end >= r.start)
          both.back().end = std::max(both.back().end, r.end);
        else
          both.push_back(r);
      });
      fn(client, both);
    }
  });
}

// The update is counted first and then written into a buffer of exactly its
// size: a whole document's update is as large as the document's contents, and
// a growing buffer would hold up to three times that while it is copied.
std::vector<std::uint8_t> encode_diff_v1(const BlockStore& store, const StateVector& sv) {
  const DeleteSet& deleted = store_deleted_ids(store);
  ByteWriter counter = ByteWriter::counting();
  encode_store_blocks_v1(store, sv, counter);
  encode_delete_set_v1(deleted, counter);
  ByteWriter w(counter.size());
  encode_store_blocks_v1(store, sv, w);
  encode_delete_set_v1(deleted, w);
  return w.take();
}

std::vector<std::uint8_t> encode_transaction_update_v1(WriteTransaction& txn) {
  ByteWriter w(1024);
  encode_store_blocks_v1(txn.store(), txn.before_state(), w);
  encode_delete_set_v1(txn.delete_set, w);
  return w.take();
}

std::vector<std::uint8_t> encode_transaction_runs_v1(WriteTransaction& txn) {
  const DeleteSet runs = deleted_runs_around(txn.store(), txn.delete_set);
  ByteWriter w(1024);
  encode_store_blocks_v1(txn.store(), txn.before_state(), w);
  encode_delete_set_v1(runs, w);
  return w.take();
}

std::vector<std::uint8_t> encode_state_vector(const StateVector& sv) {
  ByteWriter w;
  w.write_var(sv.clocks.size());
  for (const auto& [client, clock] : sv.clocks) {
    w.write_var(client & kClientMask);
    w.write_var(clock);
  }
  return w.take();
}

ReadResult<StateVector> decode_state_vector(ByteReader& r) {
  const std::uint32_t n = VELMORA_TRY(r.read_var_u32());
  StateVector sv;
  sv.clocks.reserve(std::min<std::size_t>(n, r.remaining() / 2));
  for (std::uint32_t i = 0; i < n; ++i) {
    const ClientId client = VELMORA_TRY(r.read_var_u64()) & kClientMask;
    sv.clocks[client] = VELMORA_TRY(r.read_var_u32());
  }
  return sv;
}

Result<StateVector> decode_state_vector(const std::vector<std::uint8_t>& bytes) {
  ByteReader r(bytes);
  auto sv = decode_state_vector(r);
  if (!sv) return fail(ErrorKind::Decode, format_read_error(sv.error()));
  return std::move(*sv);
}

}  // namespace velmora::crdt
