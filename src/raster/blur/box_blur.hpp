#pragma once
// The shadow blur: three box passes per axis, each a running sum, so the cost
// does not depend on the radius and the profile is close to a Gaussian.
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::raster {

inline constexpr std::uint32_t max_blur_radius = 128;

// One box pass over `row_count` rows of `row_length` pixels (four bytes each,
// every byte blurred alike): output k is the rounded-down mean of source
// pixels k - radius .. k + radius, indices held within the row.
void box_blur_pass(const std::uint32_t* source, std::uint32_t* target, std::size_t row_length, std::size_t row_count,
                   std::uint32_t radius);

// Six passes, horizontal and vertical alternately, over a width x height
// pixmap with rows of exactly `width` words.
void box_blur(std::span<std::uint32_t> pixels, std::size_t width, std::size_t height, std::uint32_t radius);

}  // namespace velmora::raster
