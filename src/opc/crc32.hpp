#pragma once
// The CRC-32 that zip archives record for each entry's content.
#include <cstdint>
#include <span>

namespace velmora::opc {

// The CRC-32 of `data` (the zip and gzip one, the same value as zlib's
// crc32(0, data, size)).
std::uint32_t crc32(std::span<const std::uint8_t> data);

}  // namespace velmora::opc
