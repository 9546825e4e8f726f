#pragma once
// The Unicode character properties text layout asks about, all from ICU:
// direction classes, small capitals, the hyphen break rule and trailing white
// space share these functions.
#include <unicode/utf8.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace velmora::text {

bool is_alphabetic(char32_t c);
// General category Nd, Nl or No.
bool is_numeric(char32_t c);
bool is_lowercase(char32_t c);
bool is_white_space(char32_t c);

// The upper-case form of a character when it is one character; the character
// itself when its upper case takes several (U+00DF) or it has none.
char32_t single_upper_case(char32_t c);

// Hebrew, Arabic, Syriac, Thaana, N'Ko and their relatives, their
// presentation forms, and the right-to-left scripts beyond the BMP. Inline:
// direction classing asks it of every character it reads.
inline bool is_right_to_left(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
         (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
}
// Alphabetic or numeric: the ASCII letters and digits and, from U+00AA on,
// the characters with either property. Outside the right-to-left ranges these
// are the strong left-to-right characters.
bool is_alphanumeric(char32_t c);

enum class DirectionClass : std::uint8_t { Ltr = 0, Rtl = 1, Neutral = 2 };

// Whether a UTF-8 text may hold a right-to-left character: false only when no
// byte of it could start one, which is cheaper to test than classing each
// character.
inline bool may_hold_right_to_left(std::string_view text) {
  // Whole blocks of a fixed size first, without a branch per byte, so that
  // the compiler reads each block in a few vector steps; then the rest.
  constexpr std::size_t kBlock = 64;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  const auto may_start = [](unsigned char byte) {
    return static_cast<unsigned char>(
        static_cast<unsigned char>(static_cast<unsigned char>(byte - 0xD6) <= 0xE0 - 0xD6) |
        static_cast<unsigned char>(byte == 0xEF) | static_cast<unsigned char>(byte == 0xF0));
  };
  std::size_t at = 0;
  for (; size - at >= kBlock; at += kBlock) {
    unsigned char found = 0;
    for (std::size_t i = 0; i < kBlock; ++i) found |= may_start(s[at + i]);
    if (found != 0) return true;
  }
  unsigned char found = 0;
  for (; at < size; ++at) found |= may_start(s[at]);
  return found != 0;
}

// The class of the first strong character: right-to-left characters are
// checked first, so an alphabetic Hebrew letter is right-to-left.
DirectionClass text_direction_class_slow(std::string_view text, std::size_t from);
inline DirectionClass text_direction_class(std::string_view text) {
  // ASCII first, without decoding.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) return text_direction_class_slow(text, i);
    if ((c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')) return DirectionClass::Ltr;
  }
  return DirectionClass::Neutral;
}

// Whether the text holds a character that is not white space.
bool has_visible_character_slow(std::string_view text, std::size_t from);
inline bool has_visible_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) return has_visible_character_slow(text, i);
    if (c != ' ' && (c < 0x09 || c > 0x0D)) return true;
  }
  return false;
}

// Decodes the character starting at byte i and moves i past it; malformed
// bytes decode to U+FFFD.
inline char32_t next_code_point(std::string_view text, std::size_t& i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  if (byte < 0x80) {
    ++i;
    return byte;
  }
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  auto at = static_cast<std::int32_t>(i);
  UChar32 c;
  U8_NEXT_OR_FFFD(s, at, static_cast<std::int32_t>(text.size()), c);
  i = static_cast<std::size_t>(at);
  return static_cast<char32_t>(c);
}

// The Unicode line-break classes that most text is made of, the rest being
// Other. Nonstarters include the conditional Japanese starters (small kana
// and the prolonged sound mark), which the line iterator treats alike; an
// opening bracket of East Asian width is OPWide, a closing parenthesis of
// that width Other.
enum class LineBreakClass : std::uint8_t { Other, AL, HL, NU, ID, NS, CL, CP, OP, OPWide, IS, EX, SY, HY, QU, SP };

// Other beyond the Basic Multilingual Plane.
LineBreakClass line_break_class(char32_t c);

