#include "opc/zip_reader.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include "json/try.hpp"
#include "json/utf8.hpp"
#include "opc/crc32.hpp"
#include "opc/prefetch.hpp"
#include "opc/small_inflate.hpp"
#include "opc/zip_records.hpp"

namespace velmora::opc {
namespace {

using namespace zip_records;
constexpr std::uint32_t kZip64EndSig = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSig = 0x07064b50;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
// Compressed entries up to this size are inflated by small_inflate first.
// Its gain is the cheaper table setup of short streams, still ahead from 4
// to 16 KiB; on longer ones, mostly deflated images, the two decoders run
// even (bench/small_inflate.cpp on the sample decks).
constexpr std::size_t kSmallInflateMaxInput = 16384;

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

std::unexpected<ZipError> fail(std::string message) { return std::unexpected(ZipError{std::move(message)}); }

// Code page 437, bytes 0x80-0xFF; the lower half is ASCII.
constexpr std::array<char16_t, 128> kCp437High = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

std::string cp437_to_utf8(std::span<const std::uint8_t> raw) {
  if (std::ranges::all_of(raw, [](std::uint8_t b) { return b < 0x80; }))
    return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
  std::string out;
  out.reserve(raw.size());
  for (std::uint8_t b : raw) json::append_utf8(out, b < 0x80 ? b : kCp437High[b - 0x80]);
  return out;
}

// Inflates raw deflate data without keeping it, counting output bytes up to
// `limit` + 1. Returns the count (at most limit + 1) or an error.
std::expected<std::uint64_t, ZipError> count_inflated(std::span<const std::uint8_t> in, std::uint64_t limit) {
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return fail("cannot start inflating");
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, inflateEnd);
  std::array<unsigned char, 65536> scratch;
  std::uint64_t total = 0;
  std::size_t fed = 0;
  for (;;) {
    if (zs.avail_in == 0 && fed < in.size()) {
      std::size_t chunk = std::min<std::size_t>(in.size() - fed, 1u << 30);
      zs.next_in = const_cast<Bytef*>(in.data() + fed);
      zs.avail_in = static_cast<uInt>(chunk);
      fed += chunk;
    }
    zs.next_out = scratch.data();
    zs.avail_out = static_cast<uInt>(scratch.size());
    int rc = inflate(&zs, Z_NO_FLUSH);
    total += scratch.size() - zs.avail_out;
    if (total > limit) return limit + 1;
    if (rc == Z_STREAM_END) return total;
    if (rc == Z_BUF_ERROR && zs.avail_in == 0 && fed >= in.size()) return fail("truncated deflate data");
    if (rc != Z_OK && rc != Z_BUF_ERROR) return fail("corrupt deflate data");
  }
}

}  // namespace

