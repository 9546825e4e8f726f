#include "opc/zip_writer.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <memory>
#include <unordered_set>

#include "opc/crc32.hpp"
#include "opc/zip_records.hpp"

namespace velmora::opc {
namespace {

using namespace zip_records;
constexpr std::uint16_t kUtf8NameFlag = 0x0800;
// Fresh entries: made by Unix (3) with version 2.0, needing 2.0, deflate.
constexpr std::uint16_t kFreshMadeBy = (3 << 8) | 20;
constexpr std::uint16_t kFreshVersionNeeded = 20;
constexpr std::uint16_t kDosDate1980 = 0x0021;  // 1980-01-01
constexpr std::uint32_t kRegularFile0644 = 0100644u << 16;
constexpr int kDeflateLevel = 6;
constexpr std::size_t kCompressedSizeAt = 18;  // offset in the local header

// A fixed-size header filled little-endian field by field, then appended to
// the archive in one piece.
template <std::size_t N>
class Header {
 public:
  Header& put16(std::uint32_t v) {
    bytes_[at_++] = static_cast<std::uint8_t>(v);
    bytes_[at_++] = static_cast<std::uint8_t>(v >> 8);
    return *this;
  }
  Header& put32(std::uint32_t v) { return put16(v & 0xFFFF).put16(v >> 16); }
  void append_to(std::vector<std::uint8_t>& out) const { out.insert(out.end(), bytes_.begin(), bytes_.begin() + at_); }

 private:
  std::array<std::uint8_t, N> bytes_{};
  std::size_t at_ = 0;
};

bool has_non_ascii(std::string_view name) {
  for (char c : name)
    if (static_cast<unsigned char>(c) > 0x7F) return true;
  return false;
}

// The fields of one written entry, for its local header and its central
// directory record.
struct EntryRecord {
  std::string_view name;
  std::uint16_t version_made_by = kFreshMadeBy;
  std::uint16_t version_needed = kFreshVersionNeeded;
  std::uint16_t flags = 0;
  std::uint16_t method = 8;
  std::uint16_t mod_time = 0;
  std::uint16_t mod_date = kDosDate1980;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint32_t external_attributes = kRegularFile0644;
  std::uint64_t local_offset = 0;
};

struct CompressorDeleter {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// The level-6 compressor, allocated on the first fresh entry and kept for the
// thread's later saves: its tables are several times larger than a small deck,
// and setting them up again for every save costs time as well.
libdeflate_compressor* shared_compressor() {
  thread_local std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(kDeflateLevel));
  return compressor.get();
}

// Builds the archive in one buffer allocated once, at the size the caller
// works out before any entry is written: a copied entry takes exactly its
// stored bytes, a fresh one at most the compressor's bound, so the buffer
// never moves while it fills. Sizes and offsets stay below 4 GiB (the part
// list is capped at 512 MiB), so no ZIP64 records are needed.
class ArchiveWriter {
 public:
  // Room for the entries' local headers and data, `data_bytes` in all, and
  // the central directory of `entries` entries with names of `name_bytes`.
  ArchiveWriter(std::size_t entries, std::size_t name_bytes, std::size_t data_bytes) {
    out_.reserve(data_bytes + entries * kCentralHeaderSize + name_bytes + kEndOfCentralDirSize);
    records_.reserve(entries);
  }

  // The most a fresh entry can take: its local header, name and the bound of
  // its compressed data (no compressor is made for a list without one).
  static std::size_t fresh_bound(std::string_view name, std::size_t size) {
    libdeflate_compressor* compressor = shared_compressor();
    return kLocalHeaderSize + name.size() + (compressor ? libdeflate_deflate_compress_bound(compressor, size) : 0);
  }
  static std::size_t copy_size(std::string_view name, const EntryLocation& entry) {
    return kLocalHeaderSize + name.size() + entry.compressed_size;
  }

  // Compresses straight into the archive buffer behind the entry's header,
  // then writes the compressed size into the header and trims the buffer.
  std::expected<void, std::string> add_fresh(std::string_view name, std::span<const std::uint8_t> data) {
    libdeflate_compressor* compressor = shared_compressor();
    if (!compressor)
      return std::unexpected("start_file " + std::string(name) + ": i/o error: cannot allocate the compressor");
    EntryRecord record;
    record.name = name;
    record.flags = has_non_ascii(name) ? kUtf8NameFlag : 0;
    record.crc32 = crc32(data);
    record.uncompressed_size = data.size();
    const std::size_t header = out_.size();
    if (auto added = add(record, {}); !added) return added;
    const std::size_t start = out_.size();
    out_.resize(start + libdeflate_deflate_compress_bound(compressor, data.size()));
    const std::size_t written =
        libdeflate_deflate_compress(compressor, data.data(), data.size(), out_.data() + start, out_.size() - start);
    out_.resize(start + written);
    if (written == 0) return std::unexpected("write " + std::string(name) + ": i/o error: compression failed");
    records_.back().compressed_size = written;
    for (int i = 0; i < 4; ++i) out_[header + kCompressedSizeAt + i] = static_cast<std::uint8_t>(written >> (8 * i));
    return {};
  }

