#pragma once
// A fast single-pass zlib writer for filtered image rows.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velmora::raster {

// The zlib stream of data. Matching is greedy: at each position the previous
// byte, the previous pixel (4 bytes back), the same place one row up
// (`stride` bytes back, 0 for none) and the last position with the same four
// bytes (a small hash) are tried, and the longest match of at least 4 bytes
// is taken; positions inside a match are not indexed, so long runs cost
// little. Each block of tokens gets its own Huffman codes, or is stored when
// that is smaller. The output depends on nothing but the arguments.
std::vector<std::uint8_t> zlib_compress(std::span<const std::uint8_t> data, std::size_t stride);

}  // namespace velmora::raster
