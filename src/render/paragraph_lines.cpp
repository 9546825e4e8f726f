#include "render/paragraph_lines.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

#include "text/unicode_properties.hpp"
#include "text/word_loads.hpp"

namespace velmora::render {
namespace {

using text::GlyphRun;
using text::LineMetrics;
using text::ResolvedRunStyle;
using text::ShapedCluster;
using text::ShapedClusters;
using text::TextLine;

constexpr float kPixelsPerPoint = 96.0f / 72.0f;

// The cache key: every input of a layout as bytes. A key never leaves the
// process, so numbers are written as the machine holds them.
//
// Runs mostly repeat the style of an earlier run, so each distinct style is
// written once, where it first appears, and runs refer to styles by number:
// a number equal to the count of styles written so far is followed by the
// style itself. Styles are matched by the bytes they would be written as,
// against the last few written, so equal inputs still give equal keys and
// every key can be read back into the one input it was written from.
constexpr std::size_t kStyleWindow = 8;

// A key's bytes in room that a thread keeps from call to call while it is
// small.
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

template <class T>
char* put(char* out, T v) {
  std::memcpy(out, &v, sizeof v);
  return out + sizeof v;
}

// Texts of up to 64 bytes, most run and style texts, are copied without a
// library call: as 16-byte blocks, the last overlapping the one before, or
// as two overlapping words (or half words, or bytes).
[[gnu::always_inline]] inline char* put_bytes(char* out, std::string_view v) {
  const char* in = v.data();
  const std::size_t n = v.size();
  const auto copy = [&]<class Word>(Word, std::size_t at) {
    Word word;
    std::memcpy(&word, in + at, sizeof(Word));
    std::memcpy(out + at, &word, sizeof(Word));
  };
  using Block = std::array<std::uint64_t, 2>;
  if (n > 64) {
    std::memcpy(out, in, n);
  } else if (n > 16) {
    for (std::size_t i = 0; i + 16 < n; i += 16) copy(Block{}, i);
    copy(Block{}, n - 16);
  } else if (n >= 8) {
    copy(std::uint64_t{}, 0);
    copy(std::uint64_t{}, n - 8);
  } else if (n >= 4) {
    copy(std::uint32_t{}, 0);
    copy(std::uint32_t{}, n - 4);
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
  }
  return out + n;
}

char* put_flag(char* out, bool v) { return put<std::uint8_t>(out, v ? 1 : 0); }

char* put_length(char* out, std::size_t n) { return put(out, static_cast<std::uint32_t>(n)); }

constexpr std::size_t kSpacingBytes = 9;

// A tag (0 absent, 1 percent, 2 points) and the value, 0 when absent.
char* put_spacing(char* out, const std::optional<model::LineSpacing>& v) {
  if (!v) return put<double>(put<std::uint8_t>(out, 0), 0);
  if (const auto* percent = std::get_if<model::LineSpacingPercent>(&*v)) {
    return put(put<std::uint8_t>(out, 1), percent->value);
  }
  return put(put<std::uint8_t>(out, 2), std::get<model::LineSpacingPoints>(*v).value);
}

constexpr std::size_t kStyleFixedBytes = 4 + 6 + 4 * 4 + 4 * 4;

std::size_t style_bytes(const ResolvedRunStyle& s) {
  return kStyleFixedBytes + s.face.family.size() + s.face.normalized_family.size() + s.family.size() + s.color.size();
}

char* put_style(char* out, const ResolvedRunStyle& s) {
  out = put(out, s.face.font_id);
  out = put_flag(out, s.face.width_override != nullptr);
  out = put_flag(out, s.face.metrics_override != nullptr);
  out = put_flag(out, s.bold);
  out = put_flag(out, s.italic);
  out = put_flag(out, s.underline);
  out = put(out, s.caps);
  out = put(out, s.size);
  out = put(out, s.line_size);
  out = put(out, s.letter_spacing);
  out = put(out, s.baseline_offset);
  out = put_length(out, s.face.family.size());
  out = put_length(out, s.face.normalized_family.size());
  out = put_length(out, s.family.size());
  out = put_length(out, s.color.size());
  out = put_bytes(out, s.face.family);
  out = put_bytes(out, s.face.normalized_family);
  out = put_bytes(out, s.family);
  return put_bytes(out, s.color);
}

// The bits in which two texts of equal length `n` differ, 0 when they hold
// the same bytes: read in place a word at a time, short texts as two
// overlapping words, without a branch on what is read.
[[gnu::always_inline]] inline std::uint64_t text_difference(const char* x, const char* y, std::size_t n) {
  if (n >= 8) {
    std::uint64_t difference =
        (text::load_u64(x) ^ text::load_u64(y)) | (text::load_u64(x + n - 8) ^ text::load_u64(y + n - 8));
    for (std::size_t i = 8; i + 8 < n; i += 8) difference |= text::load_u64(x + i) ^ text::load_u64(y + i);
    return difference;
  }
  if (n >= 4) return (text::load_u32(x) ^ text::load_u32(y)) | (text::load_u32(x + n - 4) ^ text::load_u32(y + n - 4));
  std::uint64_t difference = 0;
  for (std::size_t i = 0; i < n; ++i) difference |= static_cast<std::uint8_t>(x[i] ^ y[i]);
  return difference;
}

[[gnu::always_inline]] inline std::uint64_t text_difference(const std::string& x, const std::string& y) {
  return text_difference(x.data(), y.data(), x.size());
}

// The style's numbers and flags, from size to caps, lie together without
// padding: they are compared as one block.
static_assert(std::is_standard_layout_v<ResolvedRunStyle>);
constexpr std::size_t kScalarsAt = offsetof(ResolvedRunStyle, size);
static_assert(offsetof(ResolvedRunStyle, caps) + 1 - kScalarsAt == 4 * 4 + 4);

// Whether two styles are written as the same bytes: numbers bit for bit,
// the overrides by presence. Every fixed field and text length is compared
// at once, with one branch, and then every text, with one more.
bool same_style_bytes(const ResolvedRunStyle& a, const ResolvedRunStyle& b) {
  const char* x = reinterpret_cast<const char*>(&a) + kScalarsAt;
  const char* y = reinterpret_cast<const char*>(&b) + kScalarsAt;
  const std::uint64_t scalars = (text::load_u64(x) ^ text::load_u64(y)) |
                                (text::load_u64(x + 8) ^ text::load_u64(y + 8)) |
                                (text::load_u32(x + 16) ^ text::load_u32(y + 16)) | (a.face.font_id ^ b.face.font_id);
  const bool overrides = ((a.face.width_override == nullptr) ^ (b.face.width_override == nullptr)) |
                         ((a.face.metrics_override == nullptr) ^ (b.face.metrics_override == nullptr));
  const std::size_t lengths = (a.color.size() ^ b.color.size()) | (a.family.size() ^ b.family.size()) |
                              (a.face.family.size() ^ b.face.family.size()) |
                              (a.face.normalized_family.size() ^ b.face.normalized_family.size());
  if ((scalars | lengths | overrides) != 0) return false;
  return (text_difference(a.color, b.color) | text_difference(a.family, b.family) |
          text_difference(a.face.family, b.face.family) |
          text_difference(a.face.normalized_family, b.face.normalized_family)) == 0;
}

// What a thread keeps between keys: the bytes, the styles written so far
// and, for each, the number of the style that last followed it.
struct KeyScratch {
  KeyBuffer buffer;
  std::vector<const ResolvedRunStyle*> styles;
  std::vector<std::uint32_t> successors;

