#pragma once
// Code lengths of a length-limited Huffman code, for the deflate writer.
#include <cstddef>
#include <cstdint>
#include <span>

namespace velmora::raster {

// The most symbols a code may have (the literal/length alphabet).
inline constexpr std::size_t kMaxHuffmanSymbols = 286;

// Writes the code length of every symbol into lengths (same size as freq, at
// most kMaxHuffmanSymbols): 0 for an unused symbol, otherwise at most limit,
// which must leave room for every used symbol (2^limit of them). Two or more
// used symbols get a complete code; a lone one gets length 1. When the
// optimal code is too deep the frequencies are halved (keeping them above 0)
// until it fits. The same frequencies always give the same lengths.
void huffman_lengths(std::span<const std::uint32_t> freq, int limit, std::span<std::uint8_t> lengths);

}  // namespace velmora::raster
