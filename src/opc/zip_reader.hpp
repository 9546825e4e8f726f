#pragma once
// Reading ZIP archives held in memory.
//
// `ZipArchive` is the low-level reader: it locates the central directory
// (classic or ZIP64), opens entries by central-directory index and inflates
// them (stored and deflate only, CRC-32 checked) into a buffer that never
// grows past a caller-given maximum. `read_zip_parts` is the package-level
// read on top of it: entry-count and inflated-size caps, unsafe and
// colliding names, directory entries skipped. `read_zip_entries` lists the
// parts with their places in the archive and leaves their content to be
// inflated when it is needed (`read_part`) and checked, at the latest, by
// `check_zip_entries`, which gives the failure `read_zip_parts` would have.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "opc/package_part.hpp"

struct libdeflate_decompressor;

namespace velmora::opc {

inline constexpr std::uint64_t kMaxZipEntries = 5000;
inline constexpr std::uint64_t kMaxInflatedBytes = 536870912;  // 512 MiB

// A failure of the archive reader; `message` is a lower-case description.
struct ZipError {
  std::string message;
};

// One central-directory entry, opened: its name and where its data lies.
struct ZipEntry : EntryLocation {
  std::string name;  // UTF-8 (CP437 names are converted)
};

// An allocator whose elements are left uninitialised when a vector is
// sized: a buffer that inflating overwrites whole is not zero-filled first.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  using std::allocator<T>::allocator;
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Inflated content, in a buffer that is not zero-filled before it is written.
using InflatedBytes = std::vector<std::uint8_t, DefaultInitAllocator<std::uint8_t>>;

// Result of reading an entry under a byte limit.
struct ZipEntryData {
  InflatedBytes bytes;
  // True when the entry holds more than the limit; `bytes` is then not the
  // entry's content and must not be used.
  bool over_limit = false;
};

class ZipArchive {
 public:
  // Locates and checks the end-of-central-directory records. The archive
  // borrows `bytes`, which must outlive it.
  static std::expected<ZipArchive, ZipError> open(std::span<const std::uint8_t> bytes);

  std::uint64_t entry_count() const { return entry_count_; }
  // The bytes of the central directory: its fixed-size records and, in
  // total, every entry's name, extra field and comment.
  std::uint64_t directory_size() const { return cd_end_ - cd_offset_; }

  // Opens entries in central-directory order: `index` must be the index after
  // the one opened last (starting at 0), which keeps opening linear. An entry
  // whose bytes (local header and compressed data) overlap an entry opened
  // before it or the central directory is refused: overlapping entries let a
  // small archive inflate the same data many times over.
  std::expected<ZipEntry, ZipError> open_entry(std::uint64_t index);

  // Inflates the entry, reading at most `limit` + 1 bytes of output: when the
  // entry holds more than `limit` bytes the result has `over_limit` set and no
  // more than `limit` + 1 bytes were ever produced. Otherwise the data is
  // checked against the declared size and CRC-32.
  std::expected<ZipEntryData, ZipError> read_entry(const ZipEntry& entry, std::uint64_t limit) const;

  // The stored (compressed) bytes of an opened entry; their bounds were
  // checked when the entry was opened.
  std::span<const std::uint8_t> compressed_data(const EntryLocation& entry) const {
    return bytes_.subspan(entry.data_offset, entry.compressed_size);
  }

  // Whether the entry's content is exactly `bytes`: the recorded size and
  // CRC-32 must agree, then the data is inflated through one 64 KiB buffer and
  // compared chunk by chunk, stopping at the first difference. Data that
  // cannot be read counts as different.
  bool content_equals(const EntryLocation& entry, std::span<const std::uint8_t> bytes) const;

 private:
  // Starts fetching the local header of the entry whose central record is at
  // `central_at`: the headers lie all over the archive, and reading the next
  // one while the caller handles this entry hides most of a cache miss.
  void prefetch_local_header(std::uint64_t central_at) const;

  std::span<const std::uint8_t> bytes_;
  std::uint64_t entry_count_ = 0;
  std::uint64_t cd_offset_ = 0;
  std::uint64_t cd_end_ = 0;
  std::uint64_t next_index_ = 0;
  std::uint64_t next_offset_ = 0;
  // The byte ranges of the entries opened so far, as (start, end) sorted by
  // start; entries usually follow each other, so a range is mostly appended.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> entry_spans_;
  // One decompressor serves every entry read (made at the first one).
  mutable std::shared_ptr<libdeflate_decompressor> decompressor_;
};

// A part's content: borrowed from the part when it holds it, else inflated
// from the archive and owned. Moves keep the content in place.
class PartContent {
 public:
  explicit PartContent(std::span<const std::uint8_t> borrowed) : view_(borrowed) {}
  explicit PartContent(InflatedBytes owned) : owned_(std::move(owned)), view_(owned_) {}
  PartContent(PartContent&&) = default;
  PartContent& operator=(PartContent&&) = default;
  PartContent(const PartContent&) = delete;
  PartContent& operator=(const PartContent&) = delete;

