#pragma once
// Number and string formatting for every JSON text the engine writes.
//
// All double formatters share one core: the shortest decimal digit string that
// reads back to the same value (std::to_chars, shortest round trip). They
// differ only in how those digits are laid out, because each output (stored
// package JSON, collaborative values, display lists, answers, Python reprs)
// has its own fixed, byte-exact layout.
//
// Every `format_*` function writes into a caller buffer of at least
// `max_number_chars` bytes and returns the number of bytes written; every
// `append_*` function appends to a growing byte buffer; every `*_length`
// function returns the byte count that the matching `append_*` would add,
// without allocating (the byte-budget measurer relies on this).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora::json {

// Enough for every format_* function below (the repr layout has its own
// unbounded appender).
inline constexpr std::size_t max_number_chars = 40;

// The shortest round-trip digits of a finite value: value = 0.d1d2...dn x
// 10^(exponent+1), i.e. `exponent` is the decimal exponent of the first
// significant digit. Zero has the single digit '0' and exponent 0.
struct ShortestDecimal {
  char digits[20];
  int length = 0;
  int exponent = 0;
  bool negative = false;
};
ShortestDecimal shortest_decimal(double value);
ShortestDecimal shortest_decimal(float value);

// ---------------------------------------------------------------------------
// Model / package rule (stored package JSON, snapshots, byte-budget measure).
//   finite: shortest digits; plain form when the first digit's exponent lies in
//   -5..15 (integral values end in ".0": 12700.0, 1.0, 0.5, 0.00001), otherwise
//   scientific with an always-signed exponent (1e+16, 2.5e+20, 1e-6, 5e-324).
//   zero is 0.0, negative zero -0.0; NaN and the infinities are written null.
std::size_t format_model_double(double value, char* out);
void append_model_double(std::string& out, double value);
std::size_t model_double_length(double value);

// Answer rule (JSON answers built as value trees): identical layout to the
// model rule — shortest digits, ".0" on integral values, non-finite as null.
inline std::size_t format_answer_double(double value, char* out) { return format_model_double(value, out); }
inline void append_answer_double(std::string& out, double value) { append_model_double(out, value); }
inline std::size_t answer_double_length(double value) { return model_double_length(value); }

// Collaborative-value rule (JSON text of collaborative document values).
//   NaN and the infinities: null. An integral value in [-2^63, 2^63) is written
//   as a plain integer (negative zero as 0, 1e16 as 10000000000000000). Any
//   other value: shortest digits, plain when the first digit's exponent lies in
//   -5..15 (0.5, 0.00001), else scientific with a signed exponent
//   (1e-7, 1e+19, 9.223372036854776e+18 for 2^63).
std::size_t format_value_double(double value, char* out);
void append_value_double(std::string& out, double value);
std::size_t value_double_length(double value);

// Display-list f32 rule. Shortest digits that read back as the same 32-bit
// float; positional when the first digit's exponent lies in -6..12 (1.0, 96.0,
// 0.000001, 0.0000015, 1000000000000.0), else scientific with a signed
// exponent (1e+13, 1.5e-7). 0.0, -0.0; NaN and infinities as null.
std::size_t format_display_f32(float value, char* out);
void append_display_f32(std::string& out, float value);

// Path-command coordinate rule (f64 coordinates inside display lists). Shortest
// f64 digits laid out as the model rule, except that positional layout is
// chosen by the exponent of the 17-significant-digit intermediate, which for
// the exact power 1e16 is 15: so 1e16 is written 10000000000000000.0 while
// 2e16 is 2e+16. Non-finite values as null.
std::size_t format_path_f64(double value, char* out);
void append_path_f64(std::string& out, double value);

// Repr rule (Python value reprs): shortest digits, never an exponent, no ".0"
// on whole numbers (2, 0.5, 0.00000015, 1e20 as 100000000000000000000);
// NaN as "NaN", infinities as "inf" and "-inf"; negative zero as "-0".
void append_repr_double(std::string& out, double value);

// ---------------------------------------------------------------------------
// Integers: decimal digits, '-' before a negative value.
std::size_t format_u64(std::uint64_t value, char* out);
std::size_t format_i64(std::int64_t value, char* out);
void append_u64(std::string& out, std::uint64_t value);
void append_i64(std::string& out, std::int64_t value);
std::size_t u64_length(std::uint64_t value);
std::size_t i64_length(std::int64_t value);

// ---------------------------------------------------------------------------
// Strings: appends `text` between double quotes with the JSON escape table:
//   "  -> \"      \  -> \\      U+0008/09/0A/0C/0D -> \b \t \n \f \r
//   any other byte below 0x20 -> \u00XX (lower-case hex, U+001F -> \u001f)
//   everything else (the solidus, U+007F, all non-ASCII UTF-8 bytes) unchanged.
// Runs of bytes that need no escape are copied in one piece.
void append_escaped_string(std::string& out, std::string_view text);
// Writes the escaped form of `text` (no quotes) at `dst`, which must have room
// for 6 * text.size() bytes; returns the end of what was written. Bytes of that
// room past the end may be overwritten.
char* write_escaped(char* dst, std::string_view text);
// Index of the first byte at or after `from` that needs an escape, or
// text.size() when none does.
std::size_t find_escape(std::string_view text, std::size_t from);
// Writes the escape of one byte that needs one (2 or 6 bytes); returns the end.
char* write_escape(char* dst, unsigned char c);
// Byte length of the quoted, escaped form (quotes included).
std::size_t escaped_string_length(std::string_view text);

}  // namespace velmora::json