  // Gives back room taken for a large key, so that it does not outlive it.
  void release_if_large() {
    if (buffer.capacity() > 65'536) buffer = KeyBuffer{};
    if (styles.capacity() > 4'096) {
      styles = {};
      successors = {};
    }
  }
};

class KeyWriter {
 public:
  explicit KeyWriter(KeyScratch& scratch)
      : buffer_(scratch.buffer), styles_(scratch.styles), successors_(scratch.successors) {
    buffer_.clear();
    styles_.clear();
    successors_.clear();
  }

  void header(const TextBodyLayout& body, const TextBox& box, const LineLayoutOptions& options) {
    char* out = buffer_.room(4 * 4 + 3 + 4);
    out = put(out, box.x);
    out = put(out, box.y);
    out = put(out, box.width);
    out = put(out, options.font_scale);
    out = put_flag(out, options.word_art_vertical);
    out = put_flag(out, options.wrap);
    out = put_flag(out, body.space_first_last);
    buffer_.claim(put_length(out, body.paragraphs.size()));
  }

  void paragraph(const LayoutParagraph& p) {
    const std::size_t tabs = p.tab_stops.size();
    char* out = buffer_.room(3 + 4 + 5 * 4 + 3 * kSpacingBytes + 4 + 2 + 4 + 4 * tabs);
    out = put(out, static_cast<std::uint8_t>(p.alignment));
    out = put_flag(out, p.justify);
    out = put_flag(out, p.rtl);
    out = put(out, p.level);
    out = put(out, p.margin_left);
    out = put(out, p.margin_right);
    out = put(out, p.indent);
    out = put(out, p.line_spacing_reduction);
    out = put(out, p.default_tab_size);
    out = put_spacing(out, p.line_spacing);
    out = put_spacing(out, p.space_before);
    out = put_spacing(out, p.space_after);
    out = put_flag(out, p.bullet_text.has_value());
    out = put_flag(out, p.bullet_style.has_value());
    out = put_length(out, p.runs.size());
    out = put_length(out, tabs);
    if (tabs > 0) std::memcpy(out, p.tab_stops.data(), 4 * tabs);
    buffer_.claim(out + 4 * tabs);
    if (p.bullet_text) text(*p.bullet_text);
    if (p.bullet_style) style(*p.bullet_style);
    runs(p);
  }

  std::string_view bytes() const { return buffer_.bytes(); }

 private:
  // The number of a style among those written; one past them when the
  // style is new, which the caller then writes. The style that followed the
  // last one the time before is tried first: runs mostly repeat one style,
  // or go round a few, and either way that try matches. Otherwise the last
  // few styles written are tried, latest first. Runs share their
  // paragraph's styles, so a style is mostly the very one written before,
  // known without reading its texts.
  std::uint32_t style_number(const ResolvedRunStyle& s) {
    const auto same = [&](std::uint32_t number) {
      return styles_[number] == &s || same_style_bytes(*styles_[number], s);
    };
    const std::uint32_t expected = last_ == kNoStyle ? kNoStyle : successors_[last_];
    std::uint32_t number = kNoStyle;
    if (expected != kNoStyle && same(expected)) number = expected;
    const std::size_t known = styles_.size();
    for (std::size_t i = known; number == kNoStyle && i > 0 && known - i < kStyleWindow; --i) {
      if (same(static_cast<std::uint32_t>(i - 1))) number = static_cast<std::uint32_t>(i - 1);
    }
    if (number == kNoStyle) {
      number = static_cast<std::uint32_t>(known);
      styles_.push_back(&s);
      successors_.push_back(kNoStyle);
    }
    if (last_ != kNoStyle) successors_[last_] = number;
    last_ = number;
    return number;
  }

  void text(std::string_view v) {
    char* out = buffer_.room(4 + v.size());
    buffer_.claim(put_bytes(put_length(out, v.size()), v));
  }

  void style(const ResolvedRunStyle& s) {
    const std::size_t known = styles_.size();
    const std::uint32_t number = style_number(s);
    char* out = buffer_.room(4 + (number == known ? style_bytes(s) : 0));
    out = put(out, number);
    buffer_.claim(number == known ? put_style(out, s) : out);
  }

  // Each run's start, text length, style number and text, then its style
  // when new. The write position is held in locals, which the bytes
  // written cannot change, rather than read back from the buffer per run.
  //
  // Once a style has followed itself, a run of the same paragraph style
  // right after takes its number again and changes nothing the numbering
  // keeps: such runs skip the numbering.
  void runs(const LayoutParagraph& p) {
    char* out = buffer_.room(0);
    char* limit = buffer_.limit();
    std::uint32_t repeat_style = kNoStyle;  // a paragraph style index
    std::uint32_t number = kNoStyle;
    for (const LayoutRun& run : p.runs) {
      bool fresh = false;
      if (run.style != repeat_style) {
        const std::size_t known = styles_.size();
        number = style_number(p.style_of(run));
        fresh = number == known;
        repeat_style = successors_[number] == number ? run.style : kNoStyle;
      }
      const std::size_t need = 12 + run.text.size() + (fresh ? style_bytes(p.style_of(run)) : 0);
      if (static_cast<std::size_t>(limit - out) < need) {
        buffer_.claim(out);
        out = buffer_.room(need);
        limit = buffer_.limit();
      }
      out = put(out, run.start);
      out = put_length(out, run.text.size());
      out = put(out, number);
      out = put_bytes(out, run.text);
      if (fresh) out = put_style(out, p.style_of(run));
    }
    buffer_.claim(out);
  }

  static constexpr std::uint32_t kNoStyle = ~std::uint32_t{0};

