// The row filter on SSE2, 16 bytes (4 pixels) at a time. Paeth stays in
// byte lanes: |p - a| and |p - b| are absolute byte differences, and
// |p - c| = |(a - c) + (b - c)| is their sum when a and b lie on the same
// side of c and their difference otherwise; the sum saturates at 255, which
// changes no comparison, as the other two are at most 255.
#include "raster/png/row_filter.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <array>

namespace velmora::raster {
namespace {

using Lanes = __m128i;

inline Lanes load_lanes(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const Lanes*>(p)); }

inline Lanes absolute_difference(Lanes x, Lanes y) { return _mm_or_si128(_mm_subs_epu8(x, y), _mm_subs_epu8(y, x)); }

// All ones in the lanes where x <= y (unsigned).
inline Lanes at_most(Lanes x, Lanes y) { return _mm_cmpeq_epi8(_mm_min_epu8(x, y), x); }

inline Lanes pick(Lanes mask, Lanes yes, Lanes no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

inline Lanes paeth_lanes(Lanes a, Lanes b, Lanes c) {
  const Lanes pa = absolute_difference(b, c);
  const Lanes pb = absolute_difference(a, c);
  const Lanes same_side = _mm_cmpeq_epi8(at_most(c, a), at_most(c, b));
  const Lanes pc = pick(same_side, _mm_adds_epu8(pa, pb), absolute_difference(pa, pb));
  const Lanes bc = pick(at_most(pb, pc), b, c);
  return pick(_mm_and_si128(at_most(pa, pb), at_most(pa, pc)), a, bc);
}

// (a + b) >> 1: _mm_avg_epu8 rounds up, and the odd sums lose that half
// again.
inline Lanes average_lanes(Lanes a, Lanes b) {
  const Lanes odd = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
  return _mm_sub_epi8(_mm_avg_epu8(a, b), odd);
}

// The filtered bytes i .. i + 15 of a row, for i >= 4.
template <RowFilter filter>
inline Lanes filtered_lanes(const std::uint8_t* row, const std::uint8_t* prior, std::size_t i) {
  const Lanes x = load_lanes(row + i);
  if constexpr (filter == kUp) return _mm_sub_epi8(x, load_lanes(prior + i));
  const Lanes a = load_lanes(row + i - 4);
  if constexpr (filter == kSub) return _mm_sub_epi8(x, a);
  const Lanes b = load_lanes(prior + i);
  if constexpr (filter == kAverage) return _mm_sub_epi8(x, average_lanes(a, b));
  if constexpr (filter == kPaeth) return _mm_sub_epi8(x, paeth_lanes(a, b, load_lanes(prior + i - 4)));
}

// Per 64-bit half, the sum of min(v, 256 - v) over the bytes v.
inline Lanes cost_lanes(Lanes v) {
  const Lanes zero = _mm_setzero_si128();
  return _mm_sad_epu8(_mm_min_epu8(v, _mm_sub_epi8(zero, v)), zero);
}

inline std::uint64_t lanes_total(Lanes sums) {
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}

// The sums of all four filters over the row, by filter type, from one
// pass: the four share their loads, and a stretch where the row, its left
// neighbours and the row above are all equal (blank canvas) adds 0 to every
// sum and is skipped.
std::array<std::uint64_t, 5> sse2_costs(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n) {
  std::array<std::uint64_t, 5> sums{};
  std::size_t i = 0;
  auto scalar = [&](std::size_t at) {
    sums[kUp] += filter_cost_of(filtered_byte<kUp>(row, prior, at));
    sums[kSub] += filter_cost_of(filtered_byte<kSub>(row, prior, at));
    sums[kAverage] += filter_cost_of(filtered_byte<kAverage>(row, prior, at));
    sums[kPaeth] += filter_cost_of(filtered_byte<kPaeth>(row, prior, at));
  };
  for (; i < n && i < 4; ++i) scalar(i);
  Lanes up = _mm_setzero_si128(), sub = up, average = up, paeth = up;
  for (; i + 16 <= n; i += 16) {
    const Lanes x = load_lanes(row + i), a = load_lanes(row + i - 4), b = load_lanes(prior + i);
    const Lanes c = load_lanes(prior + i - 4);
    const Lanes differ = _mm_or_si128(_mm_or_si128(_mm_xor_si128(x, a), _mm_xor_si128(x, b)), _mm_xor_si128(x, c));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(differ, _mm_setzero_si128())) == 0xffff) continue;
    up = _mm_add_epi64(up, cost_lanes(_mm_sub_epi8(x, b)));
    sub = _mm_add_epi64(sub, cost_lanes(_mm_sub_epi8(x, a)));
    average = _mm_add_epi64(average, cost_lanes(_mm_sub_epi8(x, average_lanes(a, b))));
    paeth = _mm_add_epi64(paeth, cost_lanes(_mm_sub_epi8(x, paeth_lanes(a, b, c))));
  }
  sums[kUp] += lanes_total(up);
  sums[kSub] += lanes_total(sub);
  sums[kAverage] += lanes_total(average);
  sums[kPaeth] += lanes_total(paeth);
  for (; i < n; ++i) scalar(i);
  return sums;
}

template <RowFilter filter>
void sse2_apply(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::uint8_t* out) {
  std::size_t i = 0;
  for (; i < n && i < 4; ++i) out[i] = filtered_byte<filter>(row, prior, i);
  for (; i + 16 <= n; i += 16) {
    _mm_storeu_si128(reinterpret_cast<Lanes*>(out + i), filtered_lanes<filter>(row, prior, i));
  }
  for (; i < n; ++i) out[i] = filtered_byte<filter>(row, prior, i);
}

}  // namespace

RowFilter filter_row(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::uint8_t* out) {
  const auto sums = sse2_costs(row, prior, n);
  const RowFilter filter = choose_row_filter([&](RowFilter f, std::uint64_t) { return sums[f]; });
  with_filter(filter, [&](auto c) { sse2_apply<c.value>(row, prior, n, out); });
  return filter;
}

}  // namespace velmora::raster
#endif
