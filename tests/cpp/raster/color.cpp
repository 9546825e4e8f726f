#include "raster/color.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora::raster {
namespace {

TEST(ParseCssColor, ReadsEveryFormAndRefusesTheRest) {
  struct Case {
    const char* text;
    float r, g, b, a;
  };
  const Case good[] = {
      {"#ABC", 0xaa / 255.0f, 0xbb / 255.0f, 0xcc / 255.0f, 1},
      {"#aabbcc", 0xaa / 255.0f, 0xbb / 255.0f, 0xcc / 255.0f, 1},
      {"#abcd", 0xaa / 255.0f, 0xbb / 255.0f, 0xcc / 255.0f, 0xdd / 255.0f},
      {"#00ff0080", 0, 1, 0, 0x80 / 255.0f},
      {"Transparent", 0, 0, 0, 0},
      {"TRANSPARENT", 0, 0, 0, 0},
  };
  for (const Case& c : good) {
    auto color = parse_css_color(c.text);
    ASSERT_TRUE(color) << c.text;
    EXPECT_EQ(*color, (RgbaColor{c.r, c.g, c.b, c.a})) << c.text;
  }
  for (const char* text :
       {"#12345", "#abcdefa", "#ggg", "", "abc", "#", "red", "#abc ", "transparentx", "#ab\xc3\xa9"}) {
    auto color = parse_css_color(text);
    ASSERT_FALSE(color) << text;
    EXPECT_EQ(color.error().message, std::string("bad color: ") + text);
  }
}

TEST(FormatMessageNumber, ShortestWithoutExponent) {
  struct Case {
    float value;
    const char* text;
  };
  const Case cases[] = {
      {1280.0f, "1280"},
      {0.5f, "0.5"},
      {-2.25f, "-2.25"},
      {0.1f, "0.1"},
      {1e20f, "100000000000000000000"},
      {1.5e-7f, "0.00000015"},
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<float>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {0.0f, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_message_number(c.value), c.text);
}

TEST(CheckSlideRect, RefusesNonFiniteNegativeAndHuge) {
  EXPECT_TRUE(check_slide_rect(1280, 720));
  EXPECT_TRUE(check_slide_rect(0, 0));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(check_slide_rect(nan, 720).error().message, "invalid rectangle 0,0 NaNx720");
  EXPECT_EQ(check_slide_rect(1280, -1).error().message, "invalid rectangle 0,0 1280x-1");
  EXPECT_EQ(check_slide_rect(inf, 1.5f).error().message, "invalid rectangle 0,0 infx1.5");
  EXPECT_FALSE(check_slide_rect(std::numeric_limits<float>::max(), 1));
}

}  // namespace
}  // namespace velmora::raster
