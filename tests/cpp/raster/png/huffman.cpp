#include "raster/png/huffman.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace velmora::raster {
namespace {

using Counts = std::vector<std::uint32_t>;

Counts fibonacci(int n) {
  Counts out{1, 1};
  while (static_cast<int>(out.size()) < n) out.push_back(out[out.size() - 1] + out[out.size() - 2]);
  out.resize(n);
  return out;
}

TEST(HuffmanLengths, ValidCodesWithinTheLimit) {
  struct Case {
    const char* name;
    Counts freq;
    int limit;
    std::vector<std::uint8_t> expected;  // empty: only the general checks
  };
  Counts gaps(30, 0);
  gaps[3] = 5;
  gaps[17] = 5;
  gaps[29] = 10;
  Counts dyadic{1, 1};
  for (int k = 1; k < 15; ++k) dyadic.push_back(1u << k);
  const Case cases[] = {
      {"nothing used", Counts(19, 0), 7, std::vector<std::uint8_t>(19, 0)},
      {"one symbol", {0, 0, 9}, 15, {0, 0, 1}},
      {"two symbols", {4, 0, 1000}, 15, {1, 0, 1}},
      {"gaps stay zero", gaps, 15, {0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                    0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"powers of two fill the limit exactly", dyadic, 15, {15, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"286 equal counts", Counts(286, 3), 15, {}},
      {"fibonacci counts past 15 bits", fibonacci(30), 15, {}},
      {"fibonacci counts past 7 bits", fibonacci(19), 7, {}},
      {"huge counts", {0xffffffffu, 0xffffffffu, 1, 1, 1}, 15, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> lengths(c.freq.size(), 99);
    huffman_lengths(c.freq, c.limit, lengths);
    if (!c.expected.empty()) {
      EXPECT_EQ(lengths, c.expected) << c.name;
    }
    int used = 0;
    double kraft = 0;
    for (std::size_t s = 0; s < c.freq.size(); ++s) {
      EXPECT_EQ(lengths[s] == 0, c.freq[s] == 0) << c.name << " symbol " << s;
      EXPECT_LE(lengths[s], c.limit) << c.name << " symbol " << s;
      if (lengths[s] == 0) continue;
      ++used;
      kraft += 1.0 / static_cast<double>(1u << lengths[s]);
    }
    // Every code of two or more symbols is complete.
    if (used >= 2) {
      EXPECT_EQ(kraft, 1.0) << c.name;
    }
    std::vector<std::uint8_t> again(c.freq.size());
    huffman_lengths(c.freq, c.limit, again);
    EXPECT_EQ(again, lengths) << c.name;
  }
}

}  // namespace
}  // namespace velmora::raster