  KeyBuffer& buffer_;
  std::vector<const ResolvedRunStyle*>& styles_;
  std::vector<std::uint32_t>& successors_;
  // The number of the last style written or referred to.
  std::uint32_t last_ = kNoStyle;
};

// The key of a layout, in the scratch's buffer until its next use. Kept
// apart from its caller, so that the thread's scratch is looked up once, by
// the caller, rather than again after every copy into the key (a library
// call in a shared library).
[[gnu::noipa]] std::string_view cache_key(KeyScratch& scratch, const TextBodyLayout& body, const TextBox& box,
                                          const LineLayoutOptions& options) {
  KeyWriter w(scratch);
  w.header(body, box, options);
  for (const LayoutParagraph& p : body.paragraphs) w.paragraph(p);
  return w.bytes();
}

// The most clusters (and glyphs) whose buffers a thread keeps between
// layouts.
constexpr std::size_t kKeptClusters = 65'536;

LayoutError line_limit_error() {
  return LayoutError::limit("more than " + std::to_string(kMaxTextLines) + " text lines");
}

// A paragraph spacing in pixels; what is not finite or not positive is 0.
float spacing_pixels(const std::optional<model::LineSpacing>& spacing, float largest_size_px) {
  if (!spacing) return 0;
  float value = 0;
  if (const auto* percent = std::get_if<model::LineSpacingPercent>(&*spacing)) {
    value = static_cast<float>(percent->value) * 1.2f * largest_size_px;
  } else {
    value = static_cast<float>(std::get<model::LineSpacingPoints>(*spacing).value) * kPixelsPerPoint;
  }
  return std::isfinite(value) && value > 0 ? value : 0.0f;
}

// Stretches or shrinks a line's metrics to its line spacing: extra room goes
// half above the ascent and half into the gap.
void apply_line_height(LineMetrics& m, float size_px, const LayoutParagraph& p) {
  const float natural = m.ascent + m.descent + m.line_gap;
  if (!(natural > 0)) return;
  const float reduction = p.line_spacing_reduction;
  float target = 0;
  if (!p.line_spacing) {
    target = size_px * 1.2f * (1 - reduction);
  } else if (const auto* percent = std::get_if<model::LineSpacingPercent>(&*p.line_spacing)) {
    target = size_px * 1.2f * std::max(0.0f, static_cast<float>(percent->value) - reduction);
  } else {
    target = static_cast<float>(std::get<model::LineSpacingPoints>(*p.line_spacing).value) * 96.0f / 72.0f;
  }
  if (!std::isfinite(target) || target < 0) return;
  if (natural <= target) {
    const float extra = (target - m.ascent - m.descent) * 0.5f;
    m.ascent += extra;
    m.line_gap = extra;
  } else {
    const float k = target / natural;
    m.ascent *= k;
    m.descent *= k;
    m.line_gap *= k;
  }
}

// The place of a paragraph's lines in the box.
struct ParagraphFrame {
  float start_x = 0;
  float available = 1;
  float first_line_offset = 0;
  float font_scale = 1;
};

// The per-run lists of mirror_line.
struct MirrorScratch {
  std::vector<text::DirectionClass> classes;
  std::vector<bool> ltr_after;
  std::vector<bool> island;
  std::vector<float> shift;
};

// Mirrors a right-to-left line inside its box: runs of right-to-left or
// neutral text are mirrored glyph by glyph, while each stretch of
// left-to-right runs (neutral runs between two of them included) moves as a
// block and keeps its reading order.
void mirror_line(TextLine& line) {
  const float axis = 2 * line.x + line.width;
  std::vector<GlyphRun>& runs = line.runs;
  const std::size_t n = runs.size();
  // The lists below are kept by the thread from line to line while they are
  // short.
  thread_local MirrorScratch scratch;
  struct Release {
    ~Release() {
      if (scratch.classes.capacity() > kKeptClusters) scratch = MirrorScratch{};
    }
  } release;
  std::vector<text::DirectionClass>& classes = scratch.classes;
  classes.resize(n);
  for (std::size_t i = 0; i < n; ++i) classes[i] = text::text_direction_class(runs[i].text);
  // Whether the nearest classed run after each run is left-to-right.
  std::vector<bool>& ltr_after = scratch.ltr_after;
  ltr_after.assign(n, false);
  for (std::size_t i = n, seen = 2; i-- > 0;) {
    ltr_after[i] = seen == 0;
    if (classes[i] != text::DirectionClass::Neutral) seen = static_cast<std::size_t>(classes[i]);
  }
  std::vector<bool>& island = scratch.island;
  island.assign(n, false);
  bool ltr_before = false;
  for (std::size_t i = 0; i < n; ++i) {
    island[i] = classes[i] == text::DirectionClass::Ltr ||
                (classes[i] == text::DirectionClass::Neutral && ltr_before && ltr_after[i]);
    if (classes[i] != text::DirectionClass::Neutral) ltr_before = classes[i] == text::DirectionClass::Ltr;
  }

  // The shift of each island run; mirrored runs have none.
  std::vector<float>& shift = scratch.shift;
  shift.assign(n, 0.0f);
  for (std::size_t i = 0; i < n;) {
    if (!island[i]) {
      GlyphRun& run = runs[i];
      run.x = axis - run.x - run.width;
      for (text::PositionedGlyph& g : run.glyphs) g.x = axis - g.x - g.advance;
      ++i;
      continue;
    }
    std::size_t end = i;
    float block_x = INFINITY;
    for (; end < n && island[end]; ++end) block_x = std::min(block_x, axis - runs[end].x - runs[end].width);
    for (std::size_t k = i; k < end; ++k) {
      shift[k] = block_x - runs[k].x;
      runs[k].x = block_x;
      for (text::PositionedGlyph& g : runs[k].glyphs) g.x += shift[k];
      block_x += runs[k].width;
    }
    i = end;
  }

  std::size_t k = 0;
  for (text::CaretStop& stop : line.caret_stops) {
    const std::uint32_t p = stop.position;
    while (k + 1 < n && runs[k].end <= p) ++k;
    const bool inside = k < n && runs[k].start <= p && (p < runs[k].end || (k + 1 == n && p == runs[k].end));
    if (inside && island[k]) {
      stop.x += shift[k];
    } else {
      stop.x = axis - stop.x;
    }
  }
}

template <bool kStops>
std::vector<GlyphRun> glyph_runs_and_stops(const ShapedClusters& shaped, std::span<const ShapedCluster> clusters,
                                           const float* widths, float x, float baseline, float font_scale,
                                           text::CaretStop** stops);

// A line's height: its metrics stretched to the line spacing, and the room
// that shifted runs take beyond them.
struct LineHeight {
  LineMetrics metrics;
  float extra_above = 0;
  float extra_below = 0;
};

// What build_line keeps from line to line of one layout: room for the
// clusters' effective widths and for the caret stops of a line, and the
// height of the last line set in a single style, which every later line of
// the paragraph in that style shares (it depends on nothing else in the
// layout).
struct LineScratch {
  std::vector<float> widths;
  std::vector<text::CaretStop, text::UnfilledAllocator<text::CaretStop>> stops;
  const LayoutParagraph* paragraph = nullptr;
  const ResolvedRunStyle* style = nullptr;
  LineHeight height;
};

// The height of the line of the clusters: metrics once per run.
std::expected<LineHeight, LayoutError> line_height(const text::FontStore& store, const LayoutParagraph& p,
                                                   const ParagraphFrame& frame,
                                                   std::span<const ShapedCluster> clusters) {
  LineMetrics m;
  float shifted_ascent = 0;
  float shifted_descent = 0;
  float size_px = 0;
  const ResolvedRunStyle* last_style = nullptr;
  for (const ShapedCluster& c : clusters) {
    if (c.style == last_style) continue;
    last_style = c.style;
    auto metrics = run_line_metrics(store, *c.style, frame.font_scale);
    if (!metrics) return std::unexpected(std::move(metrics.error()));
    const float shift = c.style->baseline_offset * frame.font_scale;
    m.ascent = std::max(m.ascent, metrics->ascent);
    m.descent = std::max(m.descent, metrics->descent);
    m.line_gap = std::max(m.line_gap, metrics->line_gap);
    shifted_ascent = std::max(shifted_ascent, std::max(0.0f, metrics->ascent + shift));
    shifted_descent = std::max(shifted_descent, std::max(0.0f, metrics->descent - shift));
    size_px = std::max(size_px, font_scaled_size(c.style->line_size, frame.font_scale) * kPixelsPerPoint);
  }
  LineHeight height;
  height.extra_above = std::max(0.0f, shifted_ascent - m.ascent);
  height.extra_below = std::max(0.0f, shifted_descent - m.descent);
  apply_line_height(m, size_px, p);
  height.metrics = m;
  return height;
}

struct LineWidths {
  float sum = 0;
  bool one_style = true;
};

// Writes the widths of a line's clusters, those after the first `visible`
// as 0, and returns their sum (the zeros change no sum that starts at +0)
// and whether one style sets them all. Out of line, so that the sum stays
// in a register while it is taken.
[[gnu::noinline]] LineWidths write_widths(std::span<const ShapedCluster> clusters, std::size_t visible, float* widths) {
  const ResolvedRunStyle* const style = clusters.front().style;
  bool one_style = true;
  float sum = 0;
  for (std::size_t i = 0; i < visible; ++i) {
    one_style &= clusters[i].style == style;
    widths[i] = clusters[i].width;
    sum += clusters[i].width;
  }
  for (std::size_t i = visible; i < clusters.size(); ++i) {
    one_style &= clusters[i].style == style;
    widths[i] = 0.0f;
  }
  return {sum, one_style};
}

// Lays out the clusters [first, end) of a paragraph as one line at y, into
// `line`, which is empty.
std::expected<void, LayoutError> build_line(const text::FontStore& store, const LayoutParagraph& p,
                                            const ParagraphFrame& frame, const ShapedClusters& shaped,
                                            std::size_t first, std::size_t end, bool first_line, bool stretchable,
                                            float y, LineScratch& scratch, TextLine& line) {
  const std::span<const ShapedCluster> clusters(shaped.clusters.data() + first, end - first);

  // Trailing white space counts with width 0.
  std::size_t visible = 0;
  for (std::size_t i = clusters.size(); i > 0; --i) {
    if (text::has_visible_character(clusters[i - 1].text)) {
      visible = i;
      break;
    }
  }
  const float trailing_spacing = visible > 0 ? clusters[visible - 1].spacing : 0.0f;
  std::vector<float>& widths = scratch.widths;
  widths.resize(clusters.size());
  const ResolvedRunStyle* const style = clusters.front().style;
  const LineWidths written = write_widths(clusters, visible, widths.data());
  const bool one_style = written.one_style;
  float width = written.sum;

  if (!one_style || scratch.style != style || scratch.paragraph != &p) {
    auto height = line_height(store, p, frame, clusters);
    if (!height) return std::unexpected(std::move(height.error()));
    scratch.height = *height;
    scratch.paragraph = one_style ? &p : nullptr;
    scratch.style = one_style ? style : nullptr;
  }
  const LineMetrics& m = scratch.height.metrics;
  const float extra_above = scratch.height.extra_above;
  const float extra_below = scratch.height.extra_below;

  line.y = y;
  line.baseline = y + m.ascent + extra_above;
  line.height = m.ascent + extra_above + m.descent + extra_below + m.line_gap;
  line.start = clusters.front().start;
  line.end = clusters.back().end;

  const float offset = first_line ? frame.first_line_offset : 0.0f;
  const float line_space = frame.available - offset;
  if (stretchable && p.justify && !clusters.back().mandatory && visible >= 2) {
    float sum = 0;
    std::size_t openings = 0;
    for (std::size_t i = 0; i < visible; ++i) {
      sum += i + 1 == visible ? clusters[i].width - trailing_spacing : clusters[i].width;
      if (i + 1 < visible && clusters[i].break_after) ++openings;
    }
    const float extra = line_space - sum;
    if (std::isfinite(extra) && extra > 0 && openings > 0) {
      const float share = extra / static_cast<float>(openings);
      for (std::size_t i = 0; i + 1 < visible; ++i) {
        if (clusters[i].break_after) widths[i] += share;
      }
      width = 0;
      for (float w : widths) width += w;
    }
  }
  width -= trailing_spacing;
  line.width = width;

  line.x = frame.start_x + (first_line && !p.rtl ? offset : 0.0f);
  if (p.alignment == ParagraphAlignment::Center) {
    line.x += std::max(0.0f, (line_space - width) * 0.5f);
  } else if (p.alignment == ParagraphAlignment::Right) {
    line.x += std::max(0.0f, line_space - width);
  }

  // At most one stop per cluster and the first: written through a pointer
  // into the scratch's room, then copied to the line at their count.
  scratch.stops.resize(clusters.size() + 1);
  text::CaretStop* const stops = scratch.stops.data();
  text::CaretStop* stop_out = stops;
  *stop_out++ = {clusters.front().start, line.x};
  line.runs =
      glyph_runs_and_stops<true>(shaped, clusters, widths.data(), line.x, line.baseline, frame.font_scale, &stop_out);
  line.caret_stops.assign(stops, stop_out);
  if (p.rtl) mirror_line(line);
  return {};
}

// Lays out a paragraph's lines while its clusters are cut. A line is built
// as soon as clusters after it exist, since it is then not the paragraph's
// last; the clusters before the first line not yet built are dropped once
// the list has grown to twice what it kept the last time (and to a window),
// so that each cluster is moved a bounded number of times. Only for
// paragraphs whose shaping and line metrics cannot fail: the line limit is
// then the one error, and it is met as the whole-paragraph pass meets it.
class LineStream final : public text::ClusterSink {
 public:
  LineStream(const text::FontStore& store, const LayoutParagraph& p, const ParagraphFrame& frame, const LineFit& fit,
             std::size_t window, float& cursor, std::vector<TextLine>& lines, LineScratch& scratch)
      : store_(store),
        p_(p),
        frame_(frame),
        fitter_(fit),
        lines_left_(fit.max_lines),
        window_(std::max<std::size_t>(1, window)),
        threshold_(window_),
        cursor_(cursor),
        lines_(lines),
        scratch_(scratch) {}

