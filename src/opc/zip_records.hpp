#pragma once
// The fixed parts of the ZIP records that the reader and the writer share:
// each record's signature and the size of its fixed fields.
#include <cstddef>
#include <cstdint>

namespace velmora::opc::zip_records {

inline constexpr std::uint32_t kLocalHeaderSig = 0x04034b50;
inline constexpr std::uint32_t kCentralHeaderSig = 0x02014b50;
inline constexpr std::uint32_t kEndOfCentralDirSig = 0x06054b50;
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndOfCentralDirSize = 22;

}  // namespace velmora::opc::zip_records
