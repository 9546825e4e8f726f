#pragma once
// UTF-8: the engine's one validator, decoder and encoder, used by the JSON
// reader, the XML parser, the ZIP reader, the collaborative document and the
// messages that quote text. Valid UTF-8 is the shortest encoding of a Unicode
// scalar value: no overlong forms, no surrogates (U+D800..U+DFFF), nothing
// past U+10FFFF, and no sequence cut short.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora::json {

// The value of one hexadecimal digit (either case), or -1.
inline int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length (2 to 4) of the valid sequence starting at p, whose lead byte is
// 0x80 or above, or 0 when no valid sequence starts there. Reads nothing at or
// past `end`.
inline int utf8_sequence_length(const unsigned char* p, const unsigned char* end) {
  const unsigned c = p[0];
  const auto cont = [&](int i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return 0;
    if (c == 0xE0 && p[1] < 0xA0) return 0;  // overlong
    if (c == 0xED && p[1] > 0x9F) return 0;  // surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return 0;
    if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
    if (c == 0xF4 && p[1] > 0x8F) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

// Whether the sixty-four bytes from `p` on are all ASCII, told by one test
// of all their top bits.
inline bool ascii_block_of_64(const char* p) {
#if defined(__SSE2__)
  const auto* v = reinterpret_cast<const __m128i*>(p);
  const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                                   _mm_or_si128(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
  return _mm_movemask_epi8(any) == 0;
#else
  std::uint64_t any = 0;
  for (int i = 0; i < 8; ++i) {
    std::uint64_t word;
    std::memcpy(&word, p + 8 * i, 8);
    any |= word;
  }
  return (any & 0x8080808080808080ull) == 0;
#endif
}

// The first byte of [p, end) that does not start a valid sequence, or `end`
// when all of it is valid. Most texts are ASCII, or nearly: blocks of
// sixty-four ASCII bytes are passed over with one test each, and a block that
// holds a byte of 0x80 or above is read up to its end with ASCII passed over
// sixteen bytes at a time (eight without SSE2 and near the end).
inline const char* first_invalid_utf8(const char* p, const char* end) {
  constexpr std::uint64_t high_bits = 0x8080808080808080ull;
  while (p < end) {
    if (end - p >= 64 && ascii_block_of_64(p)) {
      p += 64;
      continue;
    }
    // A sequence may run past the block's end; the next block starts after it.
    const char* const stop = end - p >= 64 ? p + 64 : end;
    while (p < stop) {
#if defined(__SSE2__)
      if (end - p >= 16) {
        const auto high =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
        if (high == 0) {
          p += 16;
          continue;
        }
        // Straight to the first byte of 0x80 or above.
        p += std::countr_zero(high);
      }
#endif
      if (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        const std::uint64_t high = word & high_bits;
        if (high == 0) {
          p += 8;
          continue;
        }
        // Straight to the first byte of 0x80 or above.
        if constexpr (std::endian::native == std::endian::little) p += std::countr_zero(high) / 8;
      }
      const auto* u = reinterpret_cast<const unsigned char*>(p);
      if (*u < 0x80) {
        ++p;
        continue;
      }
      const int n = utf8_sequence_length(u, reinterpret_cast<const unsigned char*>(end));
      if (n == 0) return p;
      p += n;
    }
  }
  return end;
}

// Offset of the first byte of `text` that does not start a valid sequence, or
// npos when the whole text is valid.
inline std::size_t invalid_utf8_at(std::string_view text) {
  const char* bad = first_invalid_utf8(text.data(), text.data() + text.size());
  return bad == text.data() + text.size() ? std::string_view::npos : static_cast<std::size_t>(bad - text.data());
}

inline bool is_valid_utf8(std::string_view text) { return invalid_utf8_at(text) == std::string_view::npos; }

// The character at `pos`, moving `pos` past it; -1 (moving one byte) where
// the bytes at `pos` are not valid UTF-8.
inline std::int32_t decode_utf8(std::string_view text, std::size_t& pos) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  if (*p < 0x80) {
    ++pos;
    return *p;
  }
  const int n = utf8_sequence_length(p, reinterpret_cast<const unsigned char*>(text.data() + text.size()));
  if (n == 0) {
    ++pos;
    return -1;
  }
  std::int32_t cp = *p & (0x7F >> n);
  for (int i = 1; i < n; ++i) cp = (cp << 6) | (p[i] & 0x3F);
  pos += static_cast<std::size_t>(n);
  return cp;
}

// Appends one Unicode scalar value as UTF-8.
inline void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The UTF-16 code units of valid UTF-8 text: one per sequence, two for a
// four-byte one (a character outside the Basic Multilingual Plane). Counted
// in 32 bits unless the caller asks for a wider count.
template <class Count = std::uint32_t>
inline Count utf16_length(std::string_view utf8) {
  Count n = 0;
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

// UTF-16 offsets of byte positions in one UTF-8 text, each counted from the
// position asked for before it: asking along the text in either direction
// costs the text's length once, where counting every prefix anew would cost
// its square. A position past the end counts as the end.
class Utf16Offsets {
 public:
  explicit Utf16Offsets(std::string_view utf8) : text_(utf8) {}

  std::uint32_t at(std::size_t byte) {
    byte = std::min(byte, text_.size());
    if (byte >= byte_)
      units_ += utf16_length(text_.substr(byte_, byte - byte_));
    else
      units_ -= utf16_length(text_.substr(byte, byte_ - byte));
    byte_ = byte;
    return units_;
  }

 private:
  std::string_view text_;
  std::size_t byte_ = 0;
  std::uint32_t units_ = 0;
};

}  // namespace velmora::json
