#include "text/unicode_properties.hpp"

#include <unicode/uchar.h>
#include <unicode/ucpmap.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace velmora::text {
namespace {

// The alphanumeric and white-space flags and the common line-break class of
// every character of the Basic Multilingual Plane, filled once from ICU's
// property sets and maps so that the hot path asks a table instead of ICU per
// character. Beyond the plane, and when ICU cannot give a set, the properties
// are asked one by one.
constexpr std::uint8_t kAlphanumeric = 1;
constexpr std::uint8_t kWhiteSpace = 2;
constexpr int kClassShift = 2;

struct BmpFlags {
  std::array<std::uint8_t, 0x10000> flags{};
  bool ready = false;
};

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

void mark(BmpFlags& table, const icu::UnicodeSet& set, std::uint8_t flag) {
  for (std::int32_t r = 0; r < set.getRangeCount(); ++r) {
    const UChar32 end = std::min<UChar32>(set.getRangeEnd(r), 0xFFFF);
    for (UChar32 c = set.getRangeStart(r); c <= end; ++c) table.flags[static_cast<std::size_t>(c)] |= flag;
  }
}

const BmpFlags& bmp_flags() {
  static const BmpFlags table = [] {
    BmpFlags built;
    UErrorCode status = U_ZERO_ERROR;
    const USet* alphabetic = u_getBinaryPropertySet(UCHAR_ALPHABETIC, &status);
    const USet* white_space = u_getBinaryPropertySet(UCHAR_WHITE_SPACE, &status);
    icu::UnicodeSet numeric;
    numeric.applyIntPropertyValue(UCHAR_GENERAL_CATEGORY_MASK, U_GC_N_MASK, status);
    if (U_FAILURE(status)) return built;
    mark(built, *icu::UnicodeSet::fromUSet(alphabetic), kAlphanumeric);
    mark(built, numeric, kAlphanumeric);
    mark(built, *icu::UnicodeSet::fromUSet(white_space), kWhiteSpace);
    const UCPMap* line_break = u_getIntPropertyMap(UCHAR_LINE_BREAK, &status);
    if (U_FAILURE(status)) return built;
    for (UChar32 start = 0; start <= 0xFFFF;) {
      std::uint32_t value = 0;
      const UChar32 end = std::min<UChar32>(
          ucpmap_getRange(line_break, start, UCPMAP_RANGE_NORMAL, 0, nullptr, nullptr, &value), 0xFFFF);
      if (end < start) break;
      for (UChar32 c = start; c <= end; ++c) {
        const auto icu_class = static_cast<std::int32_t>(value);
        const bool bracket = icu_class == U_LB_OPEN_PUNCTUATION || icu_class == U_LB_CLOSE_PARENTHESIS;
        const auto common = common_line_break_class(icu_class, bracket && east_asian_wide(c));
        built.flags[static_cast<std::size_t>(c)] |= static_cast<std::uint8_t>(static_cast<int>(common) << kClassShift);
      }
      start = end + 1;
    }
    // Below U+00AA nothing but the ASCII letters and digits is alphanumeric.
    for (std::size_t c = 0; c < 0xAA; ++c) {
      const bool ascii_alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
      if (!ascii_alphanumeric) built.flags[c] &= static_cast<std::uint8_t>(~kAlphanumeric);
    }
    built.ready = true;
    return built;
  }();
  return table;
}

}  // namespace

bool is_alphabetic(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool is_numeric(char32_t c) {
  const auto type = u_charType(static_cast<UChar32>(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

bool is_lowercase(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_LOWERCASE); }

bool is_white_space(char32_t c) {
  if (c < 0x80) return c == ' ' || (c >= 0x09 && c <= 0x0D);
  if (c <= 0xFFFF) {
    const BmpFlags& table = bmp_flags();
    if (table.ready) return (table.flags[c] & kWhiteSpace) != 0;
  }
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
  if (c <= 0xFFFF) {
    const BmpFlags& table = bmp_flags();
    if (table.ready) return (table.flags[c] & kAlphanumeric) != 0;
  }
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

LineBreakClass line_break_class(char32_t c) {
  if (c <= 0xFFFF) {
    const BmpFlags& table = bmp_flags();
    if (table.ready) return static_cast<LineBreakClass>(table.flags[c] >> kClassShift);
  }
  return LineBreakClass::Other;
}

std::uint32_t utf16_length(std::string_view text) {
  std::uint32_t units = 0;
  for (std::size_t i = 0; i < text.size();) units += next_code_point(text, i) > 0xFFFF ? 2 : 1;
  return units;
}

}  // namespace velmora::text