std::expected<ZipArchive, ZipError> ZipArchive::open(std::span<const std::uint8_t> bytes) {
  const std::uint64_t size = bytes.size();
  if (size < kEndOfCentralDirSize) return fail("file is too small to be a zip archive");
  // The end record sits in the last 22 + 65,535 bytes (its comment may run to
  // the end of the file); search backwards for its signature.
  std::uint64_t lowest = size > kEndOfCentralDirSize + 0xFFFF ? size - kEndOfCentralDirSize - 0xFFFF : 0;
  std::uint64_t eocd = size;
  for (std::uint64_t pos = size - kEndOfCentralDirSize + 1; pos-- > lowest;) {
    const std::uint8_t* p = bytes.data() + pos;
    if (le32(p) == kEndOfCentralDirSig && pos + kEndOfCentralDirSize + le16(p + 20) <= size) {
      eocd = pos;
      break;
    }
  }
  if (eocd == size) return fail("end of central directory not found");
  const std::uint8_t* e = bytes.data() + eocd;
  std::uint64_t disk = le16(e + 4), cd_disk = le16(e + 6);
  std::uint64_t entries_on_disk = le16(e + 8), entries = le16(e + 10);
  std::uint64_t cd_size = le32(e + 12), cd_offset = le32(e + 16);
  std::uint64_t cd_limit = eocd;  // the central directory ends before the end records

  if (eocd >= kZip64LocatorSize && le32(bytes.data() + eocd - kZip64LocatorSize) == kZip64LocatorSig) {
    const std::uint8_t* loc = bytes.data() + eocd - kZip64LocatorSize;
    std::uint64_t z64 = le64(loc + 8);
    if (le32(loc + 16) > 1) return fail("multi-disk archives are not supported");
    if (z64 > eocd - kZip64LocatorSize || eocd - kZip64LocatorSize - z64 < kZip64EndSize)
      return fail("zip64 end of central directory lies outside the archive");
    const std::uint8_t* z = bytes.data() + z64;
    if (le32(z) != kZip64EndSig) return fail("zip64 end of central directory not found");
    disk = le32(z + 16), cd_disk = le32(z + 20);
    entries_on_disk = le64(z + 24), entries = le64(z + 32);
    cd_size = le64(z + 40), cd_offset = le64(z + 48);
    cd_limit = z64;
  }
  if (disk != 0 || cd_disk != 0 || entries_on_disk != entries) return fail("multi-disk archives are not supported");
  if (cd_offset > cd_limit || cd_size > cd_limit - cd_offset) return fail("central directory lies outside the archive");

  ZipArchive archive;
  archive.bytes_ = bytes;
  archive.entry_count_ = entries;
  archive.cd_offset_ = cd_offset;
  archive.cd_end_ = cd_offset + cd_size;
  archive.next_offset_ = cd_offset;
  return archive;
}

