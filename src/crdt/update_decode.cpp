#include <algorithm>
#include <optional>

#include "crdt/item.hpp"
#include "crdt/update.hpp"
#include "json/try.hpp"

namespace velmora::crdt {

namespace {

// Clocks are 32-bit and a block's end (its client's next clock) must be one
// too: clock + length stays below 2^32 for every block kind and deletion.
constexpr std::uint64_t kClockLimit = std::uint64_t{1} << 32;

ReadResult<SharedString> read_shared_string(ByteReader& r) {
  return make_shared_string(std::string(VELMORA_TRY(r.read_string())));
}

ReadResult<Content> read_content(ByteReader& r, std::uint8_t kind) {
  switch (kind) {
    case 1:
      return Content::deleted_len(VELMORA_TRY(r.read_var_u32()));
    case 2: {
      const std::uint32_t count = VELMORA_TRY(r.read_var_u32());
      std::vector<std::string> strings;
      strings.reserve(std::min<std::size_t>(count, r.remaining()));
      for (std::uint32_t i = 0; i < count; ++i) strings.emplace_back(VELMORA_TRY(r.read_string()));
      return Content::json(std::move(strings));
    }
    case 3:
    case 4: {
      // A run holds at most TextRun::kMaxBytes bytes (this program never
      // sends a longer item: it keeps such text as several).
      const std::string_view bytes = VELMORA_TRY(kind == 3 ? r.read_buf() : r.read_string());
      if (!TextRun::fits(bytes.size())) return std::unexpected(ReadError::unexpected_value());
      return kind == 3 ? Content::buffer(std::string(bytes)) : Content::string(std::string(bytes));
    }
    case 5:
      return Content::embed(VELMORA_TRY(read_json_value(r)));
    case 6: {
      SharedString key = VELMORA_TRY(read_shared_string(r));
      return Content::format(std::move(key), VELMORA_TRY(read_json_value(r)));
    }
    case 7: {
      const std::uint8_t k = VELMORA_TRY(r.read_u8());
      switch (k) {
        case 0:
        case 1:
        case 2:
        case 4:
        case 5:
        case 6:
        case 9:
        case 15:
          return Content::nested(new_branch(static_cast<BranchKind>(k)));
        case 3:
          return Content::nested(new_branch(BranchKind::XmlElement, std::string(VELMORA_TRY(r.read_string()))));
        default:
          return std::unexpected(ReadError::unexpected_value());
      }
    }
    case 8: {
      const std::uint32_t count = VELMORA_TRY(r.read_var_u32());
      std::vector<AnyValue> values;
      values.reserve(std::min<std::size_t>(count, r.remaining()));
      for (std::uint32_t i = 0; i < count; ++i) values.push_back(VELMORA_TRY(decode_any(r)));
      return Content::value_list(std::move(values));
    }
    case 9: {
      const std::string_view guid = VELMORA_TRY(r.read_string());
      const AnyValue options = VELMORA_TRY(decode_any(r));
      Content c;
      c.set_kind(ContentKind::SubDocument);
      c.document() = std::make_shared<Document>(options_from_any(std::string(guid), options));
      return c;
    }
    default:
      return std::unexpected(ReadError::unexpected_value());
  }
}

// Whether the item goes on the last item of its queue the way one typed run
// does: anchored right after it, with the same right origin and joinable
// content, the last item being in a sequence (a parent given, no key).
// Integrating the two then places them exactly as one joined item, so the
// decoder joins them: a chain of a million one-character items costs one
// item. Items of a map's key chain are never joined (each later value
// replaces the one before it).
bool continues_sequence_item(const BlockQueue& queue, const Item* item) {
  if (queue.empty() || !queue.back().is_item() || !item->origin) return false;
  const Item* left = queue.back().item;
  if (left->parent.kind != ParentRef::Kind::RootName && left->parent.kind != ParentRef::Kind::Id) return false;
  if (left->key || !(*item->origin == left->last_id()) || item->right_origin != left->right_origin) return false;
  if (left->content.kind != item->content.kind) return false;
  switch (item->content.kind) {
    case ContentKind::ValueList:
    case ContentKind::Deleted:
    case ContentKind::JsonStrings:
      return true;
    case ContentKind::String:
      return joined_content_fits(left->content, item->content);
    default:
      return false;
  }
}

// Reads the delete-set part, calling listing(client) at each client's list
// and range(client, start, end) at each range in it.
template <class Listing, class Range>
ReadResult<void> read_delete_ranges(ByteReader& r, Listing&& listing, Range&& range) {
  const std::uint32_t clients = VELMORA_TRY(r.read_var_u32());
  for (std::uint32_t c = 0; c < clients; ++c) {
    const ClientId client = VELMORA_TRY(r.read_var_u64()) & kClientMask;
    const std::uint32_t count = VELMORA_TRY(r.read_var_u32());
    listing(client);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint32_t clock = VELMORA_TRY(r.read_var_u32());
      const std::uint32_t len = VELMORA_TRY(r.read_var_u32());
      if (std::uint64_t{clock} + len >= kClockLimit) return std::unexpected(ReadError::unexpected_value());
      range(client, clock, clock + len);
    }
  }
  return {};
}

// The delete-set part as a flat set. A first pass counts the ranges, so that
// the array is allocated once at its size (a growing one would hold up to
// three halves of it while it is copied). A client listed again replaces its
// earlier list: when the clients do not ascend (never, from an honest
// writer), each list's client and first entry are noted, and the entries of
// every list that a later one of its client replaces are emptied, so that
// sorting drops them.
ReadResult<FlatDeleteSet> read_delete_set(ByteReader& r) {
  std::size_t ranges = 0;
  bool ascending = true;
  std::optional<ClientId> last;
  {
    ByteReader probe = r;
    // A failure is reported by the reading pass below.
    (void)read_delete_ranges(
        probe,
        [&](ClientId client) {
          if (last && client <= *last) ascending = false;
          last = client;
        },
        [&](ClientId, std::uint32_t, std::uint32_t) { ++ranges; });
  }
  struct Listing {
    ClientId client;
    std::size_t first;  // index of its first entry
  };
  std::vector<Listing> listings;
  std::vector<IdEntry> entries;
  entries.reserve(ranges);
  VELMORA_TRY(read_delete_ranges(
      r,
      [&](ClientId client) {
        if (!ascending) listings.push_back({client, entries.size()});
      },
      [&](ClientId client, std::uint32_t start, std::uint32_t end) { entries.push_back({client, start, end}); }));
  if (!ascending) {
    std::sort(listings.begin(), listings.end(), [](const Listing& a, const Listing& b) {
      return a.client != b.client ? a.client < b.client : a.first < b.first;
    });
    // A list's entries are the run of its client's entries from its first
    // one on, and a later list of that client begins at or after its end.
    for (std::size_t k = 0; k + 1 < listings.size(); ++k) {
      const Listing& replaced = listings[k];
      if (listings[k + 1].client != replaced.client) continue;
      for (std::size_t i = replaced.first; i < listings[k + 1].first && entries[i].client == replaced.client; ++i)
        entries[i].end = entries[i].start;
    }
  }
  return FlatDeleteSet::from_entries(std::move(entries));
}

ReadResult<Update> decode(ByteReader& r) {
  Update u;
  const std::uint32_t sections = VELMORA_TRY(r.read_var_u32());
  // A client listed again must go on exactly where its blocks so far end (no
  // gap, no overlap): that is the end of its queue, or, when its sections
  // queued nothing, the end kept here (no entry per client otherwise).
  std::unordered_map<ClientId, std::uint32_t> empty_section_end;
  SharedString last_root;
  for (std::uint32_t s = 0; s < sections; ++s) {
    const std::uint32_t blocks = VELMORA_TRY(r.read_var_u32());
    const ClientId client = VELMORA_TRY(r.read_var_u64()) & kClientMask;
    const std::uint32_t start = VELMORA_TRY(r.read_var_u32());
    // No writer sends an empty section.
    if (blocks == 0) return std::unexpected(ReadError::unexpected_value());
    auto [at, first_section] = u.blocks.try_emplace(client);
    auto& queue = at->second;
    if (!first_section) {
      std::uint32_t end = queue.empty() ? empty_section_end.at(client) : queue.back().end();
      if (end != start) return std::unexpected(ReadError::unexpected_value());
    }
    std::uint64_t clock = start;
    for (std::uint32_t b = 0; b < blocks; ++b) {
      const std::uint8_t info = VELMORA_TRY(r.read_u8());
      if (info == 0 || info == 10) {
        const std::uint32_t len = VELMORA_TRY(r.read_var_u32());
        if (len == 0 || clock + len >= kClockLimit) return std::unexpected(ReadError::unexpected_value());
        auto c32 = static_cast<std::uint32_t>(clock);
        queue.push_back(info == 0 ? Block::gc(c32, len) : Block::skip(c32, len));
        clock += len;
        continue;
      }
      std::optional<ItemId> origin, right_origin;
      if (info & 0x80) origin = VELMORA_TRY(read_item_id(r));
      if (info & 0x40) right_origin = VELMORA_TRY(read_item_id(r));
      ParentRef parent;
      SharedString key;
      if (!(info & 0xC0)) {
        const std::uint32_t parent_info = VELMORA_TRY(r.read_var_u32());
        if (parent_info == 1) {
          const std::string_view name = VELMORA_TRY(r.read_string());
          // Consecutive items mostly name the same root: share one string.
          if (!last_root || *last_root != name) last_root = make_shared_string(std::string(name));
          parent = ParentRef::root(last_root);
        } else {
          parent = ParentRef::item(VELMORA_TRY(read_item_id(r)));
        }
        if (info & 0x20) key = VELMORA_TRY(read_shared_string(r));
      }
      Content content = VELMORA_TRY(read_content(r, info & 15));
      auto c32 = static_cast<std::uint32_t>(clock);
      Item* item = new_item({client, c32}, nullptr, origin, nullptr, right_origin, std::move(parent), std::move(key),
                            std::move(content));
      if (!item) continue;  // empty content: nothing queued
      if (clock + item->len >= kClockLimit) {
        delete item;
        return std::unexpected(ReadError::unexpected_value());
      }
      if (continues_sequence_item(queue, item)) {
        Item* left = queue.back().item;
        try_merge_content(left->content, item->content);
        left->len += item->len;
        clock += item->len;
        delete item;
        continue;
      }
      queue.push_back(Block::of(item));
      clock += item->len;
    }
    if (queue.empty()) empty_section_end[client] = static_cast<std::uint32_t>(clock);
  }
  for (auto it = u.blocks.begin(); it != u.blocks.end();) {
    if (it->second.empty())
      it = u.blocks.erase(it);
    else
      ++it;
  }
  u.delete_set = VELMORA_TRY(read_delete_set(r));
  return u;
}

}  // namespace

std::expected<Update, std::string> decode_update_v1(const std::uint8_t* data, std::size_t size) {
  ByteReader r(data, size);
  auto u = decode(r);
  if (!u) return std::unexpected(format_read_error(u.error()));
  if (!r.at_end()) return std::unexpected(std::string("update contains trailing bytes"));
  return std::move(*u);
}

}  // namespace velmora::crdt
