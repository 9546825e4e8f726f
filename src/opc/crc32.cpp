#include "opc/crc32.hpp"

#include <libdeflate.h>

#include "opc/crc32_wide_clmul.hpp"

namespace velmora::opc {
namespace {

// Below this size the wide carry-less multiplication does not pay for its
// start and its final reduction (bench/crc32.cpp).
constexpr std::size_t kWideClmulMinSize = 256;

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> data) {
#if VELMORA_CRC32_WIDE_CLMUL
  if (data.size() >= kWideClmulMinSize && cpu_has_wide_clmul()) return crc32_wide_clmul(0, data.data(), data.size());
#endif
  return libdeflate_crc32(0, data.data(), data.size());
}

}  // namespace velmora::opc
