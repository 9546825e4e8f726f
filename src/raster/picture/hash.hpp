#pragma once
// SipHash-1-3 with a zero key, fed in pieces: the cache keys of pictures.
#include <cstdint>
#include <span>
#include <string_view>

namespace velmora::raster {

class SipHasher13 {
 public:
  void write(std::span<const std::uint8_t> bytes);
  void write(std::string_view text) {
    write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }
  void write_u8(std::uint8_t v) { write(std::span(&v, 1)); }
  void write_u64_le(std::uint64_t v);
  void write_f32_le(float v);
  std::uint64_t finish() const;

 private:
  void compress(std::uint64_t m);
  std::uint64_t v0_ = 0x736f6d6570736575ull, v1_ = 0x646f72616e646f6dull, v2_ = 0x6c7967656e657261ull,
                v3_ = 0x7465646279746573ull;
  std::uint64_t tail_ = 0;
  std::uint64_t length_ = 0;
};

}  // namespace velmora::raster
