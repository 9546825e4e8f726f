#pragma once
// Buffers that text layout keeps between calls while they are small.
#include <cstddef>

namespace velmora::render {

// The most clusters (and glyphs) whose buffers a thread keeps between
// layouts.
inline constexpr std::size_t kKeptClusters = 65'536;

}  // namespace velmora::render
