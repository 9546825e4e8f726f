#pragma once
// The paragraph cache's key: every input of one line layout written as bytes,
// each distinct run style once, into room kept between keys.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "render/line_layout_options.hpp"
#include "render/text_body.hpp"

namespace velmora::render {

// A key's bytes, in room kept from key to key.
class KeyBuffer {
 public:
  // Room for `n` more bytes; what is written there is kept by `claim`.
  char* room(std::size_t n) {
    if (capacity_ - size_ < n) grow(size_ + n);
    return data_.get() + size_;
  }
  void claim(const char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }
  std::string_view bytes() const { return {data_.get(), size_}; }
  // The end of the room.
  char* limit() const { return data_.get() + capacity_; }
  void clear() { size_ = 0; }
  std::size_t capacity() const { return capacity_; }

 private:
  void grow(std::size_t need) {
    const std::size_t capacity = std::max({need, 2 * capacity_, std::size_t{4096}});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<char[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// What is kept between keys: the bytes, the styles written so far and, for
// each, the number of the style that last followed it.
struct KeyScratch {
  KeyBuffer buffer;
  std::vector<const text::ResolvedRunStyle*> styles;
  std::vector<std::uint32_t> successors;
};

// The key of a layout, in the scratch's buffer until its next use.
std::string_view cache_key(KeyScratch& scratch, const TextBodyLayout& body, const TextBox& box,
                           const LineLayoutOptions& options);

}  // namespace velmora::render
