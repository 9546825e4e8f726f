#pragma once
// The shaping cache: shaped runs kept by text, features, face and size in two
// generations. When the current generation is full it becomes the previous
// one; an entry found in the previous generation moves back, so runs in use
// survive and runs unused for two rollovers are dropped.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "text/exclusive_use.hpp"

namespace velmora::text {

using FontId = std::uint32_t;

// An OpenType feature switched for the whole run: its 4-character tag and
// value.
struct OpenTypeFeature {
  std::array<char, 4> tag;
  std::uint32_t value = 0;

  bool operator==(const OpenTypeFeature&) const = default;
};

// One shaped glyph. cluster is the byte offset, in the run's UTF-8 text, of
// the character that starts the glyph's cluster; the rest are pixels. A
// trivial type, so that lists of glyphs are sized and copied as blocks of
// bytes; a glyph made with {} or added to a list by its size is all zeros.
struct ShapedGlyph {
  std::uint32_t glyph_id;
  std::uint32_t cluster;
  float x_advance;
  float x_offset;
  float y_offset;

  bool operator==(const ShapedGlyph&) const = default;
};
static_assert(std::is_trivial_v<ShapedGlyph>);

// The size takes part by its bit pattern: 12.0 and 12.000001 are two keys.
struct ShapingKey {
  std::string text;
  std::vector<OpenTypeFeature> features;
  FontId font_id = 0;
  std::uint32_t size_bits = 0;
  // The key's hash once it has been computed (0 before), so that a key looked
  // up, taken out and inserted is hashed once.
  mutable std::size_t hash = 0;

  bool operator==(const ShapingKey& other) const {
    return font_id == other.font_id && size_bits == other.size_bits && text == other.text && features == other.features;
  }
  // The bytes the key counts for: its text and 8 per feature.
  std::uint64_t key_bytes() const { return text.size() + 8 * std::uint64_t{features.size()}; }
};

struct ShapingKeyHash {
  std::size_t operator()(const ShapingKey& key) const;
};

struct ShapingGeneration {
  std::unordered_map<ShapingKey, std::vector<ShapedGlyph>, ShapingKeyHash> entries;
  std::uint64_t key_bytes = 0;
  std::uint64_t glyphs = 0;
};

struct ShapingCache {
  // Per generation.
  static constexpr std::size_t max_entries = 4096;
  static constexpr std::uint64_t max_key_bytes = 8'388'608;
  static constexpr std::uint64_t max_glyphs = 1'000'000;
  // Per entry.
  static constexpr std::size_t max_text_bytes = 65'536;
  static constexpr std::size_t max_features = 64;
  static constexpr std::size_t max_entry_glyphs = 65'536;

  ShapingGeneration current;
  ShapingGeneration previous;
  ExclusiveUse use;
};

// Removes the key's entry from the generation, taking its counts off, and
// returns its glyphs.
std::optional<std::vector<ShapedGlyph>> take_shaping_cache_entry(ShapingGeneration& generation, const ShapingKey& key);

// Inserts an entry into the current generation, rolling the generations over
// first when the entry would pass one of the generation's limits, and
// replacing an entry with an equal key; returns the entry's glyphs.
const std::vector<ShapedGlyph>& insert_shaping_cache(ShapingCache& cache, ShapingKey key,
                                                     std::vector<ShapedGlyph> glyphs);

}  // namespace velmora::text
