// Attribute value rules shared by every slide content reader.
#include <charconv>
#include <cmath>
#include <limits>

#include "pptx/content/readers.hpp"

namespace velmora::pptx::content {

namespace {

// Digits only after an optional sign; `allow_minus` for signed kinds. The
// magnitude is gathered in 64 unsigned bits, where an overflow is caught by
// the multiply and add themselves, and then checked against the target's
// range on its sign's side.
template <class T>
std::optional<T> parse_integer(std::string_view text, bool allow_minus) {
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    if (text.front() == '-') {
      if (!allow_minus) return std::nullopt;
      negative = true;
    }
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Nineteen digits stay below 2^64: only a longer text (leading zeros, or
  // a value out of every range) has each step checked for an overflow.
  const bool may_overflow = text.size() > 19;
  std::uint64_t magnitude = 0;
  for (char c : text) {
    const auto digit = static_cast<unsigned char>(c - '0');
    if (digit > 9) return std::nullopt;
    if (!may_overflow) {
      magnitude = magnitude * 10 + digit;
    } else if (__builtin_mul_overflow(magnitude, 10u, &magnitude) ||
               __builtin_add_overflow(magnitude, digit, &magnitude)) {
      return std::nullopt;
    }
  }
  using Limits = std::numeric_limits<T>;
  if (!negative) {
    if (magnitude > static_cast<std::uint64_t>(Limits::max())) return std::nullopt;
    return static_cast<T>(magnitude);
  }
  if (magnitude == 0) return T{0};
  // The most negative value's magnitude is one more than the largest value.
  if (magnitude - 1 > static_cast<std::uint64_t>(Limits::max())) return std::nullopt;
  return static_cast<T>(-static_cast<T>(magnitude - 1) - 1);
}

bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::optional<std::int64_t> parse_i64(std::string_view text) { return parse_integer<std::int64_t>(text, true); }
std::optional<std::int32_t> parse_i32(std::string_view text) { return parse_integer<std::int32_t>(text, true); }
std::optional<std::uint32_t> parse_u32(std::string_view text) { return parse_integer<std::uint32_t>(text, false); }

std::optional<std::int64_t> parse_emu(std::string_view text) {
  auto v = parse_i64(text);
  if (!v || *v > kMaxEmuMagnitude || *v < -kMaxEmuMagnitude) return std::nullopt;
  return v;
}

std::optional<double> parse_plain_decimal(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  // The digits before the point, then those after it; a longer text than
  // kPlainDecimalDigits digits may wrap the mantissa, and is refused below.
  std::uint64_t mantissa = 0;
  const auto take_digits = [&p, end, &mantissa] {
    const char* const start = p;
    for (; p != end; ++p) {
      const auto digit = static_cast<unsigned char>(*p - '0');
      if (digit > 9) break;
      mantissa = mantissa * 10 + digit;
    }
    return static_cast<std::size_t>(p - start);
  };
  const std::size_t whole_digits = take_digits();
  std::size_t fraction_digits = 0;
  if (p != end && *p == '.') {
    ++p;
    // Digits on both sides of a point that is there.
    fraction_digits = take_digits();
    if (fraction_digits == 0) return std::nullopt;
  }
  if (p != end || whole_digits == 0 || whole_digits + fraction_digits > std::size_t{kPlainDecimalDigits})
    return std::nullopt;
  // Both operands are exact, so the one rounding of the quotient gives the
  // nearest double to the decimal value, as a full conversion does.
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  double value = static_cast<double>(mantissa);
  if (fraction_digits > 0) value /= kPowersOfTen[fraction_digits];
  return negative ? -value : value;
}

std::optional<double> parse_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text.front() == '+') {
    text.remove_prefix(1);
    // "+-1" and "++1" are not numbers.
    if (text.empty() || text.front() == '-' || text.front() == '+') return std::nullopt;
  }
  if (auto plain = parse_plain_decimal(text)) return plain;
  // Only decimal forms and the inf/nan words: from_chars in general format
  // also takes "nan(...)", which is refused here.
  for (char c : text)
    if (c == '(' || c == ')') return std::nullopt;
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (end != text.data() + text.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Overflow to infinity or underflow towards zero: keep the IEEE result.
    return std::strtod(std::string(text).c_str(), nullptr);
  }
  if (ec != std::errc()) return std::nullopt;
  return value;
}

std::optional<double> parse_finite(std::string_view text) {
  auto v = parse_number(text);
  if (!v || !std::isfinite(*v)) return std::nullopt;
  return v;
}

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

bool is_true_text(std::string_view text) { return text == "1" || text == "on" || text == "true"; }

std::optional<std::string> resolved_target_of(const RelationshipList& relationships, std::string_view id) {
  for (const model::Relationship& r : relationships)
    if (r.id == id) return r.resolvedTarget;
  return std::nullopt;
}

}  // namespace velmora::pptx::content
