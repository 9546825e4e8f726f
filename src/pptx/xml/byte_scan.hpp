#pragma once
// The byte scans of the XML parser: where a name, an attribute, a quoted
// value or a run of text ends in the input. Sixteen bytes are looked at a
// time where the vector unit allows, eight at a time in a word where eight
// remain, and then one at a time.
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

namespace velmora::pptx::xml::byte_scan {

// The parser's own, which alone includes this header: of internal linkage,
// as its functions are, so that the tables are reached without a look-up
// of their address.
namespace {

// Where a quoted attribute value ends and whether normalisation has work in
// it.
struct QuotedValue {
  // The offset of the closing quote, or npos when the input ends first.
  std::size_t close = std::string_view::npos;
  // Whether the value holds a reference, "<" or a white space character that
  // normalisation replaces; possibly set by another control byte, which
  // normalisation keeps as it is.
  bool needs_normalizing = false;
};

// Each byte of `word` that equals `byte` has its top bit set in the result;
// a byte above such a byte may be marked too (a borrow), one below never is,
// so the lowest mark is exact.
constexpr std::uint64_t bytes_equal(std::uint64_t word, char byte) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(byte));
  return (x - kOnes) & ~x & (kOnes * 0x80);
}

// Each byte of `word` below 0x20 has its top bit set in the result; as in
// bytes_equal, only a byte above a marked one may be marked wrongly.
constexpr std::uint64_t bytes_below_space(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  return (word - kOnes * 0x20) & ~word & (kOnes * 0x80);
}

// Reads the value that begins just after the quote at `s[open]`, sixteen
// bytes at a time where the vector unit allows, then eight bytes at a time
// while eight remain. In a word of eight, the first closing quote is where the lowest
// mark of the quote lies, and a mark of a normalised byte below it stands
// above (or on) a real one. Word by word, every control byte counts as one
// that normalisation may replace (tab, line feed and carriage return are
// among them): normalising a value whose other control bytes it keeps
// yields the value unchanged.
[[gnu::always_inline]] inline QuotedValue scan_quoted_value(std::string_view s, std::size_t open) {
  static constexpr auto kNormalized = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : std::string_view("&<\t\n\r")) table[c] = true;
    return table;
  }();
  const char quote = s[open];
  QuotedValue out;
  std::size_t i = open + 1;
#if defined(__SSE2__)
  // Sixteen bytes at a time while sixteen remain, every mark exact: a
  // control byte is one whose unsigned maximum with 0x1F is 0x1F.
  const __m128i quotes = _mm_set1_epi8(quote);
  const __m128i amps = _mm_set1_epi8('&');
  const __m128i lts = _mm_set1_epi8('<');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  for (; s.size() - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, last_control), last_control);
    const auto special = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amps), _mm_cmpeq_epi8(v, lts)), control)));
    const auto closing = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quotes)));
    if (closing) {
      const int at = std::countr_zero(closing);
      out.needs_normalizing |= (special & ((1u << at) - 1)) != 0;
      out.close = i + static_cast<std::size_t>(at);
      return out;
    }
    out.needs_normalizing |= special != 0;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; s.size() - i >= 8; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      const std::uint64_t special = bytes_equal(word, '&') | bytes_equal(word, '<') | bytes_below_space(word);
      const std::uint64_t closing = bytes_equal(word, quote);
      if (closing) {
        const int at = std::countr_zero(closing);
        out.needs_normalizing |= (special & ((std::uint64_t{1} << at) - 1)) != 0;
        out.close = i + static_cast<std::size_t>(at / 8);
        return out;
      }
      out.needs_normalizing |= special != 0;
    }
  }
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == quote) {
      out.close = i;
      return out;
    }
    out.needs_normalizing |= kNormalized[static_cast<unsigned char>(c)];
  }
  return out;
}

constexpr auto kEndsAttributeName = [] {
  std::array<bool, 256> table{};
  for (unsigned char c : std::string_view("=>/\"' \t\n\r")) table[c] = true;
  return table;
}();

inline bool ends_attribute_name(char c) { return kEndsAttributeName[static_cast<unsigned char>(c)]; }

// The offset of the first byte from `from` on that ends a name (or the
// input's size). Sixteen bytes at a time where the vector unit allows, only
// the bytes up to '/' and the bytes '=' and '>' are looked up: every byte
// that ends a name is one of them, and names seldom hold any other. Then
// eight bytes at a time, every byte below '?' is looked up; names seldom
// hold any but a colon.
[[gnu::always_inline]] inline std::size_t name_end(std::string_view s, std::size_t from) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i slash = _mm_set1_epi8('/');
  const __m128i equals = _mm_set1_epi8('=');
  const __m128i gt = _mm_set1_epi8('>');
  for (; s.size() - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const __m128i up_to_slash = _mm_cmpeq_epi8(_mm_min_epu8(v, slash), v);
    auto candidates = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(up_to_slash, _mm_or_si128(_mm_cmpeq_epi8(v, equals), _mm_cmpeq_epi8(v, gt)))));
    for (; candidates; candidates &= candidates - 1) {
      const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(candidates));
      if (ends_attribute_name(s[at])) return at;
    }
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; s.size() - i >= 8; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      // A byte's top bit is set where it is ASCII and below '?': with the top
      // bits cleared, adding 0x41 carries into no other byte.
      std::uint64_t below = ~((word & (kOnes * 0x7F)) + kOnes * 0x41) & ~word & (kOnes * 0x80);
      for (; below; below &= below - 1) {
        const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(below) / 8);
        if (ends_attribute_name(s[at])) return at;
      }
    }
  }
  while (i < s.size() && !ends_attribute_name(s[i])) ++i;
  return i;
}

