#include "opc/crc32.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "opc/crc32_wide_clmul.hpp"

namespace {

std::vector<std::uint8_t> pseudo_random_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t seed = 2463534242;
  for (auto& b : bytes) {
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    b = static_cast<std::uint8_t>(seed);
  }
  return bytes;
}

std::uint32_t zlib_crc32(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  return static_cast<std::uint32_t>(::crc32(crc, p, static_cast<uInt>(n)));
}

// Sizes on each side of every boundary between the ways through the data:
// 16-byte blocks, one and four 64-byte registers, and a last partial block.
constexpr std::size_t kSizes[] = {0,   1,   15,  16,  17,  31,  63,  64,   65,   127,  255,   256,
                                  257, 319, 320, 511, 512, 513, 767, 1000, 4096, 4111, 65537, 1 << 20};

TEST(Crc32, MatchesZlibOverEverySizeAndAlignment) {
  const auto bytes = pseudo_random_bytes((1 << 20) + 64);
  for (std::size_t size : kSizes)
    for (std::size_t offset : {0, 1, 13}) {
      const std::uint8_t* p = bytes.data() + offset;
      EXPECT_EQ(velmora::opc::crc32({p, size}), zlib_crc32(0, p, size)) << size << " at " << offset;
    }
}

TEST(Crc32, CheckValueAndUniformBytes) {
  const std::string_view check = "123456789";
  EXPECT_EQ(velmora::opc::crc32({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}), 0xCBF43926u);
  for (std::uint8_t fill : {0x00, 0xFF})
    for (std::size_t size : {std::size_t{600}, std::size_t{70000}}) {
      const std::vector<std::uint8_t> bytes(size, fill);
      EXPECT_EQ(velmora::opc::crc32(bytes), zlib_crc32(0, bytes.data(), size)) << int{fill} << " x " << size;
    }
}

#if VELMORA_CRC32_WIDE_CLMUL
// Every size the wide multiplication takes, each continuing a CRC so far.
TEST(Crc32, WideClmulContinuesACrc) {
  if (!velmora::opc::cpu_has_wide_clmul()) GTEST_SKIP() << "no 512-bit carry-less multiplication here";
  const auto bytes = pseudo_random_bytes(1200);
  for (std::size_t size = 16; size <= 1100; ++size)
    for (std::uint32_t so_far : {0u, 0xCBF43926u}) {
      const std::uint8_t* p = bytes.data() + size % 7;
      ASSERT_EQ(velmora::opc::crc32_wide_clmul(so_far, p, size), zlib_crc32(so_far, p, size)) << size;
    }
}
#endif

}  // namespace
