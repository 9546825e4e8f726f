#pragma once
// The shaping cache: shaped runs kept by text, features, face and size in two
// generations. When the current generation is full it becomes the previous
// one; an entry found in the previous generation moves back, so runs in use
// survive and runs unused for two rollovers are dropped.
//
// A generation keeps each entry, its key and its glyphs, as one record in
// blocks of memory that it fills one after another, and finds the records
// through an open-addressed table of their hashes. Storing a run takes no
// allocation of its own, and the records of runs shaped one after another
// lie side by side; a record taken out stays in its block until the
// generation is dropped.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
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

// A key as views of its parts, which a look-up reads in place. The size
// takes part by its bit pattern: 12.0 and 12.000001 are two keys.
struct ShapingKeyView {
  std::string_view text;
  std::span<const OpenTypeFeature> features;
  FontId font_id = 0;
  std::uint32_t size_bits = 0;

  // The bytes the key counts for: its text and 8 per feature.
  std::uint64_t key_bytes() const { return text.size() + 8 * std::uint64_t{features.size()}; }
};

// The key's hash, keyed by secrets drawn once per process.
std::size_t shaping_key_hash(const ShapingKeyView& key);

// A key that holds its parts.
struct ShapingKey {
  std::string text;
  std::vector<OpenTypeFeature> features;
  FontId font_id = 0;
  std::uint32_t size_bits = 0;

  bool operator==(const ShapingKey& other) const = default;
  ShapingKeyView view() const { return {text, features, font_id, size_bits}; }
  std::uint64_t key_bytes() const { return view().key_bytes(); }
};

// An entry as a generation keeps it: a header followed by its glyphs, its
// features and its text.
class ShapingRecord {
 public:
  std::span<const ShapedGlyph> glyphs() const { return {reinterpret_cast<const ShapedGlyph*>(this + 1), glyph_count_}; }
  ShapingKeyView key() const { return {{text(), text_size_}, {features(), feature_count_}, font_id_, size_bits_}; }

 private:
  friend class ShapingEntries;

  const OpenTypeFeature* features() const {
    return reinterpret_cast<const OpenTypeFeature*>(reinterpret_cast<const ShapedGlyph*>(this + 1) + glyph_count_);
  }
  const char* text() const { return reinterpret_cast<const char*>(features() + feature_count_); }
  bool holds(const ShapingKeyView& key, std::size_t hash) const;

  std::size_t hash_ = 0;
  FontId font_id_ = 0;
  std::uint32_t size_bits_ = 0;
  std::uint32_t text_size_ = 0;
  std::uint32_t feature_count_ = 0;
  std::uint32_t glyph_count_ = 0;
  std::uint32_t unused_ = 0;
};
static_assert(sizeof(ShapingRecord) % alignof(ShapedGlyph) == 0 && alignof(ShapingRecord) >= alignof(ShapedGlyph));
static_assert(alignof(OpenTypeFeature) <= alignof(ShapedGlyph) && sizeof(ShapedGlyph) % alignof(OpenTypeFeature) == 0);

// The entries of a generation, each under a key that no other entry has.
class ShapingEntries {
 public:
  ShapingEntries() = default;
  ShapingEntries(ShapingEntries&& other) noexcept;
  ShapingEntries& operator=(ShapingEntries&& other) noexcept;
  ShapingEntries(const ShapingEntries&) = delete;
  ShapingEntries& operator=(const ShapingEntries&) = delete;
  ~ShapingEntries() = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // Hands every entry to `visit`, in no particular order.
  template <typename Visit>
  void for_each(Visit&& visit) const {
    for (const Slot& slot : slots_) {
      if (slot.record != nullptr) visit(*slot.record);
    }
  }

  // The entry under the key, whose hash is given, or null.
  const ShapingRecord* find(const ShapingKeyView& key, std::size_t hash) const;
  // Takes the entry under the key out and returns it, or null when there is
  // none; it stays readable until these entries are dropped.
  const ShapingRecord* take(const ShapingKeyView& key, std::size_t hash);
  // Keeps the glyphs under the key, replacing the entry under an equal key,
  // whose glyph count `replaced` is then set to.
  const ShapingRecord& put(const ShapingKeyView& key, std::size_t hash, std::span<const ShapedGlyph> glyphs,
                           std::optional<std::size_t>& replaced);

 private:
  struct Slot {
    std::size_t hash = 0;
    const ShapingRecord* record = nullptr;
  };

  // The slot holding the key's entry, or the empty slot where its probe
  // ends.
  std::size_t slot_of(const ShapingKeyView& key, std::size_t hash) const;
  void grow();
  // Room for a record of `bytes` bytes, a multiple of the records'
  // alignment.
  std::byte* room(std::size_t bytes);

  std::vector<Slot> slots_;  // a power of two of them, at most half taken
  std::size_t size_ = 0;
  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* free_ = nullptr;  // the unused end of the block being filled
  std::size_t free_bytes_ = 0;
};

struct ShapingGeneration {
  ShapingEntries entries;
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
// returns it, or null. It stays readable until the generation is dropped.
const ShapingRecord* take_shaping_record(ShapingGeneration& generation, const ShapingKeyView& key, std::size_t hash);

// Inserts an entry into the current generation, rolling the generations over
// first when the entry would pass one of the generation's limits, and
// replacing an entry with an equal key; returns the entry's glyphs. The
// glyphs may be those of an entry of the previous generation.
std::span<const ShapedGlyph> insert_shaping_record(ShapingCache& cache, const ShapingKeyView& key, std::size_t hash,
                                                   std::span<const ShapedGlyph> glyphs);

// The same for keys and glyphs held as values.
std::optional<std::vector<ShapedGlyph>> take_shaping_cache_entry(ShapingGeneration& generation, const ShapingKey& key);
std::span<const ShapedGlyph> insert_shaping_cache(ShapingCache& cache, const ShapingKey& key,
                                                  std::span<const ShapedGlyph> glyphs);

}  // namespace velmora::text
