#pragma once
// Glyph outlines in font units (y upwards), read once from a face through
// HarfBuzz's drawing callbacks and kept per presentation, first in first out.
#include <cstdint>
#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <unordered_map>

#include "raster/cairo_guard.hpp"
#include "raster/error.hpp"
#include "text/font_store.hpp"

namespace velmora::raster {

class GlyphOutlineCache {
 public:
  static constexpr std::size_t capacity = 8'192;

  struct Entry {
    std::optional<Path> outline;  // none for a glyph without geometry
    float units_per_em = 0;
  };

  // The cached entry of (face, glyph), reading the outline on a miss.
  // Failures: "glyph cache is bound to another font store", "glyph id {}
  // exceeds the font outline range", and the font store's messages.
  std::expected<const Entry*, RasterError> outline(const text::FontStore& store, text::FontId font_id,
                                                   std::uint32_t glyph_id);

  // Outlines read from font data so far.
  std::uint64_t font_reads() const { return font_reads_; }
  std::size_t size() const { return entries_.size(); }

 private:
  std::optional<std::uint64_t> bound_store_;
  std::unordered_map<std::uint64_t, Entry> entries_;
  std::deque<std::uint64_t> order_;
  std::uint64_t font_reads_ = 0;
};

}  // namespace velmora::raster