std::expected<ZipEntry, ZipError> ZipArchive::open_entry(std::uint64_t index) {
  if (index != next_index_ || index >= entry_count_) return fail("entry index out of order");
  const std::uint64_t at = next_offset_;
  if (at > cd_end_ || cd_end_ - at < kCentralHeaderSize) return fail("central directory is truncated");
  const std::uint8_t* h = bytes_.data() + at;
  if (le32(h) != kCentralHeaderSig) return fail("bad central directory header signature");
  const std::uint16_t flags = le16(h + 8);
  ZipEntry entry;
  entry.flags = flags;
  entry.version_made_by = le16(h + 4);
  entry.version_needed = le16(h + 6);
  entry.mod_time = le16(h + 12);
  entry.mod_date = le16(h + 14);
  entry.external_attributes = le32(h + 38);
  entry.method = le16(h + 10);
  entry.crc32 = le32(h + 16);
  entry.compressed_size = le32(h + 20);
  entry.uncompressed_size = le32(h + 24);
  const std::uint64_t name_len = le16(h + 28), extra_len = le16(h + 30), comment_len = le16(h + 32);
  std::uint64_t disk_start = le16(h + 34);
  std::uint64_t local_offset = le32(h + 42);
  const std::uint64_t record = kCentralHeaderSize + name_len + extra_len + comment_len;
  if (cd_end_ - at < record) return fail("central directory is truncated");
  std::span<const std::uint8_t> raw_name(h + kCentralHeaderSize, name_len);
  std::span<const std::uint8_t> extra(h + kCentralHeaderSize + name_len, extra_len);

  // ZIP64 extended information: only the saturated fields are present, in
  // this fixed order.
  for (std::size_t pos = 0; pos + 4 <= extra.size();) {
    std::uint16_t id = le16(extra.data() + pos), len = le16(extra.data() + pos + 2);
    if (pos + 4 + len > extra.size()) break;
    if (id == 0x0001) {
      const std::uint8_t* f = extra.data() + pos + 4;
      std::size_t left = len;
      auto take = [&](std::uint64_t& field) -> bool {
        if (left < 8) return false;
        field = le64(f);
        f += 8, left -= 8;
        return true;
      };
      if (entry.uncompressed_size == 0xFFFFFFFF && !take(entry.uncompressed_size)) return fail("bad zip64 extra field");
      if (entry.compressed_size == 0xFFFFFFFF && !take(entry.compressed_size)) return fail("bad zip64 extra field");
      if (local_offset == 0xFFFFFFFF && !take(local_offset)) return fail("bad zip64 extra field");
      if (disk_start == 0xFFFF) {
        if (left < 4) return fail("bad zip64 extra field");
        disk_start = le32(f);
      }
      break;
    }
    pos += 4 + len;
  }

  if (flags & 0x0001) return fail("encrypted entries are not supported");
  if (flags & 0x0040) return fail("encrypted entries are not supported");
  if (entry.method != 0 && entry.method != 8)
    return fail("unsupported compression method " + std::to_string(entry.method));
  if (disk_start != 0) return fail("multi-disk archives are not supported");

  if (flags & 0x0800) {
    const std::string_view name(reinterpret_cast<const char*>(raw_name.data()), raw_name.size());
    if (!json::is_valid_utf8(name)) return fail("entry name is not valid UTF-8");
    entry.name.assign(name);
  } else {
    entry.name = cp437_to_utf8(raw_name);
  }

  const std::uint64_t size = bytes_.size();
  if (local_offset > size || size - local_offset < kLocalHeaderSize)
    return fail("local header lies outside the archive");
  const std::uint8_t* l = bytes_.data() + local_offset;
  if (le32(l) != kLocalHeaderSig) return fail("bad local header signature");
  const std::uint64_t data_offset = local_offset + kLocalHeaderSize + le16(l + 26) + le16(l + 28);
  if (data_offset > size || size - data_offset < entry.compressed_size)
    return fail("entry data lies outside the archive");
  entry.data_offset = data_offset;

  const std::uint64_t span_end = data_offset + entry.compressed_size;
  if (local_offset < cd_end_ && cd_offset_ < span_end)
    return fail("entry at offset " + std::to_string(local_offset) + " overlaps the central directory");
  // Room for every entry the central directory can hold (a central record
  // takes at least kCentralHeaderSize bytes), so that the list is not grown
  // step by step.
  if (entry_spans_.empty())
    entry_spans_.reserve(static_cast<std::size_t>(std::min(entry_count_, (cd_end_ - cd_offset_) / kCentralHeaderSize)));
  const auto after =
      entry_spans_.empty() || entry_spans_.back().first < local_offset
          ? entry_spans_.end()
          : std::ranges::lower_bound(entry_spans_, local_offset, {}, [](const auto& s) { return s.first; });
  if ((after != entry_spans_.end() && after->first < span_end) ||
      (after != entry_spans_.begin() && std::prev(after)->second > local_offset))
    return fail("entry at offset " + std::to_string(local_offset) + " overlaps another entry");
  entry_spans_.emplace(after, local_offset, span_end);

  next_index_ = index + 1;
  next_offset_ = at + record;
  prefetch_local_header(next_offset_);
  return entry;
}

void ZipArchive::prefetch_local_header(std::uint64_t central_at) const {
  if (central_at > cd_end_ || cd_end_ - central_at < kCentralHeaderSize) return;
  const std::uint64_t local_offset = le32(bytes_.data() + central_at + 42);
  if (local_offset < bytes_.size()) prefetch_for_read(bytes_.data() + local_offset);
}

std::uint64_t inflated_size_bound(const EntryLocation& at) {
  if (at.method == 0) return at.compressed_size;
  // Deflate expands at most 1032 to 1, so an entry that declares more than
  // that cannot make the reader allocate for its claim.
  const std::uint64_t in = at.compressed_size;
  const std::uint64_t most = in > (UINT64_MAX - 4096) / 1032 ? UINT64_MAX : in * 1032 + 4096;
  return std::min(at.uncompressed_size, most);
}

