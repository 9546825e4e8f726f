#pragma once
// Whole results of text-body line layout, kept by a byte key that captures
// every input of the layout. Entries are counted by an estimate of the memory
// they hold; past the budget the oldest entries leave first, whether or not
// they were used since.
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "text/keyed_hash.hpp"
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

  // The stored result, shared with every caller it was handed to; null when
  // the key is not held.
  std::shared_ptr<const ParagraphLayoutResult> lookup(std::string_view key) const;
  // Keeps the result under the key, both of which the cache takes over,
  // unless the entry alone passes the budget or the key is already held;
  // then evicts the oldest entries while the budget is passed.
  void offer(std::string key, std::shared_ptr<const ParagraphLayoutResult> result);
  void clear();

  std::size_t entry_count() const;
  std::uint64_t stored_size() const;

 private:
  // Results are never changed once stored, so the cache keeps the one its
  // first caller holds and hands that out, without copying it either way.
  struct Entry {
    std::shared_ptr<const ParagraphLayoutResult> result;
    std::uint64_t size = 0;
  };

  // Nothing but the map's own bookkeeping runs while the lock is held.
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Entry, KeyedHash, std::equal_to<>> entries_;
  // The keys in the order they were stored, each the key of its entry in
  // the map, whose elements stay in place until erased.
  std::deque<const std::string*> order_;
  std::uint64_t total_ = 0;
};

}  // namespace velmora::text
