#include "text/keyed_hash.hpp"

#include <array>
#include <random>

#include "text/word_loads.hpp"

namespace velmora::text {
namespace {

__extension__ typedef unsigned __int128 Wide;

// Both halves of the full product, folded: every input bit reaches every
// output bit.
std::uint64_t fold_multiply(std::uint64_t a, std::uint64_t b) {
  const Wide product = static_cast<Wide>(a) * b;
  return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
}

// Odd secrets drawn once per process: lane seeds and word masks.
// Multiplying by a secret-masked word keeps a chosen word from zeroing a
// lane.
using Secrets = std::array<std::uint64_t, 6>;

Secrets draw_secrets() {
  std::random_device device;
  Secrets secrets;
  for (std::uint64_t& s : secrets) s = ((std::uint64_t{device()} << 32) ^ device()) | 1;
  return secrets;
}

const Secrets& secrets() {
  static const Secrets drawn = draw_secrets();
  return drawn;
}

}  // namespace

// Four independent lanes take 16 bytes each per 64-byte step, so the
// multiplies of a step overlap. Of the last 1 to 64 bytes, whole 16-byte
// blocks go to the first lanes and the last 16 (or fewer) bytes, read as
// overlapping words, to the fourth; the length tells the overlaps apart.
std::size_t keyed_hash(std::string_view key) {
  const Secrets& k = secrets();
  const char* p = key.data();
  std::size_t n = key.size();
  std::uint64_t lanes[4] = {k[0], k[1], k[2], k[3]};
  const auto step = [&](std::uint64_t& lane, std::uint64_t a, std::uint64_t b) {
    lane = fold_multiply(a ^ k[4], b ^ lane);
  };
  for (; n > 64; n -= 64, p += 64) {
    for (int i = 0; i < 4; ++i) step(lanes[i], load_u64(p + 16 * i), load_u64(p + 16 * i + 8));
  }
  std::uint64_t a = 0, b = 0;
  if (n > 16) {
    for (std::size_t i = 0; i + 16 < n; i += 16) step(lanes[i / 16], load_u64(p + i), load_u64(p + i + 8));
    a = load_u64(p + n - 16);
    b = load_u64(p + n - 8);
  } else if (n >= 8) {
    a = load_u64(p);
    b = load_u64(p + n - 8);
  } else if (n >= 4) {
    a = load_u32(p);
    b = load_u32(p + n - 4);
  } else if (n > 0) {
    const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    a = byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1);
  }
  step(lanes[3], a, b);
  const std::uint64_t low = fold_multiply(lanes[0] ^ k[5], lanes[1] ^ key.size());
  const std::uint64_t high = fold_multiply(lanes[2] ^ k[5], lanes[3]);
  return static_cast<std::size_t>(fold_multiply(low ^ k[4], high ^ k[5]));
}

}  // namespace velmora::text
