#pragma once
// UTF-16 code units of UTF-8 text. Text is kept as UTF-8, while the offsets
// into it that the engine takes and gives count UTF-16 units: the
// collaborative document's item cuts, the text edits' ranges and the
// shaper's cluster offsets all count here.
//
// On valid UTF-8 every count here agrees: a character takes one unit, two
// when it lies above U+FFFF (a four-byte sequence, a surrogate pair in
// UTF-16). They differ on bytes that are not valid UTF-8, each reading them
// as its callers always have:
// - by lead byte (utf16_stop, utf16_to_byte_offset, byte_to_utf16_offset,
//   splits_surrogate_pair): each character's length is told by its first
//   byte alone (utf8_length_from_lead), two units from 0xF0 on; the text's
//   end cuts the last one short;
// - by starting byte (utf16_length, Utf16Offsets): every byte that is not a
//   continuation byte starts a character, two units from 0xF0 on;
// - as decoded (DecodedUtf16Counter): as the shaper's decoder reads text,
//   each ill-formed stretch (utf8_subpart_length) is one U+FFFD, one unit.
//
// Where a count starts, ASCII (most text is nothing else) is passed over
// eight bytes at a time up to its first other byte; from there on the count
// goes a character at a time: testing every eight bytes again would cost
// text that is not ASCII more than it saves.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "json/utf8.hpp"

namespace velmora::json {

// Whether the eight bytes from `p` on are all ASCII.
inline bool ascii_block_of_8(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return (word & 0x8080808080808080ull) == 0;
}

// The UTF-16 code units of UTF-8 text, by starting byte: one per sequence,
// two for a four-byte one (a character outside the Basic Multilingual Plane).
// Counted in 32 bits unless the caller asks for a wider count.
template <class Count = std::uint32_t>
inline Count utf16_length(std::string_view utf8) {
  Count n = 0;
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    if (!is_utf8_continuation(b)) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

// A place in a UTF-8 text: a byte offset and the UTF-16 units before it.
struct Utf16Stop {
  std::size_t byte = 0;
  std::uint64_t units = 0;
};

// Where reading whole characters by lead byte, on from `from` (a character
// start, the text's start by default, with at most `units` units before it),
// first reaches `units` UTF-16 units or the text's end. An offset inside a
// surrogate pair reads that character whole: the stop lies after it, with
// `units` + 1 units. Past the end, the stop is the end, with fewer units.
// The byte is never past the end, even after a character cut short by it.
inline Utf16Stop utf16_stop(std::string_view text, std::uint64_t units, Utf16Stop from = {}) {
  const char* const s = text.data();
  const std::size_t size = text.size();
  std::size_t i = from.byte;
  std::uint64_t n = from.units;
  while (i + 8 <= size && n + 8 <= units && ascii_block_of_8(s + i)) {
    i += 8;
    n += 8;
  }
  while (i < size && n < units) {
    const std::size_t length = utf8_length_from_lead(static_cast<unsigned char>(s[i]));
    n += length == 4 ? 2 : 1;
    i += length;
  }
  return {std::min(i, size), n};
}

// The byte offset of a UTF-16 offset, by lead byte: after the character for
// an offset inside a surrogate pair, the text's size for one past the end.
inline std::size_t utf16_to_byte_offset(std::string_view text, std::uint64_t units) {
  return utf16_stop(text, units).byte;
}

// Whether a UTF-16 offset falls between the two units (the surrogate pair)
// of a character above U+FFFF, by lead byte. An offset at or past the text's
// end never does.
inline bool splits_surrogate_pair(std::string_view text, std::uint64_t units) {
  return utf16_stop(text, units).units > units;
}

// The UTF-16 units of the characters whose bytes lie wholly before byte
// `byte`, by lead byte: a character that `byte` falls inside does not count,
// while one cut short by the text's end counts when its length by lead byte
// ends at or before `byte`.
inline std::uint32_t byte_to_utf16_offset(std::string_view text, std::size_t byte) {
  const char* const s = text.data();
  const std::size_t size = text.size();
  std::size_t i = 0;
  std::uint32_t n = 0;
  while (i + 8 <= size && i + 8 <= byte && ascii_block_of_8(s + i)) {
    i += 8;
    n += 8;
  }
  while (i < size) {
    const std::size_t length = utf8_length_from_lead(static_cast<unsigned char>(s[i]));
    if (i + length > byte) break;
    n += length == 4 ? 2 : 1;
    i += length;
  }
  return n;
}

// UTF-16 offsets of byte positions in one UTF-8 text, by starting byte (a
// character that a position falls inside counts), each counted from the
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

// UTF-16 offsets of ascending byte positions in one UTF-8 text, as decoded:
// a valid sequence is one character, any other stretch (utf8_subpart_length)
// one U+FFFD. The shaper's counts, which match the decoder that reads its
// text.
class DecodedUtf16Counter {
 public:
  explicit DecodedUtf16Counter(std::string_view text) : text_(text) {}

  // The UTF-16 units before byte `target`, at most the text's size and no
  // less than the target asked for before. A character that `target` falls
  // inside counts whole, and counting goes on from `target` itself, its
  // remaining bytes then read as stretches of their own.
  std::uint32_t units_before(std::size_t target) {
    const auto* s = reinterpret_cast<const unsigned char*>(text_.data());
    const unsigned char* const end = s + text_.size();
    // In locals: the members, which the text's bytes could alias, would
    // otherwise be stored at every step.
    std::size_t position = position_;
    std::uint32_t units = units_;
    while (position + 8 <= target && ascii_block_of_8(text_.data() + position)) {
      position += 8;
      units += 8;
    }
    while (position < target) {
      if (s[position] < 0x80) {
        // A stretch of ASCII in a loop of its own, a branch per byte.
        do {
          ++position;
          ++units;
        } while (position < target && s[position] < 0x80);
        continue;
      }
      const int valid = utf8_sequence_length(s + position, end);
      const int length = valid != 0 ? valid : ill_formed_length(s + position, end);
      units += valid == 4 ? 2 : 1;
      position = std::min(position + static_cast<std::size_t>(length), target);
    }
    position_ = position;
    units_ = units;
    return units;
  }

 private:
  // Ill-formed bytes are rare: read out of line, so that the loop over valid
  // text stays small.
  [[gnu::cold, gnu::noinline]] static int ill_formed_length(const unsigned char* p, const unsigned char* end) {
    return utf8_subpart_length(p, end);
  }

  std::string_view text_;
  std::size_t position_ = 0;
  std::uint32_t units_ = 0;
};

}  // namespace velmora::json
