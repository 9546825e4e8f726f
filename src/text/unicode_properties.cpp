#include "text/unicode_properties.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace velmora::text {
namespace {

constexpr std::uint8_t kAlphanumeric = detail::kAlphanumericFlag;
constexpr std::uint8_t kWhiteSpace = detail::kWhiteSpaceFlag;
constexpr int kClassShift = detail::kClassShift;

// The common class of an ICU line-break class; East Asian wide, full-width
// and half-width brackets have classes of their own (`wide`).
LineBreakClass common_line_break_class(std::int32_t icu_class, bool wide) {
  switch (icu_class) {
    case U_LB_ALPHABETIC:
      return LineBreakClass::AL;
    case U_LB_HEBREW_LETTER:
      return LineBreakClass::HL;
    case U_LB_NUMERIC:
      return LineBreakClass::NU;
    case U_LB_IDEOGRAPHIC:
      return LineBreakClass::ID;
    case U_LB_NONSTARTER:
    case U_LB_CONDITIONAL_JAPANESE_STARTER:
      return LineBreakClass::NS;
    case U_LB_CLOSE_PUNCTUATION:
      return LineBreakClass::CL;
    case U_LB_CLOSE_PARENTHESIS:
      return wide ? LineBreakClass::Other : LineBreakClass::CP;
    case U_LB_OPEN_PUNCTUATION:
      return wide ? LineBreakClass::OPWide : LineBreakClass::OP;
    case U_LB_INFIX_NUMERIC:
      return LineBreakClass::IS;
    case U_LB_EXCLAMATION:
      return LineBreakClass::EX;
    case U_LB_BREAK_SYMBOLS:
      return LineBreakClass::SY;
    case U_LB_HYPHEN:
      return LineBreakClass::HY;
    case U_LB_QUOTATION:
      return LineBreakClass::QU;
    case U_LB_SPACE:
      return LineBreakClass::SP;
    default:
      return LineBreakClass::Other;
  }
}

bool east_asian_wide(UChar32 c) {
  const auto width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_FULLWIDTH || width == U_EA_WIDE || width == U_EA_HALFWIDTH;
}

bool numeric_category(UChar32 c) {
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

using detail::PropertyTable;

}  // namespace

void detail::fill_property_block(PropertyTable& table, std::size_t block) {
  for (std::size_t i = block << 8; i < (block + 1) << 8; ++i) {
    const auto c = static_cast<UChar32>(i);
    std::uint8_t flags = 0;
    if (c < 0x80 ? (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
                 : c >= 0xAA && (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || numeric_category(c))) {
      flags |= kAlphanumeric;
    }
    if (c < 0x80 ? c == ' ' || (c >= 0x09 && c <= 0x0D) : u_hasBinaryProperty(c, UCHAR_WHITE_SPACE)) {
      flags |= kWhiteSpace;
    }
    const std::int32_t icu_class = u_getIntPropertyValue(c, UCHAR_LINE_BREAK);
    const bool bracket = icu_class == U_LB_OPEN_PUNCTUATION || icu_class == U_LB_CLOSE_PARENTHESIS;
    const LineBreakClass common = common_line_break_class(icu_class, bracket && east_asian_wide(c));
    if (std::ranges::binary_search(kNoBreakAfter, static_cast<char32_t>(c))) flags |= detail::kNoBreakAfterFlag;
    if (std::ranges::binary_search(kNoBreakBefore, static_cast<char32_t>(c))) flags |= detail::kNoBreakBeforeFlag;
    table.flags[i] = static_cast<std::uint8_t>(flags | (static_cast<int>(common) << kClassShift));
  }
  table.filled[block] = true;
}

namespace {

// The flags of a character of the plane.
std::uint8_t bmp_flags(char32_t c) { return PropertyReader().flags(c); }

}  // namespace

detail::PropertyTable& detail::thread_property_table() {
  thread_local std::unique_ptr<PropertyTable> owner;
  owner = std::make_unique<PropertyTable>();
  return *owner;
}

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_numeric(char32_t c) { return numeric_category(static_cast<UChar32>(c)); }

bool is_lowercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  if (c <= 0xFFFF) return (bmp_flags(c) & kWhiteSpace) != 0;
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

char32_t single_upper_case(char32_t c) {
  const auto simple = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
  // Where the full mapping is one character it equals the simple one; a
  // character whose simple mapping is itself may still map to several.
  if (simple == c) return c;
  UChar source[2];
  std::int32_t length = 0;
  U16_APPEND_UNSAFE(source, length, static_cast<UChar32>(c));
  UChar upper[8];
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t upper_length = u_strToUpper(upper, 8, source, length, "", &status);
  if (U_FAILURE(status) || upper_length != U16_LENGTH(static_cast<UChar32>(simple))) return c;
  UChar32 mapped;
  std::int32_t i = 0;
  U16_NEXT(upper, i, upper_length, mapped);
  return i == upper_length ? static_cast<char32_t>(mapped) : c;
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  if (c <= 0xFFFF) return (bmp_flags(c) & kAlphanumeric) != 0;
  return c >= 0xAA && (is_alphabetic(c) || is_numeric(c));
}

DirectionClass text_direction_class_slow(std::string_view text, std::size_t from) {
  // Called for every cluster of a paragraph with right-to-left text: the
  // property table is found once, and characters of the plane read it
  // directly.
  const PropertyReader properties;
  for (std::size_t i = from; i < text.size();) {
    const DirectionClass cls = character_direction_class(next_code_point(text, i), properties);
    if (cls != DirectionClass::Neutral) return cls;
  }
  return DirectionClass::Neutral;
}

bool has_visible_character_slow(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size();) {
    if (!is_white_space(next_code_point(text, i))) return true;
  }
  return false;
}

LineBreakClass line_break_class(char32_t c) {
  if (c <= 0xFFFF) return PropertyReader::class_of_flags(bmp_flags(c));
  return LineBreakClass::Other;
}

}  // namespace velmora::text
