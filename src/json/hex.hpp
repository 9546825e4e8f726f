#pragma once
// Hexadecimal text: colours written as RRGGBB (and their alpha and short
// forms) and small unsigned numbers such as a colour's tint byte. One reader
// for every layer that takes colours as text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "json/utf8.hpp"

namespace velmora::json {

// A colour's channels as bytes; alpha is 255 unless the text gives it.
struct HexRgba {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;
  friend bool operator==(const HexRgba&, const HexRgba&) = default;
};

// The written forms a caller takes besides six digits (RRGGBB). Digits are
// of either case; nothing else (no space, no sign) is allowed.
struct HexColorForms {
  bool leading_hash = true;   // one "#" may lead
  bool alpha = false;         // RRGGBBAA
  bool short_digits = false;  // RGB, and RGBA with `alpha`: each digit stands for itself twice
};

// The colour `text` writes in one of `forms`, or nothing.
inline std::optional<HexRgba> read_hex_color(std::string_view text, HexColorForms forms = {}) {
  if (forms.leading_hash && text.starts_with('#')) text.remove_prefix(1);
  const std::size_t n = text.size();
  const bool short_form = forms.short_digits && (n == 3 || (forms.alpha && n == 4));
  if (!short_form && n != 6 && !(forms.alpha && n == 8)) return std::nullopt;
  const std::size_t channels = short_form ? n : n / 2;
  std::uint8_t bytes[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i < channels; ++i) {
    const int high = hex_digit_value(text[short_form ? i : 2 * i]);
    const int low = hex_digit_value(text[short_form ? i : 2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return HexRgba{bytes[0], bytes[1], bytes[2], bytes[3]};
}

// An unsigned hexadecimal number: an optional "+", then at least one digit
// (leading zeros allowed); nothing when a character is not a digit or the
// value passes `max`.
inline std::optional<std::uint32_t> read_hex_unsigned(std::string_view text, std::uint32_t max) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    const int d = hex_digit_value(c);
    if (d < 0 || value > (max - static_cast<std::uint32_t>(d)) / 16) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return value;
}

}  // namespace velmora::json
