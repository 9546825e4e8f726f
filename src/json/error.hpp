#pragma once
// The JSON error: a message and the position (line counted from 1, column in
// bytes within the line) at which reading stopped; line 0 when the failure has
// no position. Displayed as "{} at line {} column {}", or the message alone.
//
// Also the message templates shared by every record reader, so that all of
// them word their failures identically.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace velmora::json {

enum class ErrorKind : std::uint8_t {
  syntax,       // malformed JSON text
  eof,          // the text ended inside a value
  data,         // well-formed text that does not fit the record
  over_budget,  // the byte-budget measurer ran out ("over budget")
};

struct Error {
  ErrorKind kind = ErrorKind::data;
  std::string message;
  std::uint64_t line = 0;
  std::uint64_t column = 0;

  bool has_position() const { return line != 0; }
  // "{message} at line {line} column {column}", or the message when line is 0.
  std::string display() const;
};

template <class T>
using Result = std::expected<T, Error>;

// --- Message templates ------------------------------------------------------
std::string missing_field_message(std::string_view key);    // missing field `{}`
std::string duplicate_field_message(std::string_view key);  // duplicate field `{}`
// invalid length {}, expected {}
std::string invalid_length_message(std::uint64_t length, std::string_view expected);
// unknown variant `{}`, expected {}  (one of `a`, `b`, `c` / `a` or `b` / `a`)
std::string unknown_variant_message(std::string_view name, std::span<const std::string_view> variants);
// unknown field `{}`, expected {} (the record's keys listed as for variants),
// or "unknown field `{}`, there are no fields" for a record without members.
std::string unknown_field_message(std::string_view key, std::span<const std::string_view> fields);
// invalid type: {}, expected {}
std::string invalid_type_message(std::string_view found, std::string_view expected);
// invalid value: {}, expected {}
std::string invalid_value_message(std::string_view found, std::string_view expected);
// data did not match any variant of untagged enum {}
std::string untagged_message(std::string_view name);

// --- Descriptions of a found value --------------------------------------------
std::string found_unsigned(std::uint64_t v);   // integer `{}`
std::string found_signed(std::int64_t v);      // integer `{}`
std::string found_float(double v);             // floating point `{}` (shortest, with a point)
std::string found_bool(bool v);                // boolean `{}`
std::string found_string(std::string_view v);  // string "{}"
inline constexpr std::string_view found_null = "null";
inline constexpr std::string_view found_sequence = "sequence";
inline constexpr std::string_view found_map = "map";

// "struct {name} with {n} elements" ("1 element" for one member).
std::string struct_with_elements(std::string_view name, std::size_t n);
// "{n} elements in sequence" ("1 element in sequence").
std::string elements_in_sequence(std::size_t n);

// Appends `text` between double quotes with the debug escapes used in messages
// and reprs: \" \\ \0 \n \r \t, other control characters (U+0000-U+001F,
// U+007F-U+009F) as \u{hex}; everything else unchanged.
void append_debug_quoted(std::string& out, std::string_view text);

// A value entering a record must be finite: NaN and the infinities are written
// as null, which no reader accepts back for a double member. Returns the value,
// or an error "{what} must be a finite number".
Result<double> finite_double(double value, std::string_view what);

}  // namespace velmora::json
