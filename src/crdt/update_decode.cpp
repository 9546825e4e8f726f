#include <algorithm>

#include "crdt/item.hpp"
#include "crdt/update.hpp"

namespace velmora::crdt {

namespace {

constexpr std::uint64_t kClockLimit = std::uint64_t{1} << 32;

ReadResult<SharedString> read_shared_string(ByteReader& r) {
  auto s = r.read_string();
  if (!s) return std::unexpected(s.error());
  return make_shared_string(std::string(*s));
}

ReadResult<Content> read_content(ByteReader& r, std::uint8_t kind) {
  switch (kind) {
    case 1: {
      auto n = r.read_var_u32();
      if (!n) return std::unexpected(n.error());
      return Content::deleted_len(*n);
    }
    case 2: {
      auto c = r.read_var_u32();
      if (!c) return std::unexpected(c.error());
      std::vector<std::string> strings;
      strings.reserve(std::min<std::size_t>(*c, r.remaining()));
      for (std::uint32_t i = 0; i < *c; ++i) {
        auto s = r.read_string();
        if (!s) return std::unexpected(s.error());
        strings.emplace_back(*s);
      }
      return Content::json(std::move(strings));
    }
    case 3: {
      auto b = r.read_buf();
      if (!b) return std::unexpected(b.error());
      return Content::buffer(std::string(*b));
    }
    case 4: {
      auto s = r.read_string();
      if (!s) return std::unexpected(s.error());
      return Content::string(std::string(*s));
    }
    case 5: {
      auto v = read_json_value(r);
      if (!v) return std::unexpected(v.error());
      return Content::embed(std::move(*v));
    }
    case 6: {
      auto key = read_shared_string(r);
      if (!key) return std::unexpected(key.error());
      auto v = read_json_value(r);
      if (!v) return std::unexpected(v.error());
      return Content::format(std::move(*key), std::move(*v));
    }
    case 7: {
      auto k = r.read_u8();
      if (!k) return std::unexpected(k.error());
      switch (*k) {
        case 0: case 1: case 2: case 4: case 5: case 6: case 9: case 15:
          return Content::nested(new_branch(static_cast<BranchKind>(*k)));
        case 3: {
          auto tag = r.read_string();
          if (!tag) return std::unexpected(tag.error());
          return Content::nested(new_branch(BranchKind::XmlElement, std::string(*tag)));
        }
        default: return std::unexpected(ReadError::unexpected_value());
      }
    }
    case 8: {
      auto c = r.read_var_u32();
      if (!c) return std::unexpected(c.error());
      std::vector<AnyValue> values;
      values.reserve(std::min<std::size_t>(*c, r.remaining()));
      for (std::uint32_t i = 0; i < *c; ++i) {
        auto v = decode_any(r);
        if (!v) return std::unexpected(v.error());
        values.push_back(std::move(*v));
      }
      return Content::value_list(std::move(values));
    }
    case 9: {
      auto guid = r.read_string();
      if (!guid) return std::unexpected(guid.error());
      auto opts = decode_any(r);
      if (!opts) return std::unexpected(opts.error());
      Content c;
      c.kind = ContentKind::SubDocument;
      c.document = std::make_shared<Document>(options_from_any(std::string(*guid), *opts));
      return c;
    }
    default: return std::unexpected(ReadError::unexpected_value());
  }
}

ReadResult<Update> decode(ByteReader& r) {
  Update u;
  auto n = r.read_var_u32();
  if (!n) return std::unexpected(n.error());
  // Where each client's blocks so far end: a client listed again must go on
  // exactly there (no gap, no overlap).
  std::unordered_map<ClientId, std::uint32_t> section_end;
  SharedString last_root;
  for (std::uint32_t s = 0; s < *n; ++s) {
    auto m = r.read_var_u32();
    if (!m) return std::unexpected(m.error());
    auto client64 = r.read_var_u64();
    if (!client64) return std::unexpected(client64.error());
    auto start = r.read_var_u32();
    if (!start) return std::unexpected(start.error());
    ClientId client = *client64 & kClientMask;
    // No writer sends an empty section.
    if (*m == 0) return std::unexpected(ReadError::unexpected_value());
    auto prev = section_end.find(client);
    if (prev != section_end.end() && prev->second != *start) return std::unexpected(ReadError::unexpected_value());
    auto& queue = u.blocks[client];
    std::uint64_t clock = *start;
    for (std::uint32_t b = 0; b < *m; ++b) {
      auto info = r.read_u8();
      if (!info) return std::unexpected(info.error());
      if (*info == 0 || *info == 10) {
        auto len = r.read_var_u32();
        if (!len) return std::unexpected(len.error());
        if (*len == 0 || clock + *len > kClockLimit) return std::unexpected(ReadError::unexpected_value());
        auto c32 = static_cast<std::uint32_t>(clock);
        queue.push_back(*info == 0 ? Block::gc(c32, *len) : Block::skip(c32, *len));
        clock += *len;
        continue;
      }
      std::optional<ItemId> origin, right_origin;
      if (*info & 0x80) {
        auto id = read_item_id(r);
        if (!id) return std::unexpected(id.error());
        origin = *id;
      }
      if (*info & 0x40) {
        auto id = read_item_id(r);
        if (!id) return std::unexpected(id.error());
        right_origin = *id;
      }
      ParentRef parent;
      SharedString key;
      if (!(*info & 0xC0)) {
        auto pinfo = r.read_var_u32();
        if (!pinfo) return std::unexpected(pinfo.error());
        if (*pinfo == 1) {
          auto name = r.read_string();
          if (!name) return std::unexpected(name.error());
          // Consecutive items mostly name the same root: share one string.
          if (!last_root || *last_root != *name) last_root = make_shared_string(std::string(*name));
          parent = ParentRef::root(last_root);
        } else {
          auto id = read_item_id(r);
          if (!id) return std::unexpected(id.error());
          parent = ParentRef::item(*id);
        }
        if (*info & 0x20) {
          auto k = read_shared_string(r);
          if (!k) return std::unexpected(k.error());
          key = std::move(*k);
        }
      }
      auto content = read_content(r, *info & 15);
      if (!content) return std::unexpected(content.error());
      auto c32 = static_cast<std::uint32_t>(clock);
      Item* item = new_item({client, c32}, nullptr, origin, nullptr, right_origin, std::move(parent), std::move(key),
                            std::move(*content));
      if (!item) continue;  // empty content: nothing queued
      if (clock + item->len > kClockLimit) {
        delete item;
        return std::unexpected(ReadError::unexpected_value());
      }
      queue.push_back(Block::of(item));
      clock += item->len;
    }
    section_end[client] = static_cast<std::uint32_t>(clock);
  }
  for (auto it = u.blocks.begin(); it != u.blocks.end();) {
    if (it->second.empty()) it = u.blocks.erase(it);
    else ++it;
  }
  auto dn = r.read_var_u32();
  if (!dn) return std::unexpected(dn.error());
  for (std::uint32_t c = 0; c < *dn; ++c) {
    auto client64 = r.read_var_u64();
    if (!client64) return std::unexpected(client64.error());
    auto count = r.read_var_u32();
    if (!count) return std::unexpected(count.error());
    IdRanges ranges;
    for (std::uint32_t i = 0; i < *count; ++i) {
      auto clock = r.read_var_u32();
      if (!clock) return std::unexpected(clock.error());
      auto len = r.read_var_u32();
      if (!len) return std::unexpected(len.error());
      if (std::uint64_t{*clock} + *len > kClockLimit) return std::unexpected(ReadError::unexpected_value());
      ranges.insert(*clock, *clock + *len);  // sorted and merged; empty ranges vanish
    }
    ClientId client = *client64 & kClientMask;
    auto& slot = u.delete_set.clients();
    slot.erase(client);
    if (!ranges.empty()) slot.emplace(client, std::move(ranges));
  }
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