void reserve_for_largest(InflatedBytes& buffer, const std::vector<PackagePart>& parts, bool deflated_only,
                         const std::vector<bool>& skip) {
  constexpr std::uint64_t kRoomAhead = 16 << 20;
  std::uint64_t largest = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::optional<EntryLocation>& at = parts[i].location;
    if (at && !(deflated_only && at->method == 0) && !(i < skip.size() && skip[i]))
      largest = std::max(largest, inflated_size_bound(*at));
  }
  buffer.reserve(static_cast<std::size_t>(std::min(largest, kRoomAhead)));
}

namespace {

// False when `data` has the entry's recorded size and CRC-32, else the
// failure (the false answers the callers' "over the limit" question).
std::expected<bool, ZipError> matches_record(std::span<const std::uint8_t> data, const EntryLocation& at) {
  if (data.size() != at.uncompressed_size) return fail("inflated size does not match the declared size");
  if (crc32(data) != at.crc32) return fail("CRC-32 mismatch");
  return false;
}

// Inflates the data `in` of the entry at `at` into `out`, producing at most
// `limit` + 1 bytes: true when the entry holds more than `limit` bytes (`out`
// is then not its content), else false once the data matched the recorded
// size and CRC-32.
template <class Buffer>
std::expected<bool, ZipError> inflate_entry(std::span<const std::uint8_t> in, const EntryLocation& at,
                                            std::uint64_t limit, std::shared_ptr<libdeflate_decompressor>& decompressor,
                                            Buffer& out) {
  if (at.method == 0) {
    if (in.size() > limit) return true;
    out.assign(in.begin(), in.end());
  } else {
    if (at.uncompressed_size > limit) {
      // The declared size alone is over the limit: inflate without keeping
      // anything to learn whether the data really is.
      const std::uint64_t counted = VELMORA_TRY(count_inflated(in, limit));
      if (counted > limit) return true;
      return fail("inflated size does not match the declared size");
    }
    out.resize(inflated_size_bound(at));
    if (!decompressor) {
      libdeflate_decompressor* d = libdeflate_alloc_decompressor();
      if (!d) return fail("cannot start inflating");
      decompressor.reset(d, libdeflate_free_decompressor);
    }
    std::size_t in_used = 0, out_used = 0;
    libdeflate_result rc = LIBDEFLATE_SUCCESS;
    // Small streams take the decoder with the cheaper table builds; it
    // answers only for a stream libdeflate would inflate to the same bytes,
    // and libdeflate decides every other one.
    std::optional<std::size_t> small;
    if (in.size() <= kSmallInflateMaxInput) small = small_inflate(in, {out.data(), out.size()});
    if (small)
      out_used = *small;
    else
      rc = libdeflate_deflate_decompress_ex(decompressor.get(), in.data(), in.size(), out.data(), out.size(), &in_used,
                                            &out_used);
    if (rc == LIBDEFLATE_INSUFFICIENT_SPACE) {
      // More data than declared: find out whether it passes the limit.
      const std::uint64_t counted = VELMORA_TRY(count_inflated(in, limit));
      if (counted > limit) return true;
      return fail("inflated size does not match the declared size");
    }
    if (rc != LIBDEFLATE_SUCCESS) return fail("corrupt deflate data");
    if (out_used != at.uncompressed_size) return fail("inflated size does not match the declared size");
  }
  return matches_record({out.data(), out.size()}, at);
}

// One decompressor per thread serves every read that no archive reader
// makes: making one for each part read again would cost more than the read.
std::shared_ptr<libdeflate_decompressor>& thread_decompressor() {
  thread_local std::shared_ptr<libdeflate_decompressor> decompressor;
  return decompressor;
}

}  // namespace

std::expected<ZipEntryData, ZipError> ZipArchive::read_entry(const ZipEntry& entry, std::uint64_t limit) const {
  ZipEntryData out;
  out.over_limit = VELMORA_TRY(inflate_entry(compressed_data(entry), entry, limit, decompressor_, out.bytes));
  if (out.over_limit) out.bytes = {};
  return out;
}

