#include "text/unicode_properties.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace velmora::text {
namespace {

// The table that answers for the Basic Multilingual Plane agrees with ICU's
// own answer for every character of it.
TEST(CharacterProperties, AgreeWithIcuAcrossTheBasicMultilingualPlane) {
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    const auto u = static_cast<UChar32>(c);
    const auto type = u_charType(u);
    const bool numeric = type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
    const bool ascii = c < 0x80;
    const bool alphanumeric = ascii ? ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'))
                                    : c >= 0xAA && (u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || numeric);
    ASSERT_EQ(is_alphanumeric(c), alphanumeric) << std::hex << static_cast<std::uint32_t>(c);
    const bool white = ascii ? (c == ' ' || (c >= 0x09 && c <= 0x0D)) : u_hasBinaryProperty(u, UCHAR_WHITE_SPACE);
    ASSERT_EQ(is_white_space(c), white) << std::hex << static_cast<std::uint32_t>(c);
  }
  // Beyond the plane ICU is asked directly.
  EXPECT_TRUE(is_alphanumeric(0x20000));
  EXPECT_FALSE(is_white_space(0x1F600));
}

TEST(CharacterProperties, LineBreakClassesNameTheCommonClassesOnly) {
  struct Case {
    char32_t c;
    LineBreakClass expected;
  };
  const Case cases[] = {
      {U'a', LineBreakClass::AL},       {0x05D0, LineBreakClass::HL},     {U'5', LineBreakClass::NU},
      {0x65E5, LineBreakClass::ID},     {0x30A1, LineBreakClass::NS},     {0x3005, LineBreakClass::NS},
      {0x3001, LineBreakClass::CL},     {U')', LineBreakClass::CP},       {U'(', LineBreakClass::OP},
      {0x300C, LineBreakClass::OPWide}, {0xFF08, LineBreakClass::OPWide}, {0xFF09, LineBreakClass::CL},
      {U',', LineBreakClass::IS},       {U'!', LineBreakClass::EX},       {U'/', LineBreakClass::SY},
      {U'-', LineBreakClass::HY},       {U'"', LineBreakClass::QU},       {U' ', LineBreakClass::SP},
      {U'\t', LineBreakClass::Other},   {0x00A0, LineBreakClass::Other},  {0x0301, LineBreakClass::Other},
      {0x20000, LineBreakClass::Other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(line_break_class(c.c), c.expected) << std::hex << static_cast<std::uint32_t>(c.c);
  }
}

}  // namespace
}  // namespace velmora::text
