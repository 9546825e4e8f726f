#include "text/unicode_properties.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace velmora::text {

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_numeric(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_lowercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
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

bool is_right_to_left(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}

bool is_alphanumeric(char32_t c) {
  if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return c >= 0xAA && (is_alphabetic(c) || is_numeric(c));
}

DirectionClass text_direction_class_slow(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size();) {
    const char32_t c = next_code_point(text, i);
    if (is_right_to_left(c)) return DirectionClass::Rtl;
    if (is_alphanumeric(c)) return DirectionClass::Ltr;
  }
  return DirectionClass::Neutral;
}

bool has_visible_character_slow(std::string_view text, std::size_t from) {
  for (std::size_t i = from; i < text.size();) {
    if (!is_white_space(next_code_point(text, i))) return true;
  }
  return false;
}

std::uint32_t utf16_length(std::string_view text) {
  std::uint32_t units = 0;
  for (std::size_t i = 0; i < text.size();) units += next_code_point(text, i) > 0xFFFF ? 2 : 1;
  return units;
}

}  // namespace velmora::text
