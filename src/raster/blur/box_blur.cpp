#include "raster/blur/box_blur.hpp"

#include <algorithm>
#include <vector>

namespace velmora::raster {
namespace {

struct Sums {
  std::uint32_t c[4] = {0, 0, 0, 0};
  void add(std::uint32_t pixel, std::uint32_t times = 1) {
    for (int i = 0; i < 4; ++i) c[i] += ((pixel >> (8 * i)) & 0xFFu) * times;
  }
  void remove(std::uint32_t pixel) {
    for (int i = 0; i < 4; ++i) c[i] -= (pixel >> (8 * i)) & 0xFFu;
  }
};

// Writes `source` (rows x columns) into `target` transposed.
void transpose(const std::uint32_t* source, std::uint32_t* target, std::size_t rows, std::size_t columns) {
  constexpr std::size_t block = 32;
  for (std::size_t r0 = 0; r0 < rows; r0 += block) {
    for (std::size_t c0 = 0; c0 < columns; c0 += block) {
      const std::size_t r1 = std::min(rows, r0 + block), c1 = std::min(columns, c0 + block);
      for (std::size_t r = r0; r < r1; ++r) {
        for (std::size_t c = c0; c < c1; ++c) target[c * rows + r] = source[r * columns + c];
      }
    }
  }
}

}  // namespace

void box_blur_pass(const std::uint32_t* source, std::uint32_t* target, std::size_t row_length, std::size_t row_count,
                   std::uint32_t radius) {
  if (row_length == 0) return;
  const std::size_t n = row_length, r = radius;
  const std::uint32_t divisor = 2 * radius + 1;
  for (std::size_t row = 0; row < row_count; ++row) {
    const std::uint32_t* in = source + row * n;
    std::uint32_t* out = target + row * n;
    Sums sums;
    sums.add(in[0], radius + 1);
    for (std::size_t j = 1; j <= r; ++j) sums.add(in[std::min(j, n - 1)]);
    for (std::size_t k = 0; k < n; ++k) {
      std::uint32_t pixel = 0;
      for (int i = 0; i < 4; ++i) pixel |= ((sums.c[i] + radius) / divisor) << (8 * i);
      out[k] = pixel;
      sums.add(in[std::min(k + r + 1, n - 1)]);
      sums.remove(in[k >= r ? k - r : 0]);
    }
  }
}

void box_blur(std::span<std::uint32_t> pixels, std::size_t width, std::size_t height, std::uint32_t radius) {
  if (radius == 0 || width == 0 || height == 0) return;
  std::vector<std::uint32_t> scratch(width * height);
  for (int round = 0; round < 3; ++round) {
    box_blur_pass(pixels.data(), scratch.data(), width, height, radius);
    transpose(scratch.data(), pixels.data(), height, width);
    box_blur_pass(pixels.data(), scratch.data(), height, width, radius);
    transpose(scratch.data(), pixels.data(), width, height);
  }
}

}  // namespace velmora::raster