  std::expected<void, std::string> add_copy(std::string_view name, const EntryLocation& entry,
                                            std::span<const std::uint8_t> compressed) {
    EntryRecord record;
    record.name = name;
    record.version_made_by = entry.version_made_by;
    record.version_needed = entry.version_needed;
    // Keep the deflate option bits; sizes and CRC go into the local header,
    // so no data descriptor follows.
    record.flags = static_cast<std::uint16_t>((entry.flags & 0x0006) | (has_non_ascii(name) ? kUtf8NameFlag : 0));
    record.method = entry.method;
    record.mod_time = entry.mod_time;
    record.mod_date = entry.mod_date;
    record.crc32 = entry.crc32;
    record.compressed_size = entry.compressed_size;
    record.uncompressed_size = entry.uncompressed_size;
    record.external_attributes = entry.external_attributes;
    if (auto added = add(record, compressed); !added) return std::unexpected(copy_entry_error(name, {added.error()}));
    return {};
  }

  std::expected<std::vector<std::uint8_t>, std::string> finish() && {
    const std::uint64_t cd_offset = out_.size();
    for (const EntryRecord& r : records_) {
      Header<kCentralHeaderSize> h;
      h.put32(kCentralHeaderSig).put16(r.version_made_by).put16(r.version_needed).put16(r.flags).put16(r.method);
      h.put16(r.mod_time).put16(r.mod_date).put32(r.crc32);
      h.put32(static_cast<std::uint32_t>(r.compressed_size)).put32(static_cast<std::uint32_t>(r.uncompressed_size));
      h.put16(static_cast<std::uint32_t>(r.name.size()));
      h.put16(0).put16(0).put16(0).put16(0);  // extra field, comment, disk, internal attributes
      h.put32(r.external_attributes).put32(static_cast<std::uint32_t>(r.local_offset));
      h.append_to(out_);
      out_.insert(out_.end(), r.name.begin(), r.name.end());
    }
    const std::uint64_t cd_size = out_.size() - cd_offset;
    if (out_.size() > 0xFFFFFFFFu || records_.size() > 0xFFFF)
      return std::unexpected(std::string("finish: unsupported Zip archive: archive too large"));
    Header<kEndOfCentralDirSize> end;
    end.put32(kEndOfCentralDirSig).put16(0).put16(0);
    end.put16(static_cast<std::uint32_t>(records_.size())).put16(static_cast<std::uint32_t>(records_.size()));
    end.put32(static_cast<std::uint32_t>(cd_size)).put32(static_cast<std::uint32_t>(cd_offset));
    end.put16(0);  // archive comment
    end.append_to(out_);
    return std::move(out_);
  }

 private:
  std::expected<void, std::string> add(EntryRecord record, std::span<const std::uint8_t> stored) {
    if (record.name.size() > 0xFFFF) return std::unexpected("invalid Zip archive: entry name too long");
    if (out_.size() > 0xFFFFFFFFu || record.compressed_size > 0xFFFFFFFFu || record.uncompressed_size > 0xFFFFFFFFu)
      return std::unexpected("unsupported Zip archive: entry too large");
    record.local_offset = out_.size();
    Header<kLocalHeaderSize> h;
    h.put32(kLocalHeaderSig).put16(record.version_needed).put16(record.flags).put16(record.method);
    h.put16(record.mod_time).put16(record.mod_date).put32(record.crc32);
    h.put32(static_cast<std::uint32_t>(record.compressed_size));
    h.put32(static_cast<std::uint32_t>(record.uncompressed_size));
    h.put16(static_cast<std::uint32_t>(record.name.size())).put16(0);
    h.append_to(out_);
    out_.insert(out_.end(), record.name.begin(), record.name.end());
    out_.insert(out_.end(), stored.begin(), stored.end());
    records_.push_back(record);
    return {};
  }

  std::vector<std::uint8_t> out_;
  std::vector<EntryRecord> records_;
};

// The file entries of the source archive that parts are matched with: the
// entry a part names itself, else the first entry of exactly the part's
// name, found in an index of the archive's entries built on the first look-up.
class SourceEntries {
 public:
  explicit SourceEntries(ZipArchive& archive) : archive_(archive) {}

