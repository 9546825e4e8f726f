#include "opc/crc32_wide_clmul.hpp"

#if VELMORA_CRC32_WIDE_CLMUL
#include <immintrin.h>

#include <array>

// The CRC is the remainder of the message, as a polynomial over GF(2) times
// x^32, divided by the generator P. Bits travel least significant first, so
// in a 16-byte block loaded as a little-endian 128-bit value bit i is the
// coefficient of x^(127 - i), the block's end being x^0; in each 64-bit half
// likewise bit i is that of x^(63 - i). A carry-less product of two such
// halves, read the same way as a 128-bit value, is their product times x.
//
// Folding: a block X = H x^64 + L whose end lies `d` bits before the end of
// a later block counts there as X x^d = H x^(64 + d) + L x^d, which modulo P
// is H (x^(64 + d - 1) mod P) x + L (x^(d - 1) mod P) x: two carry-less
// products of at most 96 bits, which are xored into the later block. Sixteen
// such blocks are kept in four 512-bit registers until the end, then folded
// into one, whose remainder is taken last.

namespace velmora::opc {
namespace {

constexpr std::uint64_t kGenerator = 0x104C11DB7;  // P, bit j the coefficient of x^j

// x^n mod P, bit j the coefficient of x^j.
constexpr std::uint64_t x_to_the_mod_p(unsigned n) {
  std::uint64_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & (std::uint64_t{1} << 32)) r ^= kGenerator;
  }
  return r;
}

// The quotient of x^64 divided by P, bit j the coefficient of x^j.
constexpr std::uint64_t x64_over_p() {
  std::uint64_t quotient = 0, rest = 0;
  for (unsigned i = 0; i <= 64; ++i) {
    rest = (rest << 1) | (i == 0 ? 1 : 0);
    quotient <<= 1;
    if (rest & (std::uint64_t{1} << 32)) {
      rest ^= kGenerator;
      quotient |= 1;
    }
  }
  return quotient;
}

// A polynomial of degree below 64 with bit j the coefficient of x^j, as a
// 64-bit half holds it (bit i the coefficient of x^(63 - i)).
constexpr std::uint64_t as_half(std::uint64_t v) {
  std::uint64_t r = 0;
  for (unsigned i = 0; i < 64; ++i) r |= ((v >> i) & 1) << (63 - i);
  return r;
}

// The multipliers that carry a 128-bit block `bits` further on.
struct Fold {
  std::uint64_t high;  // for the block's first half, its higher powers
  std::uint64_t low;
};
constexpr Fold fold_by(unsigned bits) {
  return {as_half(x_to_the_mod_p(64 + bits - 1)), as_half(x_to_the_mod_p(bits - 1))};
}

// For a last partial block of r bytes, r = 1 ... 15: the fold by its length.
constexpr std::array<Fold, 16> kPartialFolds = [] {
  std::array<Fold, 16> folds{};
  for (unsigned r = 1; r < folds.size(); ++r) folds[r] = fold_by(8 * r);
  return folds;
}();

// Sixteen zero bytes, then sixteen 0xFF: loaded at r, a mask of the last r
// bytes of a block.
alignas(32) constexpr std::array<std::uint8_t, 32> kLastBytesMask = [] {
  std::array<std::uint8_t, 32> mask{};
  for (unsigned i = 16; i < mask.size(); ++i) mask[i] = 0xFF;
  return mask;
}();

#define VELMORA_WIDE_CLMUL_TARGET __attribute__((target("avx512f,avx512vl,vpclmulqdq,pclmul,sse4.1")))

