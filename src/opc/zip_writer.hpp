#pragma once
// Writing a package's parts as a ZIP archive held in memory. Entries follow
// the order of the part list. A part whose bytes equal the same-named entry
// of the archive the package was read from is copied in its stored form with
// that entry's recorded fields, so a save changes only what really changed;
// every other part is deflated anew (level 6, 1980-01-01 00:00, Unix mode
// 0644).
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "opc/package_part.hpp"
#include "opc/zip_reader.hpp"

namespace velmora::opc {

// One part to write, borrowed from the caller. `source_name` marks a name
// that `read_zip_parts` took from the source archive under the same entry
// key as the write's (so it is safe, and distinct from every other such
// name); `source_bytes` marks bytes that are the reader's own content of the
// source entry of exactly that name (already inflated and CRC-checked when
// the package was read), which need no second comparison and imply
// `source_name`.
struct OutputPart {
  std::string_view name;
  std::span<const std::uint8_t> data;
  bool source_bytes = false;
  bool source_name = false;
  // Set for a part that is its source entry of exactly that name, unchanged,
  // whose content is not held (`data` is empty): the entry's inflated size.
  // Implies `source_bytes`; the entry is copied as it is stored, and a write
  // that cannot copy it fails.
  std::optional<std::uint64_t> source_size;
  // The source entry of exactly that name as the archive's reader recorded
  // it, when the caller holds it; implies `source_name`. The part is then
  // matched with that entry without looking the name up among the archive's
  // entries, which are only indexed for a part that has none.
  const EntryLocation* source_entry = nullptr;

  std::uint64_t size() const { return source_size ? *source_size : data.size(); }
};

std::vector<OutputPart> output_parts_of(const std::vector<PackagePart>& parts);

// The list's checks, in order: at most 5,000 parts; each name safe and
// distinct from every earlier one under `entry_key`; at most 536,870,912
// bytes in all. The message of the first failure, or nothing. A list whose
// names all come from the source archive passes the name checks without
// computing a key.
std::optional<std::string> validate_package_parts(std::span<const OutputPart> parts, EntryKeyFunction entry_key);

// Validates, then writes every part fresh.
std::expected<std::vector<std::uint8_t>, std::string> write_package(std::span<const OutputPart> parts,
                                                                    EntryKeyFunction entry_key);

// Validates, then writes every part, copying the entries of `source` whose
// content is unchanged. A source that cannot be opened as an archive, or has
// more than 5,000 entries, gives a fresh write of the whole list.
std::expected<std::vector<std::uint8_t>, std::string> write_package_preserving(std::span<const OutputPart> parts,
                                                                               std::span<const std::uint8_t> source,
                                                                               EntryKeyFunction entry_key);

// The failure text of the raw copy of an unchanged entry.
std::string copy_entry_error(std::string_view name, const ZipError& error);

}  // namespace velmora::opc