  std::size_t window() const override { return window_; }

  std::expected<void, LayoutError> take(text::ShapedClusters& shaped) override {
    if (shaped.clusters.size() < threshold_) return {};
    if (auto fitted = fit(shaped, true); !fitted) return fitted;
    drop_built(shaped);
    threshold_ = std::max(window_, 2 * shaped.clusters.size());
    return {};
  }

  // Fits and builds the rest once every cluster has been cut.
  std::expected<void, LayoutError> finish(text::ShapedClusters& shaped) {
    if (auto fitted = fit(shaped, false); !fitted) return fitted;
    if (!pending_) return {};
    const std::size_t count = shaped.clusters.size();
    if (splits_closing_line_feed(shaped.clusters, *pending_)) {
      if (++ranges_ > lines_left_) return std::unexpected(line_limit_error());
      if (auto built = build(shaped, {pending_->first, count - 1}, false); !built) return built;
      pending_ = LineRange{count - 1, count};
    }
    return build(shaped, *pending_, true);
  }

 private:
  std::expected<void, LayoutError> fit(text::ShapedClusters& shaped, bool more) {
    const std::size_t count = shaped.clusters.size();
    if (pending_ && pending_->end < count) {
      if (auto built = build(shaped, *pending_, false); !built) return built;
      pending_.reset();
    }
    while (fitter_.line_start() < count) {
      const std::size_t first = fitter_.line_start();
      const std::optional<std::size_t> end = fitter_.next_line(shaped.clusters, more);
      if (!end) break;
      if (++ranges_ > lines_left_) return std::unexpected(line_limit_error());
      if (*end < count) {
        if (auto built = build(shaped, {first, *end}, false); !built) return built;
      } else {
        pending_ = LineRange{first, *end};
      }
    }
    return {};
  }

