#pragma once
// Builds small ZIP archives in memory for tests: stored or deflated entries,
// optional ZIP64 records, and knobs to make an entry lie about itself.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::testing {

struct ZipFixtureEntry {
  std::string name;
  std::vector<std::uint8_t> data;  // uncompressed content
  bool deflate = false;
  bool utf8_flag = false;
  std::uint16_t extra_flags = 0;
  std::uint16_t method_override = 0xFFFF;  // written instead of the real method
  std::int64_t declared_size = -1;         // written instead of the real uncompressed size
  std::int64_t crc_override = -1;
  std::vector<std::uint8_t> raw_compressed;  // used as the compressed data when not empty
};

class ZipFixture {
 public:
  ZipFixture& add(std::string name, std::string_view data, bool deflate = false) {
    ZipFixtureEntry e;
    e.name = std::move(name);
    e.data.assign(data.begin(), data.end());
    e.deflate = deflate;
    entries_.push_back(std::move(e));
    return *this;
  }
  ZipFixture& add(ZipFixtureEntry e) {
    entries_.push_back(std::move(e));
    return *this;
  }
  // Writes ZIP64 end records and ZIP64 extra fields for every entry.
  ZipFixture& zip64(bool on = true) {
    zip64_ = on;
    return *this;
  }
  // Writes the central directory in reverse order of the local headers.
  ZipFixture& reverse_directory(bool on = true) {
    reverse_ = on;
    return *this;
  }

  static std::vector<std::uint8_t> raw_deflate(const std::vector<std::uint8_t>& in) {
    z_stream zs{};
    deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<std::uint8_t> out(deflateBound(&zs, in.size()) + 16);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
  }

  std::vector<std::uint8_t> build() const {
    std::vector<std::uint8_t> out;
    struct Written {
      std::uint64_t offset, csize, usize;
      std::uint32_t crc;
      std::uint16_t method, flags;
    };
    std::vector<Written> written;
    for (const auto& e : entries_) {
      Written w{};
      w.offset = out.size();
      std::vector<std::uint8_t> comp = !e.raw_compressed.empty() ? e.raw_compressed
                                       : e.deflate               ? raw_deflate(e.data)
                                                                 : e.data;
      w.method = e.method_override != 0xFFFF ? e.method_override : (e.deflate || !e.raw_compressed.empty() ? 8 : 0);
      w.flags = static_cast<std::uint16_t>((e.utf8_flag ? 0x0800 : 0) | e.extra_flags);
      w.crc = e.crc_override >= 0
                  ? static_cast<std::uint32_t>(e.crc_override)
                  : static_cast<std::uint32_t>(crc32(0, e.data.data(), static_cast<uInt>(e.data.size())));
      w.csize = comp.size();
      w.usize = e.declared_size >= 0 ? static_cast<std::uint64_t>(e.declared_size) : e.data.size();
      u32(out, 0x04034b50);
      u16(out, 20), u16(out, w.flags), u16(out, w.method), u16(out, 0), u16(out, 0);
      u32(out, w.crc), u32(out, sat32(w.csize)), u32(out, sat32(w.usize));
      u16(out, static_cast<std::uint16_t>(e.name.size())), u16(out, 0);
      out.insert(out.end(), e.name.begin(), e.name.end());
      out.insert(out.end(), comp.begin(), comp.end());
      written.push_back(w);
    }
    const std::uint64_t cd_offset = out.size();
    for (std::size_t k = 0; k < entries_.size(); ++k) {
      std::size_t i = reverse_ ? entries_.size() - 1 - k : k;
      const auto& e = entries_[i];
      const auto& w = written[i];
      u32(out, 0x02014b50);
      u16(out, 45), u16(out, 20), u16(out, w.flags), u16(out, w.method), u16(out, 0), u16(out, 0);
      u32(out, w.crc);
      std::vector<std::uint8_t> extra;
      if (zip64_) {
        u16(extra, 1), u16(extra, 24);
        u64(extra, w.usize), u64(extra, w.csize), u64(extra, w.offset);
      }
      u32(out, zip64_ ? 0xFFFFFFFF : sat32(w.csize));
      u32(out, zip64_ ? 0xFFFFFFFF : sat32(w.usize));
      u16(out, static_cast<std::uint16_t>(e.name.size())), u16(out, static_cast<std::uint16_t>(extra.size())),
          u16(out, 0);
      u16(out, 0), u16(out, 0), u32(out, 0);
      u32(out, zip64_ ? 0xFFFFFFFF : static_cast<std::uint32_t>(w.offset));
      out.insert(out.end(), e.name.begin(), e.name.end());
      out.insert(out.end(), extra.begin(), extra.end());
    }
    const std::uint64_t cd_size = out.size() - cd_offset;
    const std::uint64_t n = entries_.size();
    if (zip64_) {
      const std::uint64_t z64 = out.size();
      u32(out, 0x06064b50), u64(out, 44), u16(out, 45), u16(out, 45), u32(out, 0), u32(out, 0);
      u64(out, n), u64(out, n), u64(out, cd_size), u64(out, cd_offset);
      u32(out, 0x07064b50), u32(out, 0), u64(out, z64), u32(out, 1);
    }
    u32(out, 0x06054b50), u16(out, 0), u16(out, 0);
    u16(out, zip64_ || n > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(n));
    u16(out, zip64_ || n > 0xFFFF ? 0xFFFF : static_cast<std::uint16_t>(n));
    u32(out, zip64_ ? 0xFFFFFFFF : static_cast<std::uint32_t>(cd_size));
    u32(out, zip64_ ? 0xFFFFFFFF : static_cast<std::uint32_t>(cd_offset));
    u16(out, 0);
    return out;
  }

 private:
  static std::uint32_t sat32(std::uint64_t v) { return v > 0xFFFFFFFE ? 0xFFFFFFFF : static_cast<std::uint32_t>(v); }
  static void u16(std::vector<std::uint8_t>& o, std::uint32_t v) {
    o.push_back(static_cast<std::uint8_t>(v));
    o.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  static void u32(std::vector<std::uint8_t>& o, std::uint32_t v) {
    u16(o, v & 0xFFFF);
    u16(o, v >> 16);
  }
  static void u64(std::vector<std::uint8_t>& o, std::uint64_t v) {
    u32(o, static_cast<std::uint32_t>(v));
    u32(o, static_cast<std::uint32_t>(v >> 32));
  }

  std::vector<ZipFixtureEntry> entries_;
  bool zip64_ = false;
  bool reverse_ = false;
};

}  // namespace velmora::testing
