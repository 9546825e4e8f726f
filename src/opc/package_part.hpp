#pragma once
// One entry of a package: its name exactly as the archive stores it and
// either its whole inflated content or where that content lies in the
// archive it was read from.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::opc {

// Where an entry's data lies in its archive and what it inflates to; enough
// to inflate and check it again, or copy it as stored, without reopening the
// archive.
struct EntryLocation {
  std::uint64_t data_offset = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;  // as declared; never trusted for allocation beyond the read limit
  std::uint32_t crc32 = 0;
  std::uint16_t method = 0;  // 0 stored, 8 deflate
  // The entry's recorded fields that a raw copy of it carries over, so that a
  // writer can copy it without reading the central directory again.
  std::uint16_t flags = 0;
  std::uint16_t version_made_by = 0;
  std::uint16_t version_needed = 0;
  std::uint16_t mod_time = 0;  // DOS time
  std::uint16_t mod_date = 0;  // DOS date
  std::uint32_t external_attributes = 0;

  bool operator==(const EntryLocation&) const = default;
};

struct PackagePart {
  std::string name;
  // The content, when the part holds it (always, without a location).
  std::vector<std::uint8_t> data;
  // Set for a part read from an archive that is inflated again when its
  // content is needed; the content then comes from the archive, not `data`.
  std::optional<EntryLocation> location;

  // The size of the part's content.
  std::uint64_t size() const { return location ? location->uncompressed_size : data.size(); }

  bool operator==(const PackagePart&) const = default;
};

}  // namespace velmora::opc
