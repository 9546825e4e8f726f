#include "json/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace json = velmora::json;

namespace {

constexpr std::size_t valid = std::string_view::npos;

TEST(Utf8, FirstInvalidByte) {
  struct Case {
    std::string_view text;
    std::size_t at;
  };
  const Case cases[] = {
      {"", valid},
      {"plain ASCII text of more than eight bytes", valid},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", valid},
      {"\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xF0\x90\x80\x80", valid},
      {"\x80", 0},        // a continuation byte alone
      {"ab\xC0\x80", 2},  // overlong forms
      {"ab\xC1\xBF", 2},
      {"\xE0\x9F\xBF", 0},
      {"\xF0\x8F\xBF\xBF", 0},
      {"x\xED\xA0\x80", 1},     // a surrogate
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"\xFF", 0},
      {"abc\xE2\x82", 3},                      // cut short by the end
      {"\xC3\x28", 0},                         // not followed by a continuation byte
      {"eight by\xE2\x82\xAC then \xC3", 17},  // after the word-at-a-time stretches
      {"0123456\xC3\xA9\x80", 9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::invalid_utf8_at(c.text), c.at) << testing::PrintToString(std::string(c.text));
    EXPECT_EQ(json::is_valid_utf8(c.text), c.at == valid);
  }
}

TEST(Utf8, FirstInvalidByteAtEveryOffsetOfTheBlocks) {
  // ASCII runs of every length before and between the sequences, so each
  // lands at every position of a block and after one.
  for (std::size_t k = 0; k < 48; ++k) {
    const std::string ascii(k, 'a');
    EXPECT_EQ(json::invalid_utf8_at(ascii + "\xC3\x28" + std::string(20, 'b')), k) << k;
    const std::string valid_then_bad = ascii + "\xE2\x82\xAC" + std::string(k, 'b') + "\x80";
    EXPECT_EQ(json::invalid_utf8_at(valid_then_bad), 2 * k + 3) << k;
    EXPECT_TRUE(json::is_valid_utf8(ascii + "\xF0\x9F\x98\x80" + ascii)) << k;
  }
}

TEST(Utf8, DecodesAndEncodesScalarValues) {
  for (std::uint32_t cp : {0x0u, 0x41u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0x10000u, 0x10FFFFu}) {
    std::string text;
    json::append_utf8(text, cp);
    std::size_t pos = 0;
    EXPECT_EQ(json::decode_utf8(text, pos), static_cast<std::int32_t>(cp));
    EXPECT_EQ(pos, text.size());
    EXPECT_TRUE(json::is_valid_utf8(text));
  }
  // Bytes that are not UTF-8 decode as -1, one byte at a time.
  const std::string_view bad = "\xE2\x82z";
  std::size_t pos = 0;
  EXPECT_EQ(json::decode_utf8(bad, pos), -1);
  EXPECT_EQ(pos, 1u);
  EXPECT_EQ(json::decode_utf8(bad, pos), -1);
  EXPECT_EQ(json::decode_utf8(bad, pos), 'z');
  EXPECT_EQ(pos, 3u);
}

TEST(Utf8, Utf16OffsetsFollowPositionsAskedInAnyOrder) {
  // "a", "é" (2 bytes), "€" (3 bytes), "😀" (4 bytes, two UTF-16 units), "b".
  const std::string text =
      "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"
      "b";
  json::Utf16Offsets offsets(text);
  const std::size_t asked[] = {0, 1, 3, 6, 10, 11, 11, 6, 0, 10, 3, 99, 1};
  const std::uint32_t units[] = {0, 1, 2, 3, 5, 6, 6, 3, 0, 5, 2, 6, 1};
  for (std::size_t i = 0; i < std::size(asked); ++i)
    EXPECT_EQ(offsets.at(asked[i]), units[i]) << "position " << asked[i];
}

}  // namespace
