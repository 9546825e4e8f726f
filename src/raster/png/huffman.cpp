#include "raster/png/huffman.hpp"

#include <algorithm>
#include <array>

namespace velmora::raster {

void huffman_lengths(std::span<const std::uint32_t> freq, int limit, std::span<std::uint8_t> lengths) {
  std::fill(lengths.begin(), lengths.end(), std::uint8_t{0});
  const int count = static_cast<int>(freq.size());
  std::array<std::uint32_t, kMaxHuffmanSymbols> weight{};
  std::array<std::uint16_t, kMaxHuffmanSymbols> leaves{};
  int used = 0;
  for (int s = 0; s < count; ++s) {
    if (freq[s] == 0) continue;
    weight[s] = freq[s];
    leaves[used++] = static_cast<std::uint16_t>(s);
  }
  if (used == 0) return;
  if (used == 1) {
    lengths[leaves[0]] = 1;
    return;
  }
  std::array<std::uint64_t, 2 * kMaxHuffmanSymbols> node_weight{};
  std::array<std::uint16_t, 2 * kMaxHuffmanSymbols> parent{};
  std::array<std::uint16_t, 2 * kMaxHuffmanSymbols> depth{};
  for (;;) {
    std::stable_sort(leaves.begin(), leaves.begin() + used,
                     [&](std::uint16_t a, std::uint16_t b) { return weight[a] < weight[b]; });
    // Two queues: the sorted leaves, then the internal nodes in the order
    // they are made (their weights never decrease).
    for (int i = 0; i < used; ++i) node_weight[i] = weight[leaves[i]];
    int next_leaf = 0, next_inner = used, made = used;
    auto take = [&]() {
      if (next_leaf < used && (next_inner == made || node_weight[next_leaf] <= node_weight[next_inner])) {
        return next_leaf++;
      }
      return next_inner++;
    };
    while (made < 2 * used - 1) {
      const int a = take();
      const int b = take();
      node_weight[made] = node_weight[a] + node_weight[b];
      parent[a] = parent[b] = static_cast<std::uint16_t>(made);
      ++made;
    }
    depth[made - 1] = 0;
    int deepest = 0;
    for (int k = made - 2; k >= 0; --k) {
      depth[k] = static_cast<std::uint16_t>(depth[parent[k]] + 1);
      if (k < used) deepest = std::max<int>(deepest, depth[k]);
    }
    if (deepest <= limit) {
      for (int i = 0; i < used; ++i) lengths[leaves[i]] = static_cast<std::uint8_t>(depth[i]);
      return;
    }
    for (int i = 0; i < used; ++i) weight[leaves[i]] = (weight[leaves[i]] >> 1) | 1;
  }
}

}  // namespace velmora::raster
