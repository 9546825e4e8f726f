#pragma once

#include <cstddef>
#include <string_view>

namespace velmora::text {

// A multiply-mix hash of bytes, 64 bytes per step, keyed by secrets drawn
// once per process: keys taken from decks must not be choosable to share a
// bucket.
std::size_t keyed_hash(std::string_view bytes);

// For hash maps with text keys. Not noexcept, so that a map keeps each key's
// hash beside it and compares hashes before whole keys.
struct KeyedHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view key) const { return keyed_hash(key); }
};

}  // namespace velmora::text
