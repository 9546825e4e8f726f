#pragma once
// Whole results of text-body line layout, kept by a byte key that captures
// every input of the layout. Entries are counted by an estimate of the memory
// they hold; past the budget the oldest entries leave first, whether or not
// they were used since.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/text_line.hpp"

namespace velmora::text {

struct ParagraphLayoutResult {
  std::vector<TextLine> lines;
  float content_height = 0;

  bool operator==(const ParagraphLayoutResult&) const = default;
};

class ParagraphCache {
 public:
  static constexpr std::uint64_t budget = 16'777'216;

  // The memory an entry under `key` holding `lines` is counted for.
  static std::uint64_t entry_size(std::string_view key, const std::vector<TextLine>& lines);

  // A copy of the stored result.
  std::optional<ParagraphLayoutResult> lookup(std::string_view key) const;
  // Stores a copy of the result under the key, which the cache takes over,
  // unless the entry alone passes the budget or the key is already held;
  // then evicts the oldest entries while the budget is passed.
  void offer(std::string key, const ParagraphLayoutResult& result);
  void clear();

  std::size_t entry_count() const;
  std::uint64_t stored_size() const;

 private:
  // The result is kept as one flat image of its records, which takes one
  // allocation to store however many lines and runs it has.
  struct Entry {
    std::string image;
    std::uint64_t size = 0;
  };
  struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
  };

  // Entries are shared so that a lookup reads the lines after releasing the
  // lock, and nothing but the map's own bookkeeping runs while it is held.
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<const Entry>, KeyHash, std::equal_to<>> entries_;
  // The keys in the order they were stored, each the key of its entry in
  // the map, whose elements stay in place until erased.
  std::deque<const std::string*> order_;
  std::uint64_t total_ = 0;
};

}  // namespace velmora::text
