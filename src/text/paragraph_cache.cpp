#include "text/paragraph_cache.hpp"

#include <cstring>
#include <type_traits>

namespace velmora::text {
namespace {

static_assert(std::is_trivially_copyable_v<PositionedGlyph> && std::is_trivially_copyable_v<CaretStop>);

// Writes records into a flat image: numbers and arrays of plain records by
// their bytes, strings and lists with their length first. The image is sized
// beforehand for at least what is written and trimmed by finish(), so that
// each record is a plain copy.
class ImageWriter {
 public:
  ImageWriter(std::string& out, std::size_t capacity) : out_(out) {
    // Every byte up to the trim point is written below: the room is not
    // cleared first.
    out_.resize_and_overwrite(capacity, [](char*, std::size_t n) { return n; });
    at_ = out_.data();
  }
  ImageWriter(const ImageWriter&) = delete;
  ImageWriter& operator=(const ImageWriter&) = delete;

  // Trims the image to what was written.
  void finish() { out_.resize(static_cast<std::size_t>(at_ - out_.data())); }

  template <typename T>
  void value(const T& v) {
    std::memcpy(at_, &v, sizeof(T));
    at_ += sizeof(T);
  }
  template <typename T>
  void list(const std::vector<T>& v) {
    value(std::uint64_t{v.size()});
    if (!v.empty()) std::memcpy(at_, v.data(), v.size() * sizeof(T));
    at_ += v.size() * sizeof(T);
  }
  void text(const std::string& v) {
    value(std::uint64_t{v.size()});
    if (!v.empty()) std::memcpy(at_, v.data(), v.size());
    at_ += v.size();
  }

 private:
  std::string& out_;
  char* at_ = nullptr;
};

// Reads what ImageWriter wrote, in the same order.
class ImageReader {
 public:
  explicit ImageReader(const std::string& in) : at_(in.data()) {}
  template <typename T>
  T value() {
    T v;
    std::memcpy(&v, at_, sizeof(T));
    at_ += sizeof(T);
    return v;
  }
  template <typename T>
  void list(std::vector<T>& v) {
    v.resize(value<std::uint64_t>());
    if (!v.empty()) std::memcpy(v.data(), at_, v.size() * sizeof(T));
    at_ += v.size() * sizeof(T);
  }
  void text(std::string& v) {
    const auto n = value<std::uint64_t>();
    v.assign(at_, n);
    at_ += n;
  }

 private:
  const char* at_;
};

std::string image_of(const ParagraphLayoutResult& result) {
  std::size_t bytes = sizeof(float) + 8;
  for (const TextLine& line : result.lines) {
    bytes += 64 + sizeof(CaretStop) * line.caret_stops.size();
    for (const GlyphRun& run : line.runs) {
      bytes += 80 + run.text.size() + run.font_family.size() + run.color.size() +
               sizeof(PositionedGlyph) * run.glyphs.size();
    }
  }
  std::string image;
  ImageWriter w(image, bytes);
  w.value(result.content_height);
  w.value(std::uint64_t{result.lines.size()});
  for (const TextLine& line : result.lines) {
    w.value(line.x);
    w.value(line.y);
    w.value(line.width);
    w.value(line.height);
    w.value(line.baseline);
    w.value(line.start);
    w.value(line.end);
    w.list(line.caret_stops);
    w.value(std::uint64_t{line.runs.size()});
    for (const GlyphRun& run : line.runs) {
      w.text(run.text);
      w.text(run.font_family);
      w.text(run.color);
      w.list(run.glyphs);
      w.value(run.start);
      w.value(run.end);
      w.value(run.x);
      w.value(run.width);
      w.value(run.font_size_px);
      w.value(run.letter_spacing_px);
      w.value(run.baseline_offset_px);
      w.value(run.font_id);
      w.value(run.bold);
      w.value(run.italic);
      w.value(run.underline);
    }
  }
  w.finish();
  return image;
}

ParagraphLayoutResult result_of(const std::string& image) {
  ImageReader r(image);
  ParagraphLayoutResult result;
  result.content_height = r.value<float>();
  result.lines.resize(r.value<std::uint64_t>());
  for (TextLine& line : result.lines) {
    line.x = r.value<float>();
    line.y = r.value<float>();
    line.width = r.value<float>();
    line.height = r.value<float>();
    line.baseline = r.value<float>();
    line.start = r.value<std::uint32_t>();
    line.end = r.value<std::uint32_t>();
    r.list(line.caret_stops);
    line.runs.resize(r.value<std::uint64_t>());
    for (GlyphRun& run : line.runs) {
      r.text(run.text);
      r.text(run.font_family);
      r.text(run.color);
      r.list(run.glyphs);
      run.start = r.value<std::uint32_t>();
      run.end = r.value<std::uint32_t>();
      run.x = r.value<float>();
      run.width = r.value<float>();
      run.font_size_px = r.value<float>();
      run.letter_spacing_px = r.value<float>();
      run.baseline_offset_px = r.value<float>();
      run.font_id = r.value<FontId>();
      run.bold = r.value<bool>();
      run.italic = r.value<bool>();
      run.underline = r.value<bool>();
    }
  }
  return result;
}

}  // namespace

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

std::optional<ParagraphLayoutResult> ParagraphCache::lookup(std::string_view key) const {
  std::shared_ptr<const Entry> entry;
  {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    entry = it->second;
  }
  return result_of(entry->image);
}

void ParagraphCache::offer(std::string key, const ParagraphLayoutResult& result) {
  const std::uint64_t size = entry_size(key, result.lines);
  if (size > budget) return;
  auto entry = std::make_shared<const Entry>(Entry{image_of(result), size});
  std::lock_guard lock(mutex_);
  const auto [placed, inserted] = entries_.try_emplace(std::move(key), std::move(entry));
  if (!inserted) return;
  total_ += size;
  order_.push_back(&placed->first);
  while (total_ > budget && !order_.empty()) {
    if (auto it = entries_.find(*order_.front()); it != entries_.end()) {
      total_ -= it->second->size;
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