  std::span<const std::uint8_t> bytes() const { return view_; }

 private:
  InflatedBytes owned_;
  std::span<const std::uint8_t> view_;
};

// The most bytes a read of the entry puts in its buffer: a stored entry's
// data, else its declared size, but never more than its compressed data can
// inflate to.
std::uint64_t inflated_size_bound(const EntryLocation& at);

// Makes room in `buffer` for the largest part it will inflate, as far as
// inflated_size_bound tells and up to 16 MiB: a buffer emptied before each
// read would otherwise take a fresh block at each step of its growth, while
// past that size a step costs little beside the inflating. Parts without a
// location, stored parts when `deflated_only`, and parts marked in `skip`
// are left out.
void reserve_for_largest(InflatedBytes& buffer, const std::vector<PackagePart>& parts, bool deflated_only,
                         const std::vector<bool>& skip = {});

// The content of a part: its own bytes, or, for a part with a location, its
// entry of `archive` (the archive it was read from) inflated again and
// checked against the recorded size and CRC-32.
std::expected<PartContent, ZipError> read_part(const PackagePart& part, std::span<const std::uint8_t> archive);

// The same content, inflated into `buffer` when the part does not hold it:
// a reader of many parts, one at a time, reuses one buffer's storage. The
// view lasts until `buffer` or the part changes.
std::expected<std::span<const std::uint8_t>, ZipError> read_part_into(const PackagePart& part,
                                                                      std::span<const std::uint8_t> archive,
                                                                      InflatedBytes& buffer);

// The entries of an archive that open, in central-directory order (opening
// stops at the first entry that fails), with lookup by exact name; the first
// entry of a name wins.
class ZipEntryIndex {
 public:
  explicit ZipEntryIndex(ZipArchive& archive);
  // The name index points into the entries: a move keeps them in place, a
  // copy would not.
  ZipEntryIndex(const ZipEntryIndex&) = delete;
  ZipEntryIndex& operator=(const ZipEntryIndex&) = delete;
  ZipEntryIndex(ZipEntryIndex&&) = default;
  ZipEntryIndex& operator=(ZipEntryIndex&&) = default;

  const std::vector<ZipEntry>& entries() const { return entries_; }
  const ZipEntry* find(std::string_view name) const;

 private:
  std::vector<ZipEntry> entries_;
  // Every entry's name and position, sorted by name then position.
  std::vector<std::pair<std::string_view, std::size_t>> by_name_;
};

// Normalises an entry name into the key of the duplicate test, written over
// `key` (a caller reuses one string for every name); false when the name is
// unsafe, `key` then holding nothing of use.
using EntryKeyFunction = bool (*)(std::string_view name, std::string& key);

// Caps of `read_zip_parts`; the defaults are the package caps.
struct ZipCaps {
  std::uint64_t max_entries = kMaxZipEntries;
  std::uint64_t max_inflated_bytes = kMaxInflatedBytes;
};

// Reads every file entry into memory, in central-directory order. `entry_key`
// gives the safety test and duplicate key of each name. The error is the
// display message of the failure ("zip entry count exceeds 5000", ...).
std::expected<std::vector<PackagePart>, std::string> read_zip_parts(std::span<const std::uint8_t> bytes,
                                                                    EntryKeyFunction entry_key,
                                                                    const ZipCaps& caps = {});

// The parts `read_zip_parts` reads, each with its location and without its
// content. The archive, entry and name checks are made here; the content of
// the entries listed before a failing one is checked first, so the failure
// is the one `read_zip_parts` gives. When every name passes, the content is
// left unchecked: `check_zip_entries` checks it.
std::expected<std::vector<PackagePart>, std::string> read_zip_entries(std::span<const std::uint8_t> bytes,
                                                                      EntryKeyFunction entry_key,
                                                                      const ZipCaps& caps = {});

// Checks the content of the parts of `read_zip_entries` in order (inflated
// into one reused buffer, under the inflated-size cap) and gives the first
// failure, which is the one `read_zip_parts` gives for the archive, or
// nothing. `checked[i]` marks a part whose content was already read without
// failure (by `read_part`); it is skipped while the sizes so far stay within
// the cap. `buffer`, when given, is the one to inflate into: a reader of the
// parts hands over the buffer it read them through.
std::optional<std::string> check_zip_entries(std::span<const std::uint8_t> bytes, const std::vector<PackagePart>& parts,
                                             const std::vector<bool>& checked, const ZipCaps& caps = {},
                                             InflatedBytes* buffer = nullptr);

// The content of an entry stored without compression, checked against the
// recorded size and CRC-32 where it lies in `archive`: a view, not a copy.
std::expected<std::span<const std::uint8_t>, ZipError> read_stored(const EntryLocation& at,
                                                                   std::span<const std::uint8_t> archive);

// The content of a part as `read_part` reads it, in a vector of its own.
std::expected<std::vector<std::uint8_t>, ZipError> read_part_bytes(const PackagePart& part,
                                                                   std::span<const std::uint8_t> archive);

}  // namespace velmora::opc