VELMORA_WIDE_CLMUL_TARGET inline __m128i half_pair(Fold f) {
  return _mm_set_epi64x(static_cast<long long>(f.low), static_cast<long long>(f.high));
}
VELMORA_WIDE_CLMUL_TARGET inline __m512i lane_pairs(Fold lane0, Fold lane1, Fold lane2, Fold lane3) {
  const auto v = [](std::uint64_t half) { return static_cast<long long>(half); };
  return _mm512_set_epi64(v(lane3.low), v(lane3.high), v(lane2.low), v(lane2.high), v(lane1.low), v(lane1.high),
                          v(lane0.low), v(lane0.high));
}
VELMORA_WIDE_CLMUL_TARGET inline __m128i fold(__m128i x, __m128i by) {
  return _mm_xor_si128(_mm_clmulepi64_si128(x, by, 0x00), _mm_clmulepi64_si128(x, by, 0x11));
}
VELMORA_WIDE_CLMUL_TARGET inline __m512i fold(__m512i x, __m512i by) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(x, by, 0x00), _mm512_clmulepi64_epi128(x, by, 0x11));
}
VELMORA_WIDE_CLMUL_TARGET inline __m128i load16(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
VELMORA_WIDE_CLMUL_TARGET inline __m128i half_vector(std::uint64_t half) {
  return _mm_cvtsi64_si128(static_cast<long long>(half));
}

// The remainder of block X times x^32 divided by P, bit i the coefficient of
// x^(31 - i): the CRC before its final inversion.
VELMORA_WIDE_CLMUL_TARGET inline std::uint32_t remainder(__m128i x) {
  // X x^32 = H x^96 + L x^32: at most 96 bits once H x^96 is taken mod P.
  constexpr std::uint64_t k96 = as_half(x_to_the_mod_p(95)), k64 = as_half(x_to_the_mod_p(63));
  const __m128i z =
      _mm_xor_si128(_mm_clmulepi64_si128(x, half_vector(k96), 0x00), _mm_bslli_si128(_mm_bsrli_si128(x, 8), 4));
  // Its top 32 bits times x^64 taken mod P leave W, 64 bits, in the second half.
  const __m128i w_half = _mm_xor_si128(_mm_clmulepi64_si128(z, half_vector(k64), 0x00), z);
  const auto w = static_cast<std::uint64_t>(_mm_extract_epi64(w_half, 1));
  // W = U x^32 + V: U x^32 mod P is the low 32 bits of q P, where q, the
  // quotient, is the top half of U times (x^64 / P).
  constexpr std::uint64_t quotient = as_half(x64_over_p()), generator = as_half(kGenerator);
  const __m128i u_mu = _mm_clmulepi64_si128(half_vector(w & 0xFFFFFFFF), half_vector(quotient), 0x00);
  // q times x sits in bits 31-62 of the first half.
  const std::uint64_t q = static_cast<std::uint64_t>(_mm_cvtsi128_si64(u_mu)) & 0x7FFFFFFF80000000;
  const __m128i qp = _mm_clmulepi64_si128(half_vector(q), half_vector(generator), 0x00);
  // q P times x^2: its low 32 coefficients are bits 94-125.
  const auto qp_high = static_cast<std::uint64_t>(_mm_extract_epi64(qp, 1));
  return static_cast<std::uint32_t>(qp_high >> 30) ^ static_cast<std::uint32_t>(w >> 32);
}

}  // namespace

bool cpu_has_wide_clmul() {
  static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
                          __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul");
  return yes;
}

VELMORA_WIDE_CLMUL_TARGET std::uint32_t crc32_wide_clmul(std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
  constexpr Fold k2048 = fold_by(2048), k512 = fold_by(512), k384 = fold_by(384), k256 = fold_by(256),
                 k128 = fold_by(128);
  // The CRC so far, uninverted, is xored into the first 32 bits.
  const __m128i start = _mm_cvtsi32_si128(static_cast<int>(~crc));
  __m128i x;
  if (n >= 64) {
    const __m512i by512 = lane_pairs(k512, k512, k512, k512);
    __m512i wide;
    if (n >= 256) {
      __m512i x0 = _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_maskz_broadcast_i32x4(1, start));
      __m512i x1 = _mm512_loadu_si512(p + 64), x2 = _mm512_loadu_si512(p + 128), x3 = _mm512_loadu_si512(p + 192);
      p += 256, n -= 256;
      const __m512i by2048 = lane_pairs(k2048, k2048, k2048, k2048);
      for (; n >= 256; p += 256, n -= 256) {
        x0 = _mm512_xor_si512(fold(x0, by2048), _mm512_loadu_si512(p));
        x1 = _mm512_xor_si512(fold(x1, by2048), _mm512_loadu_si512(p + 64));
        x2 = _mm512_xor_si512(fold(x2, by2048), _mm512_loadu_si512(p + 128));
        x3 = _mm512_xor_si512(fold(x3, by2048), _mm512_loadu_si512(p + 192));
      }
      wide = _mm512_xor_si512(fold(x0, by512), x1);
      wide = _mm512_xor_si512(fold(wide, by512), x2);
      wide = _mm512_xor_si512(fold(wide, by512), x3);
    } else {
      wide = _mm512_xor_si512(_mm512_loadu_si512(p), _mm512_maskz_broadcast_i32x4(1, start));
      p += 64, n -= 64;
    }
    for (; n >= 64; p += 64, n -= 64) wide = _mm512_xor_si512(fold(wide, by512), _mm512_loadu_si512(p));
    // The first three blocks folded onto the end of the fourth, kept as it
    // is, then all four xored together.
    const __m512i by_lane = lane_pairs(k384, k256, k128, Fold{0, 0});
    const __m512i folded = _mm512_mask_blend_epi64(0xC0, fold(wide, by_lane), wide);
    const __m512i pairs = _mm512_xor_si512(folded, _mm512_mask_shuffle_i64x2(folded, 0xFF, folded, folded, 0x4E));
    const __m512i all = _mm512_xor_si512(pairs, _mm512_mask_shuffle_i64x2(pairs, 0xFF, pairs, pairs, 0xB1));
    x = _mm512_maskz_extracti32x4_epi32(0xF, all, 0);
  } else {
    x = _mm_xor_si128(load16(p), start);
    p += 16, n -= 16;
  }
  const __m128i by128 = half_pair(k128);
  for (; n >= 16; p += 16, n -= 16) x = _mm_xor_si128(fold(x, by128), load16(p));
  if (n != 0) {
    // The last n bytes: the 16 ending with them (all read before) with the
    // others masked off, the block so far carried by n bytes.
    const __m128i last = _mm_and_si128(load16(p + n - 16), load16(kLastBytesMask.data() + n));
    x = _mm_xor_si128(fold(x, half_pair(kPartialFolds[n])), last);
  }
  return ~remainder(x);
}

}  // namespace velmora::opc
#endif