namespace {

// The entry's compressed data at `at` in `archive`.
std::expected<std::span<const std::uint8_t>, ZipError> located_data(const EntryLocation& at,
                                                                    std::span<const std::uint8_t> archive) {
  if (at.data_offset > archive.size() || archive.size() - at.data_offset < at.compressed_size)
    return fail("entry data lies outside the archive");
  return archive.subspan(at.data_offset, at.compressed_size);
}

// inflate_entry over the data at `at` in `archive`.
template <class Buffer>
std::expected<bool, ZipError> inflate_located(const EntryLocation& at, std::span<const std::uint8_t> archive,
                                              std::uint64_t limit,
                                              std::shared_ptr<libdeflate_decompressor>& decompressor, Buffer& out) {
  return inflate_entry(VELMORA_TRY(located_data(at, archive)), at, limit, decompressor, out);
}

// inflate_located for a check that keeps nothing: stored data is checked
// where it lies instead of being copied into `scratch` first.
std::expected<bool, ZipError> check_located(const EntryLocation& at, std::span<const std::uint8_t> archive,
                                            std::uint64_t limit, std::shared_ptr<libdeflate_decompressor>& decompressor,
                                            InflatedBytes& scratch) {
  if (at.method != 0) return inflate_located(at, archive, limit, decompressor, scratch);
  const std::span<const std::uint8_t> in = VELMORA_TRY(located_data(at, archive));
  if (in.size() > limit) return true;
  return matches_record(in, at);
}

// The content at `at` in `archive`, inflated into `bytes` and checked against
// its recorded size and CRC-32.
template <class Buffer>
std::expected<void, ZipError> read_located_into(const EntryLocation& at, std::span<const std::uint8_t> archive,
                                                Buffer& bytes) {
  const bool over = VELMORA_TRY(inflate_located(at, archive, at.uncompressed_size, thread_decompressor(), bytes));
  if (over) return fail("inflated size does not match the declared size");
  return {};
}

template <class Buffer>
std::expected<Buffer, ZipError> read_located(const EntryLocation& at, std::span<const std::uint8_t> archive) {
  Buffer bytes;
  VELMORA_TRY(read_located_into(at, archive, bytes));
  return bytes;
}

}  // namespace

std::expected<PartContent, ZipError> read_part(const PackagePart& part, std::span<const std::uint8_t> archive) {
  if (!part.location) return PartContent(std::span<const std::uint8_t>(part.data));
  return PartContent(VELMORA_TRY(read_located<InflatedBytes>(*part.location, archive)));
}

std::expected<std::span<const std::uint8_t>, ZipError> read_part_into(const PackagePart& part,
                                                                      std::span<const std::uint8_t> archive,
                                                                      InflatedBytes& buffer) {
  if (!part.location) return std::span<const std::uint8_t>(part.data);
  // Emptied first, so that growing the buffer copies nothing it held.
  buffer.clear();
  VELMORA_TRY(read_located_into(*part.location, archive, buffer));
  return std::span<const std::uint8_t>(buffer);
}

std::expected<std::vector<std::uint8_t>, ZipError> read_part_bytes(const PackagePart& part,
                                                                   std::span<const std::uint8_t> archive) {
  if (!part.location) return part.data;
  return read_located<std::vector<std::uint8_t>>(*part.location, archive);
}

std::expected<std::span<const std::uint8_t>, ZipError> read_stored(const EntryLocation& at,
                                                                   std::span<const std::uint8_t> archive) {
  const std::span<const std::uint8_t> data = VELMORA_TRY(located_data(at, archive));
  VELMORA_TRY(matches_record(data, at));
  return data;
}