// The characters after which no line may end (opening brackets and quotes,
// currency signs), and those before which none may (closing punctuation,
// small kana and the like), in ascending order; all of them lie in the
// Basic Multilingual Plane.
inline constexpr char32_t kNoBreakAfter[] = {
    U'(',   U'[',   U'{',   0x00A3, 0x00A5, 0x2018, 0x201C, 0x3008, 0x300A, 0x300C,
    0x300E, 0x3010, 0x3014, 0x3016, 0x3018, 0x301A, 0xFF08, 0xFF3B, 0xFF5B, 0xFFE5,
};
inline constexpr char32_t kNoBreakBefore[] = {
    U'!',   U'%',   U')',   U',',   U'.',   U':',   U';',   U'?',   U']',   U'}',   0x00A2, 0x00B0, 0x2019,
    0x201D, 0x2020, 0x2021, 0x2026, 0x2030, 0x2032, 0x2033, 0x2103, 0x3001, 0x3002, 0x3009, 0x300B, 0x300D,
    0x300F, 0x3011, 0x3015, 0x3017, 0x3019, 0x301B, 0x309B, 0x309C, 0x309D, 0x309E, 0x30A1, 0x30A3, 0x30A5,
    0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6, 0x30FB, 0x30FC, 0x30FD, 0x30FE,
    0xFF01, 0xFF05, 0xFF09, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF1F, 0xFF3D, 0xFF5D,
};
static_assert(kNoBreakAfter[std::size(kNoBreakAfter) - 1] <= 0xFFFF &&
              kNoBreakBefore[std::size(kNoBreakBefore) - 1] <= 0xFFFF);

namespace detail {

// The alphanumeric and white-space flags, the common line-break class and
// the membership of the two lists above of the characters of the Basic
// Multilingual Plane, asked of ICU once per block of 256 characters on first
// use so that the hot path reads a table. Each thread keeps its own table.
inline constexpr std::uint8_t kAlphanumericFlag = 1;
inline constexpr std::uint8_t kWhiteSpaceFlag = 2;
inline constexpr int kClassShift = 2;
inline constexpr std::uint8_t kClassMask = 0x0F;  // after the shift
inline constexpr std::uint8_t kNoBreakAfterFlag = 0x40;
inline constexpr std::uint8_t kNoBreakBeforeFlag = 0x80;

struct PropertyTable {
  std::array<std::uint8_t, 0x10000> flags{};
  std::array<bool, 0x100> filled{};
};

// Creates the calling thread's table; asked once per thread.
PropertyTable& thread_property_table();
void fill_property_block(PropertyTable& table, std::size_t block);

}  // namespace detail

// The calling thread's property table, for loops that ask about many
// characters: the table is found once rather than per character.
class PropertyReader {
 public:
  PropertyReader() {
    thread_local detail::PropertyTable* table = nullptr;
    if (table == nullptr) [[unlikely]]
      table = &detail::thread_property_table();
    table_ = table;
  }

  // The flags of a character of the plane.
  std::uint8_t flags(char32_t c) const {
    const std::size_t block = c >> 8;
    if (!table_->filled[block]) [[unlikely]]
      detail::fill_property_block(*table_, block);
    return table_->flags[c];
  }
  LineBreakClass line_break_class(char32_t c) const {
    if (c > 0xFFFF) return LineBreakClass::Other;
    return class_of_flags(flags(c));
  }
  // The line-break class the flags of a character hold.
  static LineBreakClass class_of_flags(std::uint8_t flags) {
    return static_cast<LineBreakClass>((flags >> detail::kClassShift) & detail::kClassMask);
  }

 private:
  detail::PropertyTable* table_;
};

// The class of one character: right-to-left characters first, then the
// strong left-to-right ones; characters of the plane are read from the
// reader's table.
inline DirectionClass character_direction_class(char32_t c, const PropertyReader& properties) {
  if (is_right_to_left(c)) return DirectionClass::Rtl;
  const bool strong = c <= 0xFFFF ? (properties.flags(c) & detail::kAlphanumericFlag) != 0 : is_alphanumeric(c);
  return strong ? DirectionClass::Ltr : DirectionClass::Neutral;
}

}  // namespace velmora::text
