#include "raster/png/row_filter.hpp"

namespace velmora::raster {
namespace {

// The filter's sum over the row, or any value above bound once the sum
// passes it. The sum is checked every 256 bytes, so the inner loop stays
// free of branches.
template <RowFilter filter>
std::uint64_t portable_cost(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::uint64_t bound) {
  constexpr std::size_t kSpan = 256;
  std::uint64_t sum = 0;
  const std::size_t head = n < 4 ? n : 4;
  for (std::size_t i = 0; i < head; ++i) sum += filter_cost_of(filtered_byte<filter>(row, prior, i));
  for (std::size_t start = head; start < n && sum <= bound; start += kSpan) {
    const std::size_t end = n - start < kSpan ? n : start + kSpan;
    std::uint32_t part = 0;  // at most 128 a byte
    for (std::size_t i = start; i < end; ++i) {
      part +=
          filter_cost_of(static_cast<std::uint8_t>(row[i] - predict_byte<filter>(row[i - 4], prior[i], prior[i - 4])));
    }
    sum += part;
  }
  return sum;
}

template <RowFilter filter>
void portable_apply(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::uint8_t* out) {
  const std::size_t head = n < 4 ? n : 4;
  for (std::size_t i = 0; i < head; ++i) out[i] = filtered_byte<filter>(row, prior, i);
  for (std::size_t i = head; i < n; ++i) {
    out[i] = static_cast<std::uint8_t>(row[i] - predict_byte<filter>(row[i - 4], prior[i], prior[i - 4]));
  }
}

}  // namespace

RowFilter filter_row_portable(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::uint8_t* out) {
  const RowFilter filter = choose_row_filter([&](RowFilter f, std::uint64_t bound) {
    return with_filter(f, [&](auto c) { return portable_cost<c.value>(row, prior, n, bound); });
  });
  with_filter(filter, [&](auto c) { portable_apply<c.value>(row, prior, n, out); });
  return filter;
}

#if !defined(__SSE2__)
RowFilter filter_row(const std::uint8_t* row, const std::uint8_t* prior, std::size_t n, std::uint8_t* out) {
  return filter_row_portable(row, prior, n, out);
}
#endif

}  // namespace velmora::raster
