#include "text/shaping_cache.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <utility>

#include "text/keyed_hash.hpp"

namespace velmora::text {
namespace {

// Records are placed in blocks of this many bytes; a record of more than a
// quarter of them has a block of its own.
constexpr std::size_t kBlockBytes = 65'536;
// A generation's first table holds the runs of a few text bodies (a slide's
// worth) before it grows: a fresh store then lays out its first slides
// without rehashing the table at every doubling on the way.
constexpr std::size_t kFirstSlots = 1'024;

std::uint64_t subtract_floor_zero(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

std::size_t round_up(std::size_t bytes, std::size_t to) { return (bytes + to - 1) / to * to; }

}  // namespace

std::size_t shaping_key_hash(const ShapingKeyView& key) {
  std::size_t h = keyed_hash(key.text);
  const auto mix = [&h](std::uint64_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  mix((std::uint64_t{key.font_id} << 32) | key.size_bits);
  for (const OpenTypeFeature& f : key.features) {
    mix((std::uint64_t{std::bit_cast<std::uint32_t>(f.tag)} << 32) | f.value);
  }
  return h;
}

bool ShapingRecord::holds(const ShapingKeyView& key, std::size_t hash) const {
  // Features are compared by their bytes, which are their tags and values.
  // Empty lists may have no storage: nothing is compared with them.
  static_assert(sizeof(OpenTypeFeature) == 8 && std::has_unique_object_representations_v<OpenTypeFeature>);
  return hash_ == hash && font_id_ == key.font_id && size_bits_ == key.size_bits && text_size_ == key.text.size() &&
         feature_count_ == key.features.size() &&
         (text_size_ == 0 || std::memcmp(text(), key.text.data(), text_size_) == 0) &&
         (feature_count_ == 0 || std::memcmp(features(), key.features.data(), 8 * feature_count_) == 0);
}

ShapingEntries::ShapingEntries(ShapingEntries&& other) noexcept
    : slots_(std::move(other.slots_)),
      size_(std::exchange(other.size_, 0)),
      blocks_(std::move(other.blocks_)),
      free_(std::exchange(other.free_, nullptr)),
      free_bytes_(std::exchange(other.free_bytes_, 0)) {
  other.slots_.clear();
  other.blocks_.clear();
}

ShapingEntries& ShapingEntries::operator=(ShapingEntries&& other) noexcept {
  if (this != &other) {
    slots_ = std::move(other.slots_);
    size_ = std::exchange(other.size_, 0);
    blocks_ = std::move(other.blocks_);
    free_ = std::exchange(other.free_, nullptr);
    free_bytes_ = std::exchange(other.free_bytes_, 0);
    other.slots_.clear();
    other.blocks_.clear();
  }
  return *this;
}

std::size_t ShapingEntries::slot_of(const ShapingKeyView& key, std::size_t hash) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at].record != nullptr && !(slots_[at].hash == hash && slots_[at].record->holds(key, hash))) {
    at = (at + 1) & mask;
  }
  return at;
}

const ShapingRecord* ShapingEntries::find(const ShapingKeyView& key, std::size_t hash) const {
  if (size_ == 0) return nullptr;
  return slots_[slot_of(key, hash)].record;
}

const ShapingRecord* ShapingEntries::take(const ShapingKeyView& key, std::size_t hash) {
  if (size_ == 0) return nullptr;
  std::size_t at = slot_of(key, hash);
  const ShapingRecord* taken = slots_[at].record;
  if (taken == nullptr) return nullptr;
  // Later slots of the probe move back into the gap, so that every probe
  // still meets its entry before an empty slot.
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t next = (at + 1) & mask; slots_[next].record != nullptr; next = (next + 1) & mask) {
    const std::size_t home = slots_[next].hash & mask;
    // Whether `home` lies cyclically in (at, next]: the entry then stays.
    const bool stays = at < next ? (home > at && home <= next) : (home > at || home <= next);
    if (!stays) {
      slots_[at] = slots_[next];
      at = next;
    }
  }
  slots_[at] = Slot{};
  --size_;
  return taken;
}

