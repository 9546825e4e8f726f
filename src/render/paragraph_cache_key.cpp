#include "render/paragraph_cache_key.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>
#include <variant>

#include "text/word_loads.hpp"

namespace velmora::render {
namespace {

using text::ResolvedRunStyle;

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

}  // namespace

std::string_view cache_key(KeyScratch& scratch, const TextBodyLayout& body, const TextBox& box,
                           const LineLayoutOptions& options) {
  KeyWriter w(scratch);
  w.header(body, box, options);
  for (const LayoutParagraph& p : body.paragraphs) w.paragraph(p);
  return w.bytes();
}

}  // namespace velmora::render
