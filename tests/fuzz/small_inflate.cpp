// Fuzzes the small-stream deflate decoder against libdeflate: whenever it
// answers, libdeflate must inflate the same stream into the same room to
// the same bytes. It gets the input itself as a stream, and the input
// compressed by libdeflate and zlib in a few ways, whole (which it must
// answer), with bits flipped, and cut short.
#include "opc/small_inflate.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "run_limits.hpp"

VELMORA_FUZZ_RUN_LIMITS

namespace {

using Bytes = std::vector<std::uint8_t>;

libdeflate_decompressor* decompressor() {
  static libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  return d;
}

// Checks the decoder's answer for `stream` inflated into `room` bytes;
// returns whether it answered.
bool check(std::span<const std::uint8_t> stream, std::size_t room) {
  Bytes ours(room), theirs(room);
  const auto n = velmora::opc::small_inflate(stream, ours);
  if (!n) return false;
  std::size_t in_used = 0, out_used = 0;
  if (libdeflate_deflate_decompress_ex(decompressor(), stream.data(), stream.size(), theirs.data(), theirs.size(),
                                       &in_used, &out_used) != LIBDEFLATE_SUCCESS)
    __builtin_trap();
  if (out_used != *n || *n > room || (*n != 0 && std::memcmp(ours.data(), theirs.data(), *n) != 0)) __builtin_trap();
  return true;
}

Bytes libdeflate_stream(std::span<const std::uint8_t> data, int level) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(level);
  Bytes out(libdeflate_deflate_compress_bound(c, data.size()));
  out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(c);
  return out;
}

Bytes zlib_stream(std::span<const std::uint8_t> data, int level, int strategy) {
  z_stream zs{};
  if (deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) != Z_OK) __builtin_trap();
  Bytes out(deflateBound(&zs, data.size()));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  if (deflate(&zs, Z_FINISH) != Z_STREAM_END) __builtin_trap();
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  // The first four bytes steer: the room's change, the bits to flip, and
  // the cut.
  const std::uint8_t room_shift = data[0];
  const std::uint16_t flip_at = static_cast<std::uint16_t>(data[1] | (data[2] << 8));
  const std::uint8_t cut = data[3];
  const std::span<const std::uint8_t> body(data + 4, size - 4);

  check(body, 4 * body.size() + room_shift);

  const Bytes streams[] = {libdeflate_stream(body, 1),    libdeflate_stream(body, 6),
                           libdeflate_stream(body, 12),   zlib_stream(body, 6, Z_DEFAULT_STRATEGY),
                           zlib_stream(body, 9, Z_FIXED), zlib_stream(body, 1, Z_HUFFMAN_ONLY),
                           zlib_stream(body, 9, Z_RLE)};
  for (const Bytes& whole : streams) {
    // A valid stream into exactly its room is always answered.
    if (!check(whole, body.size())) __builtin_trap();
    // The room one byte short, or a little larger.
    if (!body.empty()) check(whole, body.size() - 1);
    check(whole, body.size() + (room_shift & 15));
    if (whole.empty()) continue;
    Bytes flipped = whole;
    const std::size_t bit = flip_at % (8 * flipped.size());
    flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    if (room_shift & 0x80) {
      const std::size_t second = (flip_at * 7919u + cut) % (8 * flipped.size());
      flipped[second / 8] ^= static_cast<std::uint8_t>(1u << (second % 8));
    }
    check(flipped, body.size() + (room_shift & 15));
    check(std::span<const std::uint8_t>(whole).first(whole.size() * cut / 256), body.size());
  }
  return 0;
}