  // The paragraph's last line is the one line that is not stretched.
  std::expected<void, LayoutError> build(const text::ShapedClusters& shaped, const LineRange& range, bool last) {
    TextLine& line = lines_.emplace_back();
    if (auto built =
            build_line(store_, p_, frame_, shaped, range.first, range.end, built_ == 0, !last, cursor_, scratch_, line);
        !built) {
      return built;
    }
    ++built_;
    cursor_ = line.y + line.height;
    return {};
  }

  // Removes the clusters before the first line not yet built, and their
  // glyphs, which are the first of the glyph list.
  void drop_built(text::ShapedClusters& shaped) {
    const std::size_t keep = pending_ ? pending_->first : fitter_.line_start();
    if (keep == 0) return;
    auto& clusters = shaped.clusters;
    auto& glyphs = shaped.glyphs;
    const std::uint32_t glyph_base =
        keep < clusters.size() ? clusters[keep].first_glyph : static_cast<std::uint32_t>(glyphs.size());
    clusters.erase(clusters.begin(), clusters.begin() + static_cast<std::ptrdiff_t>(keep));
    for (ShapedCluster& c : clusters) c.first_glyph -= glyph_base;
    glyphs.erase(glyphs.begin(), glyphs.begin() + glyph_base);
    // A stretch that reaches past the dropped clusters keeps its remainder.
    std::erase_if(shaped.stretches, [&](const text::UniformStretch& s) { return s.end <= keep; });
    for (text::UniformStretch& s : shaped.stretches) {
      s.first = s.first > keep ? s.first - keep : 0;
      s.end -= keep;
    }
    fitter_.drop_front(keep);
    if (pending_) pending_ = LineRange{pending_->first - keep, pending_->end - keep};
  }