// Where an attribute of the usual shape lies: its name ends at the '=' at
// `equals`, and its value at the closing quote at `close`.
struct UsualAttribute {
  std::size_t equals = 0;
  std::size_t close = 0;
};

// Reads the attribute at `at` when it has the shape nearly every attribute
// has: a name of at most fourteen bytes, none of them up to '/', then '='
// and a double-quoted value with nothing for normalisation in it. The name's
// end, the opening quote and the closing quote of a short value are found
// in one look at the sixteen bytes from `at`; a longer value is read on
// sixteen bytes at a time. Returns nothing for an attribute of any other
// shape, or when too few bytes remain to tell: the caller then reads it
// with name_end and scan_quoted_value, which decide as they always do.
[[gnu::always_inline]] inline std::optional<UsualAttribute> usual_attribute(std::string_view s, std::size_t at) {
#if defined(__SSE2__)
  if (s.size() - at < 16) return std::nullopt;
  const __m128i slash = _mm_set1_epi8('/');
  const __m128i equals = _mm_set1_epi8('=');
  const __m128i gt = _mm_set1_epi8('>');
  const __m128i quotes = _mm_set1_epi8('"');
  const __m128i amps = _mm_set1_epi8('&');
  const __m128i lts = _mm_set1_epi8('<');
  const __m128i last_control = _mm_set1_epi8(0x1F);
  // The quotes and the bytes normalisation may change among sixteen bytes.
  const auto marks = [&](__m128i v, unsigned& quote, unsigned& special) {
    quote = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quotes)));
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, last_control), last_control);
    special = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amps), _mm_cmpeq_epi8(v, lts)), control)));
  };
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + at));
  // As in name_end, the first byte up to '/', or '=' or '>', is where the
  // name ends when it is one that ends a name; here it has to be the '='.
  const auto candidates = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
      _mm_cmpeq_epi8(_mm_min_epu8(v, slash), v), _mm_or_si128(_mm_cmpeq_epi8(v, equals), _mm_cmpeq_epi8(v, gt)))));
  const int name_length = std::countr_zero(candidates);
  if (name_length == 0 || name_length > 14 || s[at + static_cast<std::size_t>(name_length)] != '=') return std::nullopt;
  unsigned quote, special;
  marks(v, quote, special);
  const int value_start = name_length + 2;
  if (((quote >> (name_length + 1)) & 1) == 0) return std::nullopt;
  // The marks of the value's bytes from its start on: the quote's own bit
  // and those below it cover the value and its closing quote, and a quote
  // is never a byte normalisation changes.
  unsigned after = quote >> value_start;
  unsigned changed = special >> value_start;
  // The offset the lowest of those marks stands for, and where the next
  // sixteen bytes begin.
  std::size_t base = at + static_cast<std::size_t>(value_start);
  std::size_t next = at + 16;
  for (;;) {
    if (after) {
      if (changed & (after ^ (after - 1))) return std::nullopt;
      return UsualAttribute{at + static_cast<std::size_t>(name_length),
                            base + static_cast<std::size_t>(std::countr_zero(after))};
    }
    if (changed || s.size() - next < 16) return std::nullopt;
    base = next;
    next += 16;
    marks(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + base)), after, changed);
  }
#else
  (void)s;
  (void)at;
  return std::nullopt;
#endif
}

// The offset of the first '<' or '&' from `from` on, where a run of text
// ends, or the input's size: sixteen bytes at a time where the vector unit
// allows, then eight at a time while eight remain (in a word of eight the
// lowest mark is exact). Runs of text are short, and a search in place costs
// less than two calls to look for each byte.
[[gnu::always_inline]] inline std::size_t text_end(std::string_view s, std::size_t from) {
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i lts = _mm_set1_epi8('<');
  const __m128i amps = _mm_set1_epi8('&');
  for (; s.size() - i >= 16; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    const auto stop =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lts), _mm_cmpeq_epi8(v, amps))));
    if (stop) return i + static_cast<std::size_t>(std::countr_zero(stop));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    for (; s.size() - i >= 8; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      if (const std::uint64_t stop = bytes_equal(word, '<') | bytes_equal(word, '&'))
        return i + static_cast<std::size_t>(std::countr_zero(stop) / 8);
    }
  }
  while (i < s.size() && s[i] != '<' && s[i] != '&') ++i;
  return i;
}

}  // namespace

}  // namespace velmora::pptx::xml::byte_scan
