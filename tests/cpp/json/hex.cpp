#include "json/hex.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace json = velmora::json;

namespace {

TEST(Hex, ReadsColoursInTheFormsTheCallerTakes) {
  const json::HexColorForms six{};
  const json::HexColorForms with_alpha{.alpha = true};
  const json::HexColorForms css_digits{.leading_hash = false, .alpha = true, .short_digits = true};
  const json::HexColorForms short_opaque{.leading_hash = false, .short_digits = true};
  struct Case {
    std::string_view text;
    json::HexColorForms forms;
    std::optional<json::HexRgba> colour;
  };
  const Case cases[] = {
      {"#1a2B3c", six, json::HexRgba{0x1A, 0x2B, 0x3C, 255}},
      {"1A2b3C", six, json::HexRgba{0x1A, 0x2B, 0x3C, 255}},
      {"#000000", six, json::HexRgba{0, 0, 0, 255}},
      {"FFFFFF", six, json::HexRgba{255, 255, 255, 255}},
      {"", six, std::nullopt},
      {"#", six, std::nullopt},
      {"##1a2b3c", six, std::nullopt},
      {"#1a2b3", six, std::nullopt},
      {"1a2b3c4", six, std::nullopt},
      {"1a2b3c4d", six, std::nullopt},  // alpha not taken
      {"#abc", six, std::nullopt},      // short form not taken
      {" 1a2b3c", six, std::nullopt},
      {"1a2b3c ", six, std::nullopt},
      {"1a2b3g", six, std::nullopt},
      {"+1a2b3", six, std::nullopt},
      {"-1a2b3", six, std::nullopt},
      {"0x1a2b", six, std::nullopt},
      {"#1a2b3c80", with_alpha, json::HexRgba{0x1A, 0x2B, 0x3C, 0x80}},
      {"1a2b3cFf", with_alpha, json::HexRgba{0x1A, 0x2B, 0x3C, 255}},
      {"1a2b3c", with_alpha, json::HexRgba{0x1A, 0x2B, 0x3C, 255}},
      {"1a2b3c8", with_alpha, std::nullopt},
      {"1a2b3c8g", with_alpha, std::nullopt},
      {"#abcd", with_alpha, std::nullopt},
      {"abc", css_digits, json::HexRgba{0xAA, 0xBB, 0xCC, 255}},
      {"aBc8", css_digits, json::HexRgba{0xAA, 0xBB, 0xCC, 0x88}},
      {"1a2b3c", css_digits, json::HexRgba{0x1A, 0x2B, 0x3C, 255}},
      {"1a2b3c80", css_digits, json::HexRgba{0x1A, 0x2B, 0x3C, 0x80}},
      {"#abc", css_digits, std::nullopt},  // "#" not taken
      {"#1a2b3c", css_digits, std::nullopt},
      {"ab", css_digits, std::nullopt},
      {"abcde", css_digits, std::nullopt},
      {"abg", css_digits, std::nullopt},
      {"abc", short_opaque, json::HexRgba{0xAA, 0xBB, 0xCC, 255}},
      {"abcd", short_opaque, std::nullopt},
      {"1a2b3c80", short_opaque, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(json::read_hex_color(c.text, c.forms), c.colour) << '"' << c.text << '"';
}

TEST(Hex, ReadsBoundedUnsignedNumbers) {
  struct Case {
    std::string_view text;
    std::uint32_t max;
    std::optional<std::uint32_t> value;
  };
  const Case cases[] = {
      {"ff", 255, 255},
      {"0A", 255, 10},
      {"+0a", 255, 10},
      {"000000ff", 255, 255},  // leading zeros allowed
      {"100", 255, std::nullopt},
      {"", 255, std::nullopt},
      {"+", 255, std::nullopt},
      {"++1", 255, std::nullopt},
      {"-1", 255, std::nullopt},
      {"f f", 255, std::nullopt},
      {" f", 255, std::nullopt},
      {"#ff", 255, std::nullopt},
      {"FFFFFF", 0xFFFFFF, 0xFFFFFF},
      {"+12345", 0xFFFFFF, 0x12345},
      {"1000000", 0xFFFFFF, std::nullopt},
      {"ffffffffff", 0xFFFFFF, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(json::read_hex_unsigned(c.text, c.max), c.value) << '"' << c.text << '"';
}

}  // namespace