  std::optional<EntryLocation> find(const OutputPart& part) {
    if (is_directory_name(part.name)) return std::nullopt;
    if (part.source_entry) return *part.source_entry;
    if (!index_) index_.emplace(archive_);
    const ZipEntry* entry = index_->find(part.name);
    if (!entry) return std::nullopt;
    return *entry;
  }

 private:
  static bool is_directory_name(std::string_view name) {
    return !name.empty() && (name.back() == '/' || name.back() == '\\');
  }

  ZipArchive& archive_;
  std::optional<ZipEntryIndex> index_;
};

// A part to write whose content is neither held nor copyable from the
// source archive.
std::string missing_content_error(std::string_view name) {
  return "no content for " + std::string(name) + ": its source entry cannot be copied";
}

}  // namespace

std::vector<OutputPart> output_parts_of(const std::vector<PackagePart>& parts) {
  std::vector<OutputPart> out;
  out.reserve(parts.size());
  for (const PackagePart& part : parts) out.push_back(OutputPart{part.name, part.data});
  return out;
}

std::optional<std::string> validate_package_parts(std::span<const OutputPart> parts, EntryKeyFunction entry_key) {
  if (parts.size() > kMaxZipEntries) return "zip entry count exceeds " + std::to_string(kMaxZipEntries);
  const bool named_by_source = std::ranges::all_of(parts, [](const OutputPart& part) {
    return part.source_name || part.source_bytes || part.source_size.has_value();
  });
  std::unordered_set<std::string> keys;
  if (!named_by_source) keys.reserve(parts.size());
  std::uint64_t total = 0;
  std::string key;
  for (const OutputPart& part : parts) {
    if (!named_by_source) {
      if (!entry_key(part.name, key)) return "unsafe zip entry path: " + std::string(part.name);
      if (!keys.insert(key).second) return "duplicate normalized zip entry path: " + std::string(part.name);
    }
    if (part.size() > kMaxInflatedBytes - total)
      return "inflated size exceeds " + std::to_string(kMaxInflatedBytes) + " bytes";
    total += part.size();
  }
  return std::nullopt;
}

std::expected<std::vector<std::uint8_t>, std::string> write_package(std::span<const OutputPart> parts,
                                                                    EntryKeyFunction entry_key) {
  if (auto invalid = validate_package_parts(parts, entry_key)) return std::unexpected(std::move(*invalid));
  std::size_t names = 0, data = 0;
  for (const OutputPart& part : parts) {
    if (part.source_size) return std::unexpected(missing_content_error(part.name));
    names += part.name.size();
    data += ArchiveWriter::fresh_bound(part.name, part.data.size());
  }
  ArchiveWriter writer(parts.size(), names, data);
  for (const OutputPart& part : parts)
    if (auto written = writer.add_fresh(part.name, part.data); !written) return std::unexpected(written.error());
  return std::move(writer).finish();
}

std::expected<std::vector<std::uint8_t>, std::string> write_package_preserving(std::span<const OutputPart> parts,
                                                                               std::span<const std::uint8_t> source,
                                                                               EntryKeyFunction entry_key) {
  if (auto invalid = validate_package_parts(parts, entry_key)) return std::unexpected(std::move(*invalid));
  auto archive = ZipArchive::open(source);
  if (!archive || archive->entry_count() > kMaxZipEntries) return write_package(parts, entry_key);
  SourceEntries entries(*archive);
  // The source entry each part is copied from, or nothing for a fresh entry;
  // decided first so the archive's size is known before it is written.
  std::vector<std::optional<EntryLocation>> copies(parts.size());
  std::size_t names = 0, data = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const OutputPart& part = parts[i];
    const std::optional<EntryLocation> entry = entries.find(part);
    const bool identical =
        entry && (part.source_bytes || part.source_size ? entry->uncompressed_size == part.size()
                                                        : archive->content_equals(*entry, part.data));
    if (!identical && part.source_size) return std::unexpected(missing_content_error(part.name));
    if (identical) copies[i] = entry;
    names += part.name.size();
    data += identical ? ArchiveWriter::copy_size(part.name, *entry)
                      : ArchiveWriter::fresh_bound(part.name, part.data.size());
  }
  ArchiveWriter writer(parts.size(), names, data);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const OutputPart& part = parts[i];
    auto written = copies[i] ? writer.add_copy(part.name, *copies[i], archive->compressed_data(*copies[i]))
                             : writer.add_fresh(part.name, part.data);
    if (!written) return std::unexpected(written.error());
  }
  return std::move(writer).finish();
}

std::string copy_entry_error(std::string_view name, const ZipError& error) {
  return "copy " + std::string(name) + ": " + error.message;
}

}  // namespace velmora::opc