bool ZipArchive::content_equals(const EntryLocation& entry, std::span<const std::uint8_t> bytes) const {
  if (entry.uncompressed_size != bytes.size()) return false;
  if (crc32(bytes) != entry.crc32) return false;
  std::span<const std::uint8_t> in = compressed_data(entry);
  if (entry.method == 0) return std::ranges::equal(in, bytes);
  z_stream zs{};
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return false;
  std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, inflateEnd);
  std::array<unsigned char, 65536> chunk;
  std::size_t fed = 0, compared = 0;
  for (;;) {
    if (zs.avail_in == 0 && fed < in.size()) {
      const std::size_t piece = std::min<std::size_t>(in.size() - fed, 1u << 30);
      zs.next_in = const_cast<Bytef*>(in.data() + fed);
      zs.avail_in = static_cast<uInt>(piece);
      fed += piece;
    }
    zs.next_out = chunk.data();
    zs.avail_out = static_cast<uInt>(chunk.size());
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const std::size_t produced = chunk.size() - zs.avail_out;
    if (produced > bytes.size() - compared || std::memcmp(chunk.data(), bytes.data() + compared, produced) != 0)
      return false;
    compared += produced;
    if (rc == Z_STREAM_END) return compared == bytes.size();
    if (rc != Z_OK && !(rc == Z_BUF_ERROR && (zs.avail_in > 0 || fed < in.size()))) return false;
  }
}

namespace {

// The duplicate keys of the entries listed so far: their bytes one after
// another in one string, where each starts and ends, in listing order, and
// an open-addressing table of their positions (plus one, 0 for a free slot)
// placed by hash, a taken slot passing the search on to the next. A few
// blocks for the whole archive, where a node-based set of strings takes two
// per entry. The table has at least twice as many slots as the archive has
// entries, so it never fills. `key_bytes` is the room made for the keys'
// bytes, so that they are not moved as they come in.
class EntryKeySet {
 public:
  EntryKeySet(std::size_t count, std::size_t key_bytes) {
    bytes_.reserve(key_bytes);
    spans_.reserve(count);
    std::size_t slots = 16;
    while (slots < 2 * count) slots *= 2;
    slots_.assign(slots, 0);
  }

  // Adds `key`, one of at most `count` keys; false, with nothing added,
  // when it is there already.
  bool insert(std::string_view key) {
    std::size_t at = std::hash<std::string_view>{}(key) & (slots_.size() - 1);
    for (; slots_[at] != 0; at = (at + 1) & (slots_.size() - 1))
      if (key_at(slots_[at] - 1) == key) return false;
    spans_.emplace_back(bytes_.size(), key.size());
    bytes_.append(key);
    slots_[at] = spans_.size();
    return true;
  }

 private:
  std::string_view key_at(std::size_t i) const {
    return std::string_view(bytes_).substr(spans_[i].first, spans_[i].second);
  }

  std::string bytes_;
  std::vector<std::pair<std::size_t, std::size_t>> spans_;  // (start, length) in `bytes_`
  std::vector<std::size_t> slots_;
};

}  // namespace

ZipEntryIndex::ZipEntryIndex(ZipArchive& archive) {
  entries_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(archive.entry_count(), kMaxZipEntries)));
  for (std::uint64_t i = 0; i < archive.entry_count(); ++i) {
    auto entry = archive.open_entry(i);
    if (!entry) break;
    entries_.push_back(std::move(*entry));
  }
  by_name_.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) by_name_.emplace_back(entries_[i].name, i);
  std::ranges::sort(by_name_);
}

const ZipEntry* ZipEntryIndex::find(std::string_view name) const {
  auto it = std::ranges::lower_bound(by_name_, name, {}, [](const auto& e) { return e.first; });
  return it == by_name_.end() || it->first != name ? nullptr : &entries_[it->second];
}

