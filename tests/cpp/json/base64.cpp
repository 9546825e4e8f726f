#include "json/base64.hpp"

#include <gtest/gtest.h>

#include <vector>

using namespace velmora::json;

TEST(Base64, EncodesWithPadding) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{0xff}, "/w=="},
      {{1, 2}, "AQI="},
      {{1, 2, 3}, "AQID"},
      {{0xfb, 0xff, 0xbf, 0x00}, "+/+/AA=="},
      // Long enough for the 12-byte block steps, with a tail after them.
      {{'T', 'h', 'e', ' ', 'q', 'u', 'i', 'c', 'k', ' ', 'b', 'r', 'o', 'w', 'n', ' ', 'f', 'o', 'x',
        ' ', 'j', 'u', 'm', 'p', 's', ' ', 'o', 'v', 'e', 'r', ' ', 't', 'h', 'e', ' ', 'l', 'a', 'z',
        'y', ' ', 'd', 'o', 'g', ',', ' ', '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '!', '?'},
       "VGhlIHF1aWNrIGJyb3duIGZveCBqdW1wcyBvdmVyIHRoZSBsYXp5IGRvZywgMDEyMzQ1Njc4OSE/"},
      {{250, 251, 252, 253, 254, 255, 0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
        17,  18,  19,  20,  21,  22,  23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39},
       "+vv8/f7/AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJw=="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base64_encode(c.bytes), c.text);
    EXPECT_EQ(base64_encoded_length(c.bytes.size()), std::string(c.text).size());
    auto back = base64_decode(c.text);
    ASSERT_TRUE(back) << c.text;
    EXPECT_EQ(*back, c.bytes);
  }
}

TEST(Base64, EveryByteValueRoundTrips) {
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  auto back = base64_decode(base64_encode(all));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, all);
  // Every length around the block steps, and appending after other text.
  for (std::size_t n = 0; n <= 64; ++n) {
    std::vector<std::uint8_t> bytes(all.begin() + static_cast<std::ptrdiff_t>(n),
                                    all.begin() + static_cast<std::ptrdiff_t>(2 * n));
    std::string text = "x";
    append_base64(text, bytes);
    ASSERT_EQ(text.size(), 1 + base64_encoded_length(n));
    auto decoded = base64_decode(std::string_view(text).substr(1));
    ASSERT_TRUE(decoded) << n;
    EXPECT_EQ(*decoded, bytes) << n;
  }
}

TEST(Base64, StrictDecodingMessages) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"A*ID", "Invalid symbol 42, offset 1."},
      {"AQID AQID", "Invalid symbol 32, offset 4."},
      {"AQ=D", "Invalid symbol 61, offset 2."},
      {"A", "Invalid input length: 1"},
      {"AQIDA", "Invalid input length: 5"},
      {"AQ=", "Invalid padding"},
      {"AQI", "Invalid padding"},
      {"AQID=", "Invalid padding"},
      {"AQ===", "Invalid padding"},
      {"AR==", "Invalid last symbol 82, offset 1."},
      {"AQJ=", "Invalid last symbol 74, offset 2."},
  };
  for (const auto& c : cases) {
    auto r = base64_decode(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error(), c.message) << c.text;
  }
}
