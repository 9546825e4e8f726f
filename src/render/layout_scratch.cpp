#include "render/layout_scratch.hpp"

#include <cstddef>

#include "text/shaping_cache.hpp"

namespace velmora::render {
namespace {

// What is kept between layouts: the bytes of a key, the styles it numbers,
// the bytes of a paragraph's break table and joined text, the pieces it is
// shaped in, and the clusters (and glyphs) of a paragraph or a line.
constexpr std::size_t kKeptKeyBytes = 65'536;
constexpr std::size_t kKeptKeyStyles = 4'096;
constexpr std::size_t kKeptParagraphBytes = 65'536;
constexpr std::size_t kKeptPieces = 4'096;
constexpr std::size_t kKeptClusters = 65'536;

// A buffer whose room passed `kept` elements is given back.
template <class Buffer>
void release_past(Buffer& buffer, std::size_t kept) {
  if (buffer.capacity() > kept) buffer = Buffer();
}

}  // namespace

void LayoutScratch::release_if_large() {
  release_past(key.buffer, kKeptKeyBytes);
  release_past(key.styles, kKeptKeyStyles);
  release_past(key.successors, kKeptKeyStyles);
  release_past(breaking.breaks, kKeptParagraphBytes);
  release_past(breaking.joined, kKeptParagraphBytes);
  release_past(breaking.pieces, kKeptPieces);
  release_past(breaking.piece_glyphs, kKeptClusters);
  release_past(breaking.shaping.reordered, text::ShapingCache::max_entry_glyphs);
  release_past(breaking.shaping.window_glyphs, text::ShapingCache::max_entry_glyphs);
  release_past(clusters.clusters, kKeptClusters);
  release_past(clusters.glyphs, kKeptClusters);
  release_past(spans, kKeptClusters);
  release_past(mirror.classes, kKeptClusters);
  release_past(mirror.ltr_after, kKeptClusters);
  release_past(mirror.island, kKeptClusters);
  release_past(mirror.shift, kKeptClusters);
}

}  // namespace velmora::render