std::expected<std::vector<PackagePart>, std::string> read_zip_parts(std::span<const std::uint8_t> bytes,
                                                                    EntryKeyFunction entry_key, const ZipCaps& caps) {
  auto parts = read_zip_entries(bytes, entry_key, caps);
  if (!parts) return parts;
  if (auto failure = check_zip_entries(bytes, *parts, {}, caps)) return std::unexpected(std::move(*failure));
  for (PackagePart& part : *parts) {
    auto data = read_part_bytes(part, bytes);
    if (!data) return std::unexpected("read failed for " + part.name + ": " + data.error().message);
    part.data = std::move(*data);
    part.location.reset();
  }
  return parts;
}

std::expected<std::vector<PackagePart>, std::string> read_zip_entries(std::span<const std::uint8_t> bytes,
                                                                      EntryKeyFunction entry_key, const ZipCaps& caps) {
  auto archive = ZipArchive::open(bytes);
  if (!archive) return std::unexpected("bad zip: " + archive.error().message);
  const std::uint64_t count = archive->entry_count();
  if (count > caps.max_entries) return std::unexpected("zip entry count exceeds " + std::to_string(caps.max_entries));

  std::vector<PackagePart> parts;
  parts.reserve(static_cast<std::size_t>(count));
  // A key is mostly its entry's name, and the names lie in the central
  // directory past a fixed-size record each: their bytes bound the keys'.
  const std::uint64_t records = count * kCentralHeaderSize;
  const std::uint64_t directory = archive->directory_size();
  EntryKeySet keys(static_cast<std::size_t>(count),
                   static_cast<std::size_t>(directory > records ? directory - records : 0));
  std::string key;  // each entry's key in turn
  std::optional<std::string> failure;
  for (std::uint64_t i = 0; i < count && !failure; ++i) {
    auto entry = archive->open_entry(i);
    if (!entry) {
      failure = "bad zip entry: " + entry.error().message;
      break;
    }
    const std::string& name = entry->name;
    if (!name.empty() && (name.back() == '/' || name.back() == '\\')) continue;
    if (!entry_key(name, key))
      failure = "unsafe zip entry path: " + name;
    else if (!keys.insert(key))
      failure = "duplicate normalized zip entry path: " + name;
    else
      parts.push_back(PackagePart{std::move(entry->name), {}, EntryLocation(*entry)});
  }
  if (!failure) return parts;
  // A part listed before the failing entry whose content fails fails first.
  if (auto earlier = check_zip_entries(bytes, parts, {}, caps)) return std::unexpected(std::move(*earlier));
  return std::unexpected(std::move(*failure));
}

std::optional<std::string> check_zip_entries(std::span<const std::uint8_t> bytes, const std::vector<PackagePart>& parts,
                                             const std::vector<bool>& checked, const ZipCaps& caps,
                                             InflatedBytes* buffer) {
  std::shared_ptr<libdeflate_decompressor>& decompressor = thread_decompressor();
  // Every part checked here is inflated into one buffer, which grows to the
  // largest of them and no further; room for the largest compressed part
  // not yet read is made first.
  InflatedBytes own;
  InflatedBytes& scratch = buffer ? *buffer : own;
  reserve_for_largest(scratch, parts, true, checked);
  std::uint64_t total = 0;  // never above the cap: a part that would pass it fails
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const PackagePart& part = parts[i];
    const std::uint64_t remaining = caps.max_inflated_bytes - total;
    if (part.location && !(i < checked.size() && checked[i] && part.size() <= remaining)) {
      auto over = check_located(*part.location, bytes, remaining, decompressor, scratch);
      if (!over) return "read failed for " + part.name + ": " + over.error().message;
      if (*over) return "inflated size exceeds " + std::to_string(caps.max_inflated_bytes) + " bytes";
    } else if (!part.location && part.size() > remaining) {
      return "inflated size exceeds " + std::to_string(caps.max_inflated_bytes) + " bytes";
    }
    total += part.size();
  }
  return std::nullopt;
}

}  // namespace velmora::opc
