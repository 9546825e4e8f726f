#include "raster/png/row_filter.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace velmora::raster {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The rule written out plainly: every filter's full sum, and Paeth in its
// textbook form (the nearest of left, up and up-left to left + up - up-left).
std::uint8_t reference_predict(int type, int a, int b, int c) {
  if (type == kSub) return static_cast<std::uint8_t>(a);
  if (type == kUp) return static_cast<std::uint8_t>(b);
  if (type == kAverage) return static_cast<std::uint8_t>((a + b) / 2);
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

Bytes reference_filtered(int type, const Bytes& row, const Bytes& prior) {
  Bytes out(row.size());
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int a = i < 4 ? 0 : row[i - 4], c = i < 4 ? 0 : prior[i - 4];
    out[i] = static_cast<std::uint8_t>(row[i] - reference_predict(type, a, prior[i], c));
  }
  return out;
}

// Filter type byte followed by the filtered row.
Bytes reference_row(const Bytes& row, const Bytes& prior) {
  int best = 0;
  long best_sum = -1;
  for (const int type : {kUp, kSub, kAverage, kPaeth}) {
    long sum = 0;
    for (const std::uint8_t v : reference_filtered(type, row, prior)) sum += std::abs(static_cast<std::int8_t>(v));
    if (best_sum < 0 || sum <= best_sum) {
      best = type;
      best_sum = sum;
    }
    if (sum == 0) break;
  }
  Bytes out{static_cast<std::uint8_t>(best)};
  const Bytes filtered = reference_filtered(best, row, prior);
  out.insert(out.end(), filtered.begin(), filtered.end());
  return out;
}

using Filterer = RowFilter (*)(const std::uint8_t*, const std::uint8_t*, std::size_t, std::uint8_t*);

Bytes filter_with(Filterer filterer, const Bytes& row, const Bytes& prior) {
  Bytes out(row.size() + 1, 0xee);
  out[0] = filterer(row.data(), prior.data(), row.size(), out.data() + 1);
  return out;
}

// Row pairs of many widths (tails of every length after the 16-byte steps)
// and byte mixes: full noise, few values (frequent ties between filters),
// smooth ramps and flat colour. In the "Paeth" mixes every row byte is the
// Paeth prediction give or take one, so Paeth is chosen and its bytes are
// compared over a wide spread of (left, up, up-left) triples.
TEST(RowFilter, BothFormsFollowTheRuleExactly) {
  struct Mix {
    const char* name;
    std::function<std::uint8_t(std::size_t i, std::mt19937& random)> byte;
    bool paeth = false;
  };
  auto noise = [](std::size_t, std::mt19937& r) { return static_cast<std::uint8_t>(r()); };
  auto few = [](std::size_t, std::mt19937& r) {
    static constexpr std::array<std::uint8_t, 5> values{0, 1, 2, 128, 255};
    return values[r() % values.size()];
  };
  const Mix mixes[] = {
      {"noise", noise},
      {"few values", few},
      {"Paeth over noise", noise, true},
      {"Paeth over few values", few, true},
      {"ramp", [](std::size_t i, std::mt19937& r) { return static_cast<std::uint8_t>(i * 3 + r() % 3); }},
      {"flat", [](std::size_t i, std::mt19937&) { return static_cast<std::uint8_t>(i % 4 * 60); }},
  };
  std::mt19937 random(5);
  for (const Mix& mix : mixes) {
    for (std::size_t pixels : {1, 2, 3, 4, 5, 8, 9, 67, 300, 1025}) {
      for (int trial = 0; trial < 20; ++trial) {
        Bytes row(4 * pixels), prior(4 * pixels);
        for (std::size_t i = 0; i < row.size(); ++i) {
          row[i] = mix.byte(i, random);
          prior[i] = trial % 4 == 0 ? 0 : trial % 4 == 1 ? row[i] : mix.byte(i, random);
        }
        if (mix.paeth) {
          for (std::size_t i = 0; i < row.size(); ++i) {
            const int a = i < 4 ? 0 : row[i - 4], c = i < 4 ? 0 : prior[i - 4];
            row[i] = static_cast<std::uint8_t>(reference_predict(kPaeth, a, prior[i], c) + random() % 3 - 1);
          }
        }
        const Bytes expected = reference_row(row, prior);
        EXPECT_EQ(filter_with(filter_row_portable, row, prior), expected) << mix.name << ", " << pixels << " pixels";
        EXPECT_EQ(filter_with(filter_row, row, prior), expected) << mix.name << ", " << pixels << " pixels";
      }
    }
  }
}

}  // namespace
}  // namespace velmora::raster