const ShapingRecord& ShapingEntries::put(const ShapingKeyView& key, std::size_t hash,
                                         std::span<const ShapedGlyph> glyphs, std::optional<std::size_t>& replaced) {
  if (2 * (size_ + 1) > slots_.size()) grow();
  const std::size_t at = slot_of(key, hash);
  const std::size_t glyph_bytes = glyphs.size_bytes();
  const std::size_t feature_bytes = key.features.size_bytes();
  std::byte* place =
      room(round_up(sizeof(ShapingRecord) + glyph_bytes + feature_bytes + key.text.size(), alignof(ShapingRecord)));
  auto* record = new (place) ShapingRecord;
  record->hash_ = hash;
  record->font_id_ = key.font_id;
  record->size_bits_ = key.size_bits;
  record->text_size_ = static_cast<std::uint32_t>(key.text.size());
  record->feature_count_ = static_cast<std::uint32_t>(key.features.size());
  record->glyph_count_ = static_cast<std::uint32_t>(glyphs.size());
  std::byte* out = place + sizeof(ShapingRecord);
  // Empty lists may have no storage: nothing is copied from them.
  if (glyph_bytes > 0) std::memcpy(out, glyphs.data(), glyph_bytes);
  if (feature_bytes > 0) std::memcpy(out + glyph_bytes, key.features.data(), feature_bytes);
  if (!key.text.empty()) std::memcpy(out + glyph_bytes + feature_bytes, key.text.data(), key.text.size());
  if (slots_[at].record != nullptr) {
    replaced = slots_[at].record->glyph_count_;
  } else {
    ++size_;
  }
  slots_[at] = Slot{hash, record};
  return *record;
}

void ShapingEntries::grow() {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max(kFirstSlots, 2 * slots_.size())));
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.record == nullptr) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].record != nullptr) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

std::byte* ShapingEntries::room(std::size_t bytes) {
  if (bytes > kBlockBytes / 4) {
    // A block of its own; the block being filled stays open.
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(bytes));
    return blocks_.back().get();
  }
  if (bytes > free_bytes_) {
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(kBlockBytes));
    free_ = blocks_.back().get();
    free_bytes_ = kBlockBytes;
  }
  std::byte* place = free_;
  free_ += bytes;
  free_bytes_ -= bytes;
  return place;
}

const ShapingRecord* take_shaping_record(ShapingGeneration& generation, const ShapingKeyView& key, std::size_t hash) {
  const ShapingRecord* taken = generation.entries.take(key, hash);
  if (taken == nullptr) return nullptr;
  generation.key_bytes = subtract_floor_zero(generation.key_bytes, key.key_bytes());
  generation.glyphs = subtract_floor_zero(generation.glyphs, taken->glyphs().size());
  return taken;
}

std::span<const ShapedGlyph> insert_shaping_record(ShapingCache& cache, const ShapingKeyView& key, std::size_t hash,
                                                   std::span<const ShapedGlyph> glyphs) {
  // The generation a rollover drops is kept until the glyphs, which may be
  // an entry of it, are copied.
  ShapingGeneration dropped;
  ShapingGeneration& current = cache.current;
  // The counts are 64-bit sums of sizes held in memory: they cannot wrap.
  const std::uint64_t key_bytes = key.key_bytes();
  if (current.entries.size() >= ShapingCache::max_entries ||
      current.key_bytes + key_bytes > ShapingCache::max_key_bytes ||
      current.glyphs + glyphs.size() > ShapingCache::max_glyphs) {
    dropped = std::move(cache.previous);
    cache.previous = std::move(current);
    current = ShapingGeneration{};
  }
  // An entry already under the key is replaced, its counts taken off.
  std::optional<std::size_t> replaced;
  const ShapingRecord& placed = current.entries.put(key, hash, glyphs, replaced);
  if (replaced) {
    current.key_bytes = subtract_floor_zero(current.key_bytes, key_bytes);
    current.glyphs = subtract_floor_zero(current.glyphs, *replaced);
  }
  current.key_bytes += key_bytes;
  current.glyphs += glyphs.size();
  return placed.glyphs();
}

std::optional<std::vector<ShapedGlyph>> take_shaping_cache_entry(ShapingGeneration& generation, const ShapingKey& key) {
  // An empty generation holds nothing: the key's text is not hashed for it.
  if (generation.entries.empty()) return std::nullopt;
  const ShapingKeyView view = key.view();
  const ShapingRecord* taken = take_shaping_record(generation, view, shaping_key_hash(view));
  if (taken == nullptr) return std::nullopt;
  return std::vector<ShapedGlyph>(taken->glyphs().begin(), taken->glyphs().end());
}

std::span<const ShapedGlyph> insert_shaping_cache(ShapingCache& cache, const ShapingKey& key,
                                                  std::span<const ShapedGlyph> glyphs) {
  const ShapingKeyView view = key.view();
  return insert_shaping_record(cache, view, shaping_key_hash(view), glyphs);
}

}  // namespace velmora::text
