#include "raster/png/deflate.hpp"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace velmora::raster {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The stream inflated by libdeflate, which also checks the Adler-32; empty
// with a failure when it does not inflate to exactly expected_size bytes.
Bytes inflate(const Bytes& stream, std::size_t expected_size) {
  Bytes out(expected_size);
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  std::size_t actual = 0;
  const auto result = libdeflate_zlib_decompress(d, stream.data(), stream.size(), out.data(), out.size(), &actual);
  libdeflate_free_decompressor(d);
  EXPECT_EQ(result, LIBDEFLATE_SUCCESS);
  EXPECT_EQ(actual, expected_size);
  return result == LIBDEFLATE_SUCCESS ? out : Bytes{};
}

Bytes random_bytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(ZlibCompress, InflatesBackExactly) {
  struct Case {
    const char* name;
    Bytes data;
    std::size_t stride;
  };
  const Bytes noise = random_bytes(32768, 1);
  const Bytes far = random_bytes(40000, 2);
  Bytes rows;  // 20 rows of 101 bytes, each the one above with a few bytes changed
  {
    Bytes row = random_bytes(101, 4);
    std::mt19937 random(5);
    for (int y = 0; y < 20; ++y) {
      row[random() % row.size()] ^= 0x5a;
      rows.insert(rows.end(), row.begin(), row.end());
    }
  }
  Bytes pixels;  // one pixel repeated, then a gradient of pixels
  for (int i = 0; i < 500; ++i) pixels.insert(pixels.end(), {10, 20, 30, 255});
  for (int i = 0; i < 500; ++i) pixels.insert(pixels.end(), {static_cast<std::uint8_t>(i), 0, 1, 255});
  const Case cases[] = {
      {"empty", {}, 0},
      {"one byte", {7}, 0},
      {"three bytes, shorter than any match", {1, 1, 1}, 0},
      {"run far longer than the longest match", Bytes(100'000, 0), 0},
      {"noise, stored in several blocks", random_bytes(200'000, 6), 0},
      {"a copy exactly one window back", concat({noise, noise}), 0},
      {"a copy beyond the window", concat({far, far}), 0},
      {"rows like the row above", rows, 101},
      {"repeated pixels", pixels, 4001},
      {"noise, a long run, noise", concat({random_bytes(70'000, 7), Bytes(300'000, 255), random_bytes(5, 8)}), 0},
      {"row distance beyond the window", concat({far, far}), 40000},
  };
  for (const Case& c : cases) {
    const Bytes stream = zlib_compress(c.data, c.stride);
    ASSERT_GE(stream.size(), 6u) << c.name;
    EXPECT_EQ(stream[0], 0x78) << c.name;
    EXPECT_EQ((stream[0] * 256 + stream[1]) % 31, 0) << c.name;
    EXPECT_EQ(inflate(stream, c.data.size()), c.data) << c.name;
    // Never much more than the stored form: 5 bytes for each stored piece
    // (a block of at most 32,768 tokens, cut at 65,535 bytes) besides the
    // zlib header and trailer.
    const std::size_t n = c.data.size();
    EXPECT_LE(stream.size(), n + 5 * (n / 65535 + n / 32768 + 2) + 6) << c.name;
    EXPECT_EQ(zlib_compress(c.data, c.stride), stream) << c.name;
  }
}

TEST(ZlibCompress, RepetitionCompressesWell) {
  struct Case {
    const char* name;
    Bytes data;
    std::size_t stride, at_most;
  };
  Bytes rows;  // 100 identical rows of 4,001 random bytes
  const Bytes row = random_bytes(4001, 9);
  for (int y = 0; y < 100; ++y) rows.insert(rows.end(), row.begin(), row.end());
  const Case cases[] = {
      {"a megabyte of zeros", Bytes(1 << 20, 0), 0, 1500},
      {"identical rows cost little past the first", rows, 4001, 4001 + 100 * 30},
  };
  for (const Case& c : cases) {
    const Bytes stream = zlib_compress(c.data, c.stride);
    EXPECT_LE(stream.size(), c.at_most) << c.name;
    EXPECT_EQ(inflate(stream, c.data.size()), c.data) << c.name;
  }
}

// Random filtered-looking rows: each row is a random mix of copies of the
// row above, runs of one byte, repeated pixels and noise.
TEST(ZlibCompress, RandomRowsRoundTrip) {
  std::mt19937 random(11);
  for (int iteration = 0; iteration < 300; ++iteration) {
    const std::size_t stride = 1 + random() % 300;
    const std::size_t height = 1 + random() % 40;
    Bytes data(stride * height);
    for (std::size_t y = 0; y < height; ++y) {
      std::uint8_t* row = data.data() + y * stride;
      for (std::size_t x = 0; x < stride;) {
        const std::size_t span = std::min<std::size_t>(stride - x, 1 + random() % 64);
        const std::uint32_t kind = random() % 4;
        for (std::size_t k = x; k < x + span; ++k) {
          switch (kind) {
            case 0:
              row[k] = y > 0 ? row[k - stride] : 0;
              break;
            case 1:
              row[k] = static_cast<std::uint8_t>(iteration);
              break;
            case 2:
              row[k] = k >= 4 ? row[k - 4] : 9;
              break;
            default:
              row[k] = static_cast<std::uint8_t>(random());
          }
        }
        x += span;
      }
    }
    ASSERT_EQ(inflate(zlib_compress(data, stride), data.size()), data) << "iteration " << iteration;
  }
}

}  // namespace
}  // namespace velmora::raster