  const text::FontStore& store_;
  const LayoutParagraph& p_;
  const ParagraphFrame& frame_;
  LineFitter fitter_;
  std::size_t lines_left_;
  std::size_t window_;
  std::size_t threshold_;
  float& cursor_;
  std::vector<TextLine>& lines_;
  LineScratch& scratch_;
  // A fitted line that ends with the clusters cut so far: the last line, if
  // no more come.
  std::optional<LineRange> pending_;
  std::size_t ranges_ = 0;
  std::size_t built_ = 0;
};

// Whether neither shaping nor line metrics can fail for the paragraph's runs:
// every face is registered and the shaper took it.
bool faces_ready(const text::FontStore& store, const LayoutParagraph& p) {
  return std::ranges::all_of(p.runs, [&](const LayoutRun& run) {
    const text::FontFace* face = store.face(p.style_of(run).face.font_id);
    return face != nullptr && face->shaper_font() != nullptr;
  });
}

// Whether the paragraph has a bullet with something to draw (it is drawn
// when the first line has runs as well).
bool has_bullet_label(const LayoutParagraph& p) {
  return p.bullet_text && p.bullet_style && text::has_visible_character(*p.bullet_text);
}

// The bullet's clusters; their texts point into `bullet`, which holds the
// bullet text at the paragraph's first run start.
std::expected<text::ShapedClusters, LayoutError> shape_bullet(const text::FontStore& store, const LayoutParagraph& p,
                                                              const ParagraphFrame& frame, const LayoutRun& bullet) {
  return break_lines(store, std::span<const ResolvedRunStyle>(&*p.bullet_style, 1),
                     std::span<const LayoutRun>(&bullet, 1), frame.font_scale);
}

// The advance of the bullet's clusters.
float bullet_width(const text::ShapedClusters& shaped) {
  float width = 0;
  for (const ShapedCluster& c : shaped.clusters) width += c.width;
  return width;
}

// The left edge of a left-to-right paragraph's bullet.
float bullet_left(const LayoutParagraph& p, const ParagraphFrame& frame) {
  return std::max(frame.start_x + p.indent, frame.start_x - std::max(0.0f, p.margin_left));
}

// The first-line offset of a left-to-right, left-aligned or justified
// paragraph whose bullet is wider than the room before its text: the text
// then starts at the first default tab stop past the bullet's end (counted
// from the box's left edge, as for a tab), where a tab after the bullet would
// put it. 0 when the bullet fits, when it is not drawn, and when it cannot be
// shaped (the error is reported where the bullet is placed). Centred and
// right-aligned first lines start where their width puts them, away from the
// bullet unless they fill the line.
float bullet_clearance(const text::FontStore& store, const LayoutParagraph& p, const ParagraphFrame& frame,
                       float box_x) {
  if (p.rtl || !has_bullet_label(p)) return 0;
  if (p.alignment != ParagraphAlignment::Left && p.alignment != ParagraphAlignment::Justify) return 0;
  // The first line has runs unless the paragraph's text is empty or starts
  // with a line break.
  const auto first_text = std::ranges::find_if(p.runs, [](const LayoutRun& run) { return !run.text.empty(); });
  if (first_text == p.runs.end() || first_text->text.front() == '\n') return 0;
  const LayoutRun bullet{*p.bullet_text, 0, p.runs.front().start};
  auto shaped = shape_bullet(store, p, frame, bullet);
  if (!shaped) return 0;
  const float end = bullet_left(p, frame) + bullet_width(*shaped);
  if (!std::isfinite(end) || end <= frame.start_x || !(p.default_tab_size > 0)) return 0;
  const float stop = (std::floor((end - box_x) / p.default_tab_size) + 1) * p.default_tab_size;
  const float offset = box_x + stop - frame.start_x;
  return std::isfinite(offset) ? offset : 0.0f;
}

// The bullet's glyph runs, placed before the first line's runs.
std::expected<void, LayoutError> place_bullet(const text::FontStore& store, const LayoutParagraph& p,
                                              const ParagraphFrame& frame, TextLine& first) {
  const std::uint32_t start = p.runs.front().start;
  const LayoutRun bullet{*p.bullet_text, 0, start};
  auto shaped = shape_bullet(store, p, frame, bullet);
  if (!shaped) return std::unexpected(std::move(shaped.error()));
  const float margin = std::max(0.0f, p.margin_left);
  float x = 0;
  if (!p.rtl) {
    x = bullet_left(p, frame);
  } else {
    x = std::min(frame.start_x + frame.available - p.indent, frame.start_x + frame.available + margin) -
        bullet_width(*shaped);
  }
  std::vector<GlyphRun> runs = build_glyph_runs(*shaped, shaped->clusters, {}, x, first.baseline, frame.font_scale);
  for (GlyphRun& run : runs) {
    run.start = start;
    run.end = start;
    for (text::PositionedGlyph& g : run.glyphs) g.cluster = start;
  }
  first.runs.insert(first.runs.begin(), std::make_move_iterator(runs.begin()), std::make_move_iterator(runs.end()));
  return {};
}

// The paragraph's bullet, when it has one to draw and its first line has
// runs.
std::expected<void, LayoutError> place_bullet_if_any(const text::FontStore& store, const LayoutParagraph& p,
                                                     const ParagraphFrame& frame, std::vector<TextLine>& lines,
                                                     std::size_t first_line) {
  if (!has_bullet_label(p) || first_line >= lines.size() || lines[first_line].runs.empty()) {
    return {};
  }
  return place_bullet(store, p, frame, lines[first_line]);
}

std::expected<text::ParagraphLayoutResult, LayoutError> layout_uncached(const text::FontStore& store,
                                                                        const TextBodyLayout& body, const TextBox& box,
                                                                        const LineLayoutOptions& options) {
  text::ParagraphLayoutResult result;
  float cursor = box.y;
  float previous_after = 0;
  const std::uint64_t budget = options.line_budget;
  LineScratch line_scratch;
  // The clusters of each paragraph in turn, in buffers the thread keeps from
  // call to call while they are small; they are given back after a large
  // paragraph so that its memory does not outlive it.
  thread_local text::ShapedClusters scratch;
  struct Release {
    ~Release() {
      if (scratch.clusters.capacity() > kKeptClusters) decltype(scratch.clusters)().swap(scratch.clusters);
      if (scratch.glyphs.capacity() > kKeptClusters) decltype(scratch.glyphs)().swap(scratch.glyphs);
    }
  } release;
  text::ShapedClusters* const shaped = &scratch;
  for (std::size_t i = 0; i < body.paragraphs.size(); ++i) {
    const LayoutParagraph& p = body.paragraphs[i];
    float largest_px = 0;
    for (const LayoutRun& run : p.runs) {
      largest_px = std::max(largest_px, font_scaled_size(p.style_of(run).size, options.font_scale) * kPixelsPerPoint);
    }
    const float before = spacing_pixels(p.space_before, largest_px);
    cursor += i == 0 ? (body.space_first_last ? before : 0.0f) : previous_after + before;
    previous_after = spacing_pixels(p.space_after, largest_px);

    ParagraphFrame frame;
    const float margin_left = std::max(0.0f, p.margin_left);
    const float margin_right = std::max(0.0f, p.margin_right);
    frame.start_x = box.x + (p.rtl ? margin_right : margin_left);
    frame.available = std::max(1.0f, box.width - margin_left - margin_right);
    frame.font_scale = options.font_scale;
    if (!p.bullet_text && std::isfinite(p.indent)) frame.first_line_offset = std::max(p.indent, -margin_left);
    if (p.bullet_text) frame.first_line_offset = bullet_clearance(store, p, frame, box.x);

    LineFit fit;
    fit.line_limit = options.wrap ? frame.available : 1'000'000.0f;
    fit.first_line_offset = frame.first_line_offset;
    fit.left_margin = margin_left;
    fit.tab_stops = p.tab_stops;
    fit.default_tab_size = p.default_tab_size;

    // A paragraph of more bytes than a window may have more clusters: its
    // lines are laid out while it is cut.
    std::size_t bytes = 0;
    for (const LayoutRun& run : p.runs) bytes += run.text.size();
    if (!options.word_art_vertical && bytes > options.cluster_window && faces_ready(store, p)) {
      if (result.lines.size() >= budget) return std::unexpected(line_limit_error());
      fit.max_lines = static_cast<std::size_t>(budget - result.lines.size());
      const std::size_t first_line = result.lines.size();
      LineStream stream(store, p, frame, fit, options.cluster_window, cursor, result.lines, line_scratch);
      if (auto broken = break_lines_into(store, p.styles, p.runs, options.font_scale, *shaped, &stream); !broken) {
        return std::unexpected(std::move(broken.error()));
      }
      if (auto finished = stream.finish(*shaped); !finished) return std::unexpected(std::move(finished.error()));
      if (auto placed = place_bullet_if_any(store, p, frame, result.lines, first_line); !placed) {
        return std::unexpected(std::move(placed.error()));
      }
      continue;
    }

    if (auto broken = break_lines_into(store, p.styles, p.runs, options.font_scale, *shaped); !broken) {
      return std::unexpected(std::move(broken.error()));
    }
    if (result.lines.size() >= budget) return std::unexpected(line_limit_error());
    const std::size_t lines_left = static_cast<std::size_t>(budget - result.lines.size());

    if (shaped->clusters.empty()) {
      const ResolvedRunStyle& style = p.style_of(p.runs.front());
      auto metrics = run_line_metrics(store, style, options.font_scale);
      if (!metrics) return std::unexpected(std::move(metrics.error()));
      apply_line_height(*metrics, font_scaled_size(style.size, options.font_scale) * kPixelsPerPoint, p);
      TextLine line;
      line.caret_stops.push_back({p.runs.front().start, frame.start_x});
      line.x = frame.start_x;
      line.y = cursor;
      line.height = metrics->ascent + metrics->descent + metrics->line_gap;
      line.baseline = cursor + metrics->ascent;
      line.start = line.end = p.runs.front().start;
      cursor = line.y + line.height;
      result.lines.push_back(std::move(line));
      continue;
    }

    std::vector<LineRange> ranges;
    if (options.word_art_vertical) {
      ranges = word_art_lines(shaped->clusters, lines_left);
    } else {
      fit.max_lines = lines_left;
      ranges = fit_lines(shaped->clusters, fit);
    }
    if (ranges.size() > lines_left) return std::unexpected(line_limit_error());

    const std::size_t first_line = result.lines.size();
    // Room for the paragraph's lines at once, still growing geometrically
    // over many paragraphs.
    if (result.lines.capacity() - first_line < ranges.size()) {
      result.lines.reserve(std::max(first_line + ranges.size(), 2 * result.lines.capacity()));
    }
    for (std::size_t r = 0; r < ranges.size(); ++r) {
      const bool stretchable = ranges.size() >= 2 && r + 1 < ranges.size();
      TextLine& line = result.lines.emplace_back();
      if (auto built = build_line(store, p, frame, *shaped, ranges[r].first, ranges[r].end, r == 0, stretchable, cursor,
                                  line_scratch, line);
          !built) {
        return std::unexpected(std::move(built.error()));
      }
      cursor = line.y + line.height;
    }
    if (auto placed = place_bullet_if_any(store, p, frame, result.lines, first_line); !placed) {
      return std::unexpected(std::move(placed.error()));
    }
  }
  if (body.space_first_last && !body.paragraphs.empty()) cursor += previous_after;
  result.content_height = std::max(0.0f, cursor - box.y);
  return result;
}

}  // namespace

float font_scaled_size(float size, float font_scale) {
  if (font_scale >= 1) return size;
  return std::max(1.0f, std::round(size * font_scale));
}

std::expected<LineMetrics, LayoutError> run_line_metrics(const text::FontStore& store, const ResolvedRunStyle& style,
                                                         float font_scale) {
  const text::FontFace* face = store.face(style.face.font_id);
  if (face == nullptr) return std::unexpected(LayoutError::font(text::FontStoreError::unknown_font_id().display()));
  const float size_px = font_scaled_size(style.line_size, font_scale) * kPixelsPerPoint;
  if (const text::FontWidthMetrics* row = style.face.metrics_override) {
    return LineMetrics{static_cast<float>(std::max(0, row->ascent + row->line_gap)) * size_px / 1000,
                       static_cast<float>(std::max(0, -row->descent)) * size_px / 1000, 0};
  }
  return text::compute_line_metrics(*face, size_px);
}

namespace {

// Whether a cluster of another style may continue a glyph run: the run's
// drawing attributes agree.
bool same_drawn_style(const ResolvedRunStyle& a, const ResolvedRunStyle& b, float font_scale) {
  return a.face.font_id == b.face.font_id && a.baseline_offset * font_scale == b.baseline_offset * font_scale &&
         a.family == b.family && font_scaled_size(a.size, font_scale) == font_scaled_size(b.size, font_scale) &&
         a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.color == b.color;
}

// A line feed places no glyph: the count, at hand, spares reading the text
// of every other cluster.
bool is_line_feed(const ShapedCluster& c) { return c.glyph_count == 0 && c.text.size() == 1 && c.text.front() == '\n'; }

// The clusters [first, end) that one glyph run takes, and their text bytes.
// A simple span's clusters each place one glyph and their texts follow one
// another, so its text is one stretch.
struct RunSpan {
  std::size_t first = 0;
  std::size_t end = 0;
  std::size_t bytes = 0;
  bool simple = false;
};

// Cuts a line's clusters into the spans of its glyph runs: a cluster joins
// the open run while the direction classes agree (neutral joins anything),
// its start follows on the run's end, its spacing is the run's and its style
// draws alike. Line feeds join nothing and open nothing.
//
// The line's clusters are those from `base` on of a list whose uniform
// stretches are given. Once a cluster of a stretch is in a run whose class
// is the stretch's strong class (or the stretch has none), the rest of the
// stretch joins too: they share its style and spacing, follow on one
// another and bring no other class. They are taken at once.
void run_spans(std::span<const ShapedCluster> clusters, std::span<const text::UniformStretch> stretches,
               std::size_t base, float font_scale, std::vector<RunSpan>& spans) {
  spans.clear();
  const std::size_t n = clusters.size();
  // The first stretch that does not end before the line.
  const text::UniformStretch* stretch =
      std::partition_point(stretches.data(), stretches.data() + stretches.size(),
                           [&](const text::UniformStretch& s) { return s.end <= base; });
  const text::UniformStretch* const stretches_end = stretches.data() + stretches.size();
  // The index past the stretch's clusters on the line that the run of
  // class `run_class` takes after the line's cluster i, which it holds; i
  // + 1 when no stretch lets it take them unseen.
  const auto stretch_end_after = [&](std::size_t i, text::DirectionClass run_class) {
    const std::size_t at = base + i;
    while (stretch != stretches_end && stretch->end <= at) ++stretch;
    if (stretch == stretches_end || stretch->first > at ||
        (stretch->strong != text::DirectionClass::Neutral && stretch->strong != run_class)) {
      return i + 1;
    }
    return std::min(stretch->end - base, n);
  };
  std::size_t i = 0;
  while (i < n && is_line_feed(clusters[i])) ++i;
  while (i < n) {
    // The run's terms in locals, so that the walk over its clusters reads
    // each cluster once.
    const ShapedCluster& first = clusters[i];
    const ResolvedRunStyle* const style = first.style;
    const float spacing = first.spacing;
    text::DirectionClass run_class = first.direction;
    std::uint32_t run_end = first.end;
    const char* text_end = first.text.data() + first.text.size();
    RunSpan span{i, i + 1, first.text.size(), first.glyph_count == 1};
    // The clusters after cluster `from`, which the run holds, that its
    // stretch lets the run take at once; returns the last one taken.
    const auto take_stretch = [&](std::size_t from) {
      const std::size_t to = stretch_end_after(from, run_class);
      if (to == from + 1) return from;
      const ShapedCluster& c = clusters[to - 1];
      span.end = to;
      span.bytes += static_cast<std::size_t>(c.text.data() + c.text.size() - text_end);
      text_end = c.text.data() + c.text.size();
      run_end = c.end;
      return to - 1;
    };
    i = take_stretch(i);
    for (++i; i < n; ++i) {
      const ShapedCluster& c = clusters[i];
      if (c.glyph_count == 0 && is_line_feed(c)) {
        span.simple = false;
        continue;
      }
      const text::DirectionClass cls = c.direction;
      const bool joins =
          run_end == c.start && c.spacing == spacing &&
          (cls == text::DirectionClass::Neutral || cls == run_class || run_class == text::DirectionClass::Neutral) &&
          (c.style == style || same_drawn_style(*style, *c.style, font_scale));
      if (!joins) break;
      if (run_class == text::DirectionClass::Neutral) run_class = cls;
      span.end = i + 1;
      span.bytes += c.text.size();
      span.simple &= c.glyph_count == 1 && c.text.data() == text_end;
      text_end = c.text.data() + c.text.size();
      run_end = c.end;
      i = take_stretch(i);
    }
    spans.push_back(span);
    while (i < n && is_line_feed(clusters[i])) ++i;
  }
}

// Writes a line's glyph runs and caret stops (when kStops) with one pen that
// walks its clusters. Each stop, after the first, is the pen after a
// cluster; a stop equal to the one before is left out.
template <bool kStops>
class RunWriter {
 public:
  RunWriter(std::span<const ShapedCluster> clusters, const float* widths, float x, text::CaretStop* stops)
      : clusters_(clusters), widths_(widths), walk_{x, clusters.empty() ? 0u : clusters.front().start, x, stops} {}

