#pragma once
// The Unicode character properties text layout asks about, all from ICU:
// direction classes, small capitals, the hyphen break rule and trailing white
// space share these functions.
#include <cstdint>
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
// presentation forms, and the right-to-left scripts beyond the BMP.
bool is_right_to_left(char32_t c);
// Alphabetic or numeric: the ASCII letters and digits and, from U+00AA on,
// the characters with either property. Outside the right-to-left ranges these
// are the strong left-to-right characters.
bool is_alphanumeric(char32_t c);

enum class DirectionClass : std::uint8_t { Ltr = 0, Rtl = 1, Neutral = 2 };

// The class of the first strong character: right-to-left characters are
// checked first, so an alphabetic Hebrew letter is right-to-left.
DirectionClass text_direction_class(std::string_view text);

// Whether the text holds a character that is not white space.
bool has_visible_character(std::string_view text);

// Decodes the character starting at byte i and moves i past it; malformed
// bytes decode to U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& i);

// UTF-16 units in a UTF-8 text.
std::uint32_t utf16_length(std::string_view text);

}  // namespace velmora::text
