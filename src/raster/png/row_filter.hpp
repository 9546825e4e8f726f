#pragma once
// The per-row PNG filter (filter method 0): Up, Sub, Average and Paeth are
// tried in that order, each scored by the sum of its filtered bytes read as
// signed 8-bit values and taken by their absolute value; the smallest sum
// wins, a later filter winning a tie, and a zero sum is taken at once.
// Filter type 0 (none) is never chosen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include <utility>

namespace velmora::raster {

enum RowFilter : std::uint8_t { kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };

// Chooses the filter of a row of n bytes (4 a pixel) against the row above
// (zeros for the first row), writes the n filtered bytes to out and returns
// the filter type. Uses the processor's vector instructions where built for
// them.
RowFilter filter_row(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::uint8_t* out);

// The same choice and bytes in plain C++: the fallback on other processors,
// and the reference the vector form is held to.
RowFilter filter_row_portable(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::uint8_t* out);

// A filtered byte read as signed 8-bit, by its absolute value: the smaller
// of v and 256 - v.
inline std::uint8_t filter_cost_of(std::uint8_t v) { return v < static_cast<std::uint8_t>(-v) ? v : -v; }

// The predictor of a byte from the byte to its left, the byte above and the
// byte above the left one; branch-free, so loops over it vectorise.
template <RowFilter filter>
inline std::uint8_t predict_byte(std::uint8_t left, std::uint8_t up, std::uint8_t up_left) {
  if constexpr (filter == kSub) return left;
  if constexpr (filter == kUp) return up;
  if constexpr (filter == kAverage) return static_cast<std::uint8_t>((left + up) >> 1);
  if constexpr (filter == kPaeth) {
    const int pa = std::abs(up - up_left);                   // |p - left| with p = left + up - up_left
    const int pb = std::abs(left - up_left);                 // |p - up|
    const int pc = std::abs(left + up - up_left - up_left);  // |p - up_left|
    const std::uint8_t bc = pb <= pc ? up : up_left;
    return pa <= pb && pa <= pc ? left : bc;
  }
}

// The filtered byte at i of a row; the first pixel (4 bytes) has nothing to
// its left.
template <RowFilter filter>
inline std::uint8_t filtered_byte(const std::uint8_t* row, const std::uint8_t* prior, std::size_t i) {
  if (i < 4) return static_cast<std::uint8_t>(row[i] - predict_byte<filter>(0, prior[i], 0));
  return static_cast<std::uint8_t>(row[i] - predict_byte<filter>(row[i - 4], prior[i], prior[i - 4]));
}

// fn called with the filter as a compile-time constant.
template <typename Fn>
decltype(auto) with_filter(RowFilter filter, Fn&& fn) {
  switch (filter) {
    case kSub:
      return fn(std::integral_constant<RowFilter, kSub>{});
    case kUp:
      return fn(std::integral_constant<RowFilter, kUp>{});
    case kAverage:
      return fn(std::integral_constant<RowFilter, kAverage>{});
    case kPaeth:
      return fn(std::integral_constant<RowFilter, kPaeth>{});
  }
  std::unreachable();
}

// The choice itself, over cost(filter, bound): the filter's sum, or any
// value above bound once the sum passes it (such a filter can no longer be
// chosen).
template <typename Cost>
RowFilter choose_row_filter(Cost&& cost) {
  RowFilter best = kUp;
  std::uint64_t best_cost = cost(kUp, UINT64_MAX);
  if (best_cost == 0) return kUp;
  for (const RowFilter filter : {kSub, kAverage, kPaeth}) {
    const std::uint64_t c = cost(filter, best_cost);
    if (c <= best_cost) {
      best = filter;
      best_cost = c;
      if (c == 0) break;
    }
  }
  return best;
}

}  // namespace velmora::raster
