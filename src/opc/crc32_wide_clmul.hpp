#pragma once
// CRC-32 by 512-bit carry-less multiplication, for x86-64 processors with
// AVX-512 and VPCLMULQDQ, chosen at run time. VELMORA_CRC32_WIDE_CLMUL is 1
// where it is built.
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VELMORA_CRC32_WIDE_CLMUL 1

namespace velmora::opc {

// Whether the processor (and the system, which must save the 512-bit
// registers) can run crc32_wide_clmul.
bool cpu_has_wide_clmul();

// The CRC-32 of `size` bytes at `data` (at least 16) continuing from `crc`,
// the CRC-32 of what came before them (0 for none).
std::uint32_t crc32_wide_clmul(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

}  // namespace velmora::opc
#else
#define VELMORA_CRC32_WIDE_CLMUL 0
#endif