  float pen() const { return walk_.pen; }
  text::CaretStop* stop_end() const { return walk_.stop_out; }

  // The stops of clusters that no run takes (line feeds), [from, to).
  void pass_over(std::size_t from, std::size_t to) {
    Walk walk = walk_;
    for (std::size_t i = from; i < to; ++i) walk.advance(clusters_[i], widths_[i]);
    walk_ = walk;
  }

  // Places the span's glyphs, which the run's glyph list holds as the
  // clusters hold them, appends its text and sets its end and width.
  void place(const RunSpan& span, GlyphRun& run, float glyph_y) {
    if (span.simple) {
      place_simple(span, run, glyph_y);
    } else {
      place_any(span, run, glyph_y);
    }
  }

 private:
  // The pen and the stops so far. A loop over clusters works on a copy in
  // locals and stores it back after: kept in the writer, they would be
  // stored and read again for every cluster, since the glyphs and stops
  // written might alias them.
  // The last stop is held as its two fields, compared one by one as the
  // stops' equality compares them, so that nothing takes its address.
  struct Walk {
    float pen;
    std::uint32_t last_position;
    float last_x;
    text::CaretStop* stop_out;

    void advance(const ShapedCluster& c, float width) {
      pen += width;
      if constexpr (kStops) {
        if (c.end != last_position || !(pen == last_x)) {
          *stop_out++ = {c.end, pen};
          last_position = c.end;
          last_x = pen;
        }
      }
    }
  };

  // A glyph copied from the cluster, its x within the cluster and its y
  // offset, placed at the pen on the line.
  static void place_glyph(text::PositionedGlyph& g, float pen, float glyph_y) {
    g.x = pen + g.x;
    g.y_offset = glyph_y + g.y_offset;
  }

  // One glyph per cluster and one stretch of text: nothing but the glyph
  // and the pen is looked at per cluster.
  void place_simple(const RunSpan& span, GlyphRun& run, float glyph_y) {
    const ShapedCluster& first = clusters_[span.first];
    const ShapedCluster& last = clusters_[span.end - 1];
    run.text.assign(first.text.data(), span.bytes);
    const float run_width = place_one_glyph_clusters(clusters_.data() + span.first, widths_ + span.first,
                                                     span.end - span.first, run.glyphs.data(), glyph_y, walk_);
    run.end = last.end;
    run.width = run_width - last.spacing;
  }

