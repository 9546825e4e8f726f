// UTF-16 units of UTF-8 text: lengths, offsets both ways, cuts inside a
// surrogate pair and past the end, and the three readings of bytes that are
// not valid UTF-8.
#include "json/utf16_units.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace json = velmora::json;

namespace {

// "a", "é" (2 bytes), "€" (3 bytes), "😀" (4 bytes, units 3 and 4), "b": the
// characters start at bytes 0, 1, 3, 6 and 10 of 11.
const std::string kMixed =
    "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
    "b";

std::string shown(std::string_view text) { return testing::PrintToString(std::string(text)); }

// The units of a whole text under each reading.
std::uint64_t by_lead_byte(std::string_view text) { return json::utf16_stop(text, UINT64_MAX).units; }
std::uint32_t as_decoded(std::string_view text) { return json::DecodedUtf16Counter(text).units_before(text.size()); }

TEST(Utf16Units, BytesOfUtf8) {
  struct Case {
    unsigned char byte;
    bool continuation;
    std::size_t length_from_lead;
  };
  const Case cases[] = {{0x00, false, 1}, {0x7F, false, 1}, {0x80, true, 2},  {0xBF, true, 2},  {0xC0, false, 2},
                        {0xDF, false, 2}, {0xE0, false, 3}, {0xEF, false, 3}, {0xF0, false, 4}, {0xFF, false, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(json::is_utf8_continuation(c.byte), c.continuation) << int{c.byte};
    EXPECT_EQ(json::utf8_length_from_lead(c.byte), c.length_from_lead) << int{c.byte};
  }
}

TEST(Utf16Units, DecodedStretches) {
  struct Case {
    std::string_view bytes;
    int length;
  };
  const Case cases[] = {
      // Valid: the sequence whole.
      {"\xC3\xA9", 2},
      {"\xE2\x82\xAC", 3},
      {"\xF0\x9F\x98\x80", 4},
      // No lead byte, or no valid second byte after one: a byte alone.
      {"\x80", 1},
      {"\xC0\x80", 1},
      {"\xC1\xBF", 1},
      {"\xF5\x80\x80\x80", 1},
      {"\xFF", 1},
      {"\xC3(", 1},
      {"\xE0\x9F\xBF", 1},      // overlong
      {"\xF0\x8F\xBF\xBF", 1},  // overlong
      {"\xED\xA0\x80", 1},      // a surrogate
      {"\xF4\x90\x80\x80", 1},  // past U+10FFFF
      // Cut short by the end or by a byte that is not a continuation.
      {"\xE0\xA0", 2},
      {"\xE2\x82z", 2},
      {"\xF0\x9F\x98", 3},
      {"\xF0\x9F\x98z", 3},
      {"\xF4\x8F\xBF", 3},
  };
  for (const Case& c : cases) {
    const auto* p = reinterpret_cast<const unsigned char*>(c.bytes.data());
    EXPECT_EQ(json::utf8_subpart_length(p, p + c.bytes.size()), c.length) << shown(c.bytes);
  }
}

// On valid UTF-8 every reading gives the same units; on anything else each
// keeps its own rule.
TEST(Utf16Units, LengthsUnderEachReading) {
  struct Case {
    std::string_view text;
    std::uint64_t by_starting_byte, by_lead_byte, as_decoded;
  };
  const Case cases[] = {
      {"", 0, 0, 0},
      {"plain ASCII text of more than eight bytes", 41, 41, 41},
      {"\xC3\xA9", 1, 1, 1},
      {"\xE2\x82\xAC", 1, 1, 1},
      {"\xF0\x9F\x98\x80", 2, 2, 2},
      {"\xF4\x8F\xBF\xBF", 2, 2, 2},
      {kMixed, 6, 6, 6},
      {"\x80", 0, 1, 1},              // a continuation byte alone
      {"ab\x80\x80", 2, 3, 4},        // by lead byte: 0x80 reads two bytes
      {"a\xC3", 2, 2, 2},             // cut short by the end
      {"\xF0\x9F\x98", 2, 2, 1},      // a four-byte start cut short
      {"\xE9\x41z", 3, 1, 3},         // by lead byte: E9 takes "Az"
      {"\xC0\x80", 1, 1, 2},          // overlong
      {"\xED\xA0\x80", 1, 1, 3},      // a surrogate
      {"\xF4\x90\x80\x80", 2, 2, 4},  // past U+10FFFF
      {"\xFF", 2, 2, 1},
      {"\xF0\x9F\x98\x80\xFFok", 6, 4, 5},  // by lead byte: FF takes "ok"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.text));
    EXPECT_EQ(json::utf16_length(c.text), c.by_starting_byte);
    EXPECT_EQ(json::utf16_length<std::uint64_t>(c.text), c.by_starting_byte);
    EXPECT_EQ(by_lead_byte(c.text), c.by_lead_byte);
    EXPECT_EQ(as_decoded(c.text), c.as_decoded);
  }
}

// Each offset of the mixed text, behind ASCII runs of every length up to two
// words, so that every position meets the eight-byte stretches and the byte
// at a time.
TEST(Utf16Units, OffsetsBothWays) {
  struct Case {
    std::uint64_t units;
    std::size_t byte;     // the byte it cuts at
    std::uint64_t reach;  // the units before that byte
    bool splits_pair;
  };
  const Case cases[] = {
      {0, 0, 0, false},
      {1, 1, 1, false},
      {2, 3, 2, false},
      {3, 6, 3, false},
      {4, 10, 5, true},  // inside the surrogate pair: after the character
      {5, 10, 5, false},
      {6, 11, 6, false},
      {7, 11, 6, false},  // past the end: the end
      {UINT64_C(1) << 32, 11, 6, false},
  };
  // The units of the characters wholly before each byte.
  const std::uint32_t whole_before[] = {0, 1, 1, 2, 2, 2, 3, 3, 3, 3, 5, 6, 6, 6};
  for (std::size_t k = 0; k <= 17; ++k) {
    SCOPED_TRACE(k);
    // The text alone, and followed by ASCII that a stop inside it must not
    // read into.
    const std::string followed = std::string(k, 'x') + kMixed + std::string(k, 'y');
    const std::string_view alone = std::string_view(followed).substr(0, k + kMixed.size());
    for (const std::string_view text : {alone, std::string_view(followed)}) {
      for (const Case& c : cases) {
        if (text.size() > alone.size() && c.units > 6) continue;
        SCOPED_TRACE(c.units);
        const json::Utf16Stop stop = json::utf16_stop(text, k + c.units);
        EXPECT_EQ(stop.byte, k + c.byte);
        EXPECT_EQ(stop.units, k + c.reach);
        EXPECT_EQ(json::utf16_to_byte_offset(text, k + c.units), k + c.byte);
        EXPECT_EQ(json::splits_surrogate_pair(text, k + c.units), c.splits_pair);
        // On from a stop part of the way.
        const json::Utf16Stop part = json::utf16_stop(text, k + c.units / 2);
        EXPECT_EQ(json::utf16_stop(text, k + c.units, part).byte, k + c.byte);
      }
    }
    for (std::size_t byte = 0; byte < std::size(whole_before); ++byte) {
      EXPECT_EQ(json::byte_to_utf16_offset(alone, k + byte), k + whole_before[byte]) << "byte " << byte;
      if (byte <= kMixed.size()) {
        EXPECT_EQ(json::byte_to_utf16_offset(followed, k + byte), k + whole_before[byte]) << "byte " << byte;
      }
    }
  }
  // The last character cut short by the end counts by its lead byte.
  EXPECT_EQ(json::byte_to_utf16_offset("a\xF0\x9F", 3), 1u);
  EXPECT_EQ(json::byte_to_utf16_offset("a\xF0\x9F", 5), 3u);
  EXPECT_EQ(json::utf16_to_byte_offset("a\xF0\x9F", 2), 3u);
  EXPECT_TRUE(json::splits_surrogate_pair("a\xF0\x9F", 2));
}

TEST(Utf16Units, OffsetsFollowPositionsAskedInAnyOrder) {
  json::Utf16Offsets offsets(kMixed);
  const std::size_t asked[] = {0, 1, 3, 6, 10, 11, 11, 6, 0, 10, 3, 99, 1, 2, 7};
  // A position inside a character counts it: "é" at 2, "😀" at 7.
  const std::uint32_t units[] = {0, 1, 2, 3, 5, 6, 6, 3, 0, 5, 2, 6, 1, 2, 5};
  for (std::size_t i = 0; i < std::size(asked); ++i)
    EXPECT_EQ(offsets.at(asked[i]), units[i]) << "position " << asked[i];
}

TEST(Utf16Units, DecodedCountsGoOnFromEachTarget) {
  struct Case {
    std::string text;
    std::vector<std::size_t> targets;
    std::vector<std::uint32_t> units;
  };
  const Case cases[] = {
      {kMixed, {0, 1, 3, 6, 10, 11}, {0, 1, 2, 3, 5, 6}},
      {std::string(13, 'x') + kMixed, {9, 13, 23, 24}, {9, 13, 18, 19}},
      // A target inside a character counts it whole; its remaining bytes,
      // read from there, are stretches of a byte each.
      {kMixed, {7, 10, 11}, {5, 8, 9}},
      {"\xF0\x9F\x98" + std::string(9, 'z') + "\xE0\xA0", {3, 12, 14}, {1, 10, 11}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(shown(c.text));
    json::DecodedUtf16Counter counter(c.text);
    for (std::size_t i = 0; i < c.targets.size(); ++i) EXPECT_EQ(counter.units_before(c.targets[i]), c.units[i]);
  }
}

}  // namespace
