#include "text/paragraph_cache.hpp"

namespace velmora::text {
std::uint64_t ParagraphCache::entry_size(std::string_view key, const std::vector<TextLine>& lines) {
  std::uint64_t size = 2 * std::uint64_t{key.size()};
  for (const TextLine& line : lines) {
    size += sizeof(TextLine) + sizeof(CaretStop) * std::uint64_t{line.caret_stops.size()};
    for (const GlyphRun& run : line.runs) {
      size += sizeof(GlyphRun) + run.text.size() + run.font_family.size() + run.color.size() +
              sizeof(PositionedGlyph) * std::uint64_t{run.glyphs.size()};
    }
  }
  return size;
}

std::shared_ptr<const ParagraphLayoutResult> ParagraphCache::lookup(std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  return it == entries_.end() ? nullptr : it->second.result;
}

void ParagraphCache::offer(std::string key, std::shared_ptr<const ParagraphLayoutResult> result) {
  const std::uint64_t size = entry_size(key, result->lines);
  if (size > budget) return;
  std::lock_guard lock(mutex_);
  const auto [placed, inserted] = entries_.try_emplace(std::move(key), Entry{std::move(result), size});
  if (!inserted) return;
  total_ += size;
  order_.push_back(&placed->first);
  while (total_ > budget && !order_.empty()) {
    if (auto it = entries_.find(*order_.front()); it != entries_.end()) {
      total_ -= it->second.size;
      entries_.erase(it);
    }
    order_.pop_front();
  }
}

void ParagraphCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  order_.clear();
  total_ = 0;
}

std::size_t ParagraphCache::entry_count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::uint64_t ParagraphCache::stored_size() const {
  std::lock_guard lock(mutex_);
  return total_;
}

}  // namespace velmora::text