  // Places the glyphs of `count` clusters of one glyph each, walking the
  // pen on, and returns the sum of their widths. Out of line, with the walk
  // in scalars, so that the pen and the sum stay in registers: in the
  // caller, whose calls clobber every float register, they would live on
  // the stack, and each cluster would wait on a store and a load.
  [[gnu::noinline]] static float place_one_glyph_clusters(const ShapedCluster* clusters, const float* widths,
                                                          std::size_t count, text::PositionedGlyph* out, float glyph_y,
                                                          Walk& walk) {
    float pen = walk.pen;
    std::uint32_t last_position = walk.last_position;
    float last_x = walk.last_x;
    text::CaretStop* stop_out = walk.stop_out;
    float run_width = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const float width = widths[i];
      place_glyph(out[i], pen, glyph_y);
      run_width += width;
      pen += width;
      if constexpr (kStops) {
        const std::uint32_t end = clusters[i].end;
        if (end != last_position || !(pen == last_x)) {
          *stop_out++ = {end, pen};
          last_position = end;
          last_x = pen;
        }
      }
    }
    walk = {pen, last_position, last_x, stop_out};
    return run_width;
  }

  void place_any(const RunSpan& span, GlyphRun& run, float glyph_y) {
    run.text.reserve(span.bytes);
    text::PositionedGlyph* out = run.glyphs.data();
    Walk walk = walk_;
    float last_spacing = 0;
    float run_width = 0;
    std::uint32_t end = run.start;
    // Neighbouring clusters of one run share one stretch of text: it is
    // appended a stretch at a time.
    const char* stretch = clusters_[span.first].text.data();
    std::size_t stretch_size = 0;
    for (std::size_t i = span.first; i < span.end; ++i) {
      const ShapedCluster& c = clusters_[i];
      const float width = widths_[i];
      if (c.glyph_count != 0 || !is_line_feed(c)) {
        if (stretch + stretch_size == c.text.data()) {
          stretch_size += c.text.size();
        } else {
          run.text.append(stretch, stretch_size);
          stretch = c.text.data();
          stretch_size = c.text.size();
        }
        end = c.end;
        for (const text::PositionedGlyph* g_end = out + c.glyph_count; out != g_end;) {
          place_glyph(*out++, walk.pen, glyph_y);
        }
        run_width += width;
        last_spacing = c.spacing;
      }
      walk.advance(c, width);
    }
    walk_ = walk;
    run.text.append(stretch, stretch_size);
    run.end = end;
    run.width = run_width - last_spacing;
  }

  std::span<const ShapedCluster> clusters_;
  const float* widths_;
  Walk walk_;
};

// The glyph runs of a line's clusters from x on the baseline and, with
// kStops, its caret stops after the first, written on through the pointer
// `stops` points to (with room for one per cluster). widths holds the width
// of every cluster. A line feed is a line's last cluster with width 0, so
// the runs, which pass over it, and the stops, which count it, see the same
// pen.
template <bool kStops>
std::vector<GlyphRun> glyph_runs_and_stops(const ShapedClusters& shaped, std::span<const ShapedCluster> clusters,
                                           const float* widths, float x, float baseline, float font_scale,
                                           text::CaretStop** stops) {
  // First the clusters each run takes, so that its text and glyphs are
  // allocated once. Kept from call to call so that lines do not allocate
  // the list each time.
  thread_local std::vector<RunSpan> kept_spans;
  std::vector<RunSpan>& spans = kept_spans;
  // The uniform stretches of the shaped list apply to clusters taken from
  // it; other clusters are walked one by one.
  const ShapedCluster* const list = shaped.clusters.data();
  const bool of_list = !clusters.empty() && std::less_equal<>()(list, clusters.data()) &&
                       std::less_equal<>()(clusters.data() + clusters.size(), list + shaped.clusters.size());
  if (of_list) {
    run_spans(clusters, shaped.stretches, static_cast<std::size_t>(clusters.data() - list), font_scale, spans);
  } else {
    run_spans(clusters, {}, 0, font_scale, spans);
  }

  std::vector<GlyphRun> runs;
  runs.reserve(spans.size());
  RunWriter<kStops> writer(clusters, widths, x, kStops ? *stops : nullptr);
  std::size_t done = 0;  // clusters whose pen has been walked
  for (const RunSpan& span : spans) {
    // Only line feeds lie between spans; without stops they are not walked.
    if constexpr (kStops) writer.pass_over(done, span.first);
    done = span.end;
    const ShapedCluster& first = clusters[span.first];
    const ShapedCluster& last = clusters[span.end - 1];
    const ResolvedRunStyle& style = *first.style;
    const float shift = style.baseline_offset * font_scale;
    GlyphRun& run = runs.emplace_back();
    run.start = first.start;
    run.x = writer.pen();
    run.font_id = style.face.font_id;
    run.font_family = style.family;
    run.font_size_px = font_scaled_size(style.size, font_scale) * kPixelsPerPoint;
    run.bold = style.bold;
    run.italic = style.italic;
    run.underline = style.underline;
    run.color = style.color;
    run.letter_spacing_px = first.spacing;
    run.baseline_offset_px = shift;
    // The clusters' glyphs follow one another in the list, so the span's
    // are one range of it, copied as one block for the writer to place.
    const text::PositionedGlyph* const span_glyphs = shaped.glyphs.data() + first.first_glyph;
    run.glyphs.assign(span_glyphs, span_glyphs + (last.first_glyph + last.glyph_count - first.first_glyph));
    writer.place(span, run, baseline - shift);
  }
  if constexpr (kStops) {
    writer.pass_over(done, clusters.size());
    *stops = writer.stop_end();
  }
  return runs;
}

}  // namespace

std::vector<GlyphRun> build_glyph_runs(const ShapedClusters& shaped, std::span<const ShapedCluster> clusters,
                                       std::span<const float> widths, float x, float baseline, float font_scale) {
  // Clusters past the given widths take their own.
  std::vector<float> all(clusters.size());
  for (std::size_t i = 0; i < clusters.size(); ++i) all[i] = i < widths.size() ? widths[i] : clusters[i].width;
  return glyph_runs_and_stops<false>(shaped, clusters, all.data(), x, baseline, font_scale, nullptr);
}

std::expected<std::shared_ptr<const text::ParagraphLayoutResult>, LayoutError> layout_paragraph_lines(
    const text::FontStore& store, const TextBodyLayout& body, const TextBox& box, const LineLayoutOptions& options) {
  // The key is written into room the thread keeps; a miss takes a copy
  // for the cache before anything else runs.
  thread_local KeyScratch key_scratch;
  text::ParagraphCache& cache = store.paragraph_cache();
  std::string key;
  {
    const std::string_view written = cache_key(key_scratch, body, box, options);
    auto hit = cache.lookup(written);
    if (!hit) key.assign(written);
    key_scratch.release_if_large();
    if (hit && hit->lines.size() > options.line_budget) return std::unexpected(line_limit_error());
    if (hit) return hit;
  }
  auto result = layout_uncached(store, body, box, options);
  if (!result) return std::unexpected(std::move(result.error()));
  // The cache holds the list itself from here on: no spare room is kept.
  result->lines.shrink_to_fit();
  auto shared = std::make_shared<const text::ParagraphLayoutResult>(std::move(*result));
  // The key is read no more: the cache takes it over.
  cache.offer(std::move(key), shared);
  return shared;
}

}  // namespace velmora::render
