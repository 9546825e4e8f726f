#pragma once
// Decoded pictures of a presentation, shared across its renders, first in
// first out within a byte capacity.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>

#include "raster/pixels.hpp"

namespace velmora::raster {

// Premultiplied pixels (an ARGB32 surface whose rows are exactly 4 x width
// bytes) with the effects already applied, and the picture's intrinsic size.
struct CachedPicture {
  Surface pixels;
  std::uint32_t width = 0, height = 0;
  float intrinsic_width = 0, intrinsic_height = 0;
  std::uint64_t byte_size() const { return 4ull * width * height; }
};
using PictureRef = std::shared_ptr<const CachedPicture>;

struct PictureKey {
  std::uint64_t content_hash = 0;
  std::uint64_t effects_hash = 0;
  auto operator<=>(const PictureKey&) const = default;
};

class PictureCache {
 public:
  static constexpr std::uint64_t default_capacity = 536'870'912;

  explicit PictureCache(std::uint64_t capacity_bytes = default_capacity) : capacity_(capacity_bytes) {}

  PictureRef find(const PictureKey& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
  }
  // Evicts the oldest entries until the picture fits, then keeps it.
  void insert(const PictureKey& key, PictureRef picture) {
    if (entries_.contains(key)) return;
    while (!order_.empty() && bytes_used_ + picture->byte_size() > capacity_) {
      bytes_used_ -= entries_.at(order_.front())->byte_size();
      entries_.erase(order_.front());
      order_.pop_front();
    }
    bytes_used_ += picture->byte_size();
    order_.push_back(key);
    entries_.emplace(key, std::move(picture));
  }
  std::uint64_t bytes_used() const { return bytes_used_; }
  std::size_t size() const { return entries_.size(); }

 private:
  std::uint64_t capacity_;
  std::uint64_t bytes_used_ = 0;
  std::deque<PictureKey> order_;
  std::map<PictureKey, PictureRef> entries_;
};

}  // namespace velmora::raster
