#pragma once
// The JSON text reader: a cursor over UTF-8 text with the token readers that
// record readers are built from, the syntax messages, positions and the
// nesting limit of the stored JSON formats.
//
// Strict JSON: whitespace is space, tab, line feed and carriage return only;
// no comments, no trailing commas, keys must be strings, no raw control
// characters in strings, surrogate pairs in \u escapes are combined.
//
// Nesting: at most 127 arrays and objects may be open at once; opening the
// 128th fails with "recursion limit exceeded". Record readers count a level
// with enter()/leave() (begin_object/begin_array do it for them). Skipping a
// value (skip_value) is iterative and counts nothing, so an unknown member
// nested a million levels deep is skipped in constant stack space; a format
// whose limit covers unknown members' values too turns on
// count_skipped_levels(), and skipping then counts as reading does.
//
// Failures: every reading call returns false (or -1, or KeyStatus::failed)
// after storing the error; the first error wins. Positions follow the usual
// convention: line from 1, column = bytes of the line up to the point where
// reading stopped (a syntax error at a byte counts that byte; "EOF while
// parsing a value at line 1 column 0" for empty text). A data error (a value
// of the wrong kind or range) is placed just after the value that failed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/content.hpp"
#include "json/error.hpp"

namespace velmora::json {

inline constexpr int max_nesting_depth = 127;

// Line (from 1) and column (bytes since the last line feed) of a byte offset.
void position_of(std::string_view text, std::size_t offset, std::uint64_t& line, std::uint64_t& column);

// A number token, classified as buffered content keeps it.
struct Number {
  enum class Kind : std::uint8_t { unsigned_integer, signed_integer, number };
  Kind kind = Kind::unsigned_integer;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double d = 0;

  double as_double() const {
    switch (kind) {
      case Kind::unsigned_integer:
        return static_cast<double>(u);
      case Kind::signed_integer:
        return static_cast<double>(i);
      default:
        return d;
    }
  }
  std::string describe() const;  // integer `5`, floating point `1.5`
};

// What Reader::next_key found.
enum class KeyStatus : std::uint8_t {
  failed,    // the error is stored
  end,       // the closing '}' was consumed
  key,       // a key, read with its ':'
  expected,  // the key the caller expected next, matched in place, with its ':'
};

class Reader {
 public:
  explicit Reader(std::string_view text) : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

  std::string_view text() const { return {begin_, static_cast<std::size_t>(end_ - begin_)}; }
  std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }

  // Skips whitespace and returns the next byte, or -1 at the end of the text.
  int peek() {
    while (p_ < end_) {
      unsigned char c = static_cast<unsigned char>(*p_);
      if (c > ' ' || (c != ' ' && c != '\t' && c != '\n' && c != '\r')) return c;
      ++p_;
    }
    return -1;
  }
  void advance() { ++p_; }

  // --- errors ----------------------------------------------------------------
  bool failed() const { return failed_; }
  const Error& error() const { return error_; }
  Error take_error() { return std::move(error_); }
  // A syntax error at the byte under the cursor (that byte counts).
  bool fail_syntax(std::string_view message);
  // The text ended inside a value.
  bool fail_eof(std::string_view message);
  // A data error just after what has been read.
  bool fail_here(std::string message);
  // Adopts an error from a nested reader (e.g. buffered content): one without
  // a position takes the current position.
  bool fail_with(Error error);
  // Stores an error without a position (a failure found in buffered content
  // that was read from this text); the enclosing array or object gives it
  // the position at which it passes out (fix_position), and a value that was
  // the whole text leaves it bare.
  bool fail_unpositioned(Error error);
  void fix_position() {
    if (failed_ && !speculating_ && error_.line == 0) position_of(text(), offset(), error_.line, error_.column);
  }
  // Describes the value under the cursor (consuming a scalar) and fails with
  // "invalid type: {found}, expected {expected}".
  bool fail_invalid_type(std::string_view expected);

  // --- speculative reading ------------------------------------------------------
  // Where the exact reading buffers a value before reading it (the members of
  // a tagged enumeration, untagged alternatives), a fast path may read it
  // straight from the text instead. The fast path runs speculatively (see
  // read_speculatively): a failure inside it only marks the reader failed,
  // without a message or position; the outermost speculation then rewinds
  // to where it began and the exact reading runs from there, so every
  // message and position is the exact reading's. A fast path may refuse
  // more than the exact reading (it is then merely slower) but never accept
  // a value the exact reading refuses, nor read one differently.
  struct Mark {
    const char* at;
    int depth;
  };
  Mark mark() const { return {p_, depth_}; }
  // Back to a mark, the failure (if any) forgotten.
  void rewind(Mark m) {
    p_ = m.at;
    depth_ = m.depth;
    failed_ = false;
    error_ = Error{};
  }
  bool speculating() const { return speculating_; }
  void set_speculating(bool on) { speculating_ = on; }

  // Skipped values count their levels against the nesting limit from now on.
  void count_skipped_levels() { count_skipped_ = true; }

  // --- nesting ---------------------------------------------------------------
  bool enter() {
    if (++depth_ > max_nesting_depth) return fail_syntax("recursion limit exceeded");
    return true;
  }
  void leave() { --depth_; }

  // --- containers --------------------------------------------------------------
  // Cursor at '{' / '[' (after peek): counts a level and consumes it.
  bool begin_object() {
    if (!enter()) return false;
    ++p_;
    return true;
  }
  bool begin_array() {
    if (!enter()) return false;
    ++p_;
    return true;
  }
  // Next member of an object (`first` starts true): a key read with its ':'
  // consumed, the closing '}' consumed (level left), or a failure. The key
  // view stays valid until the next string is read. When the key equals
  // `expected` (a key the caller expects next, holding no quote, backslash
  // or control character) it is matched in place.
  KeyStatus next_key(bool& first, std::string_view& key, std::string_view expected = {});
  // Next element of an array: 1 when an element follows, 0 when ']' was
  // consumed (level left), -1 on failure.
  int next_element(bool& first);
  // After the last element of an array form of known length: the closing ']'
  // must follow ("trailing comma" for ",]", else "trailing characters").
  bool end_fixed_array();
  // Only whitespace may remain ("trailing characters").
  bool finish();

  // --- tokens (cursor at the token, after peek) ---------------------------------
  bool parse_null();
  bool parse_bool(bool& out);  // cursor at 't' or 'f'
  bool read_string(std::string& out);
  // Borrows from the text when the string holds no escape; otherwise the view
  // points into a scratch buffer valid until the next string read.
  bool read_string_view(std::string_view& out);
  bool read_number(Number& out);  // cursor at '-' or a digit

  // --- whole values -------------------------------------------------------------
  // Skips one value of any kind without building anything.
  bool skip_value();
  // Reads one value into buffered content (levels counted).
  bool read_content(Content& out);

 private:
  bool fail_at(ErrorKind kind, std::string message, const char* at);
  bool parse_literal(const char* rest, std::size_t n);
  bool scan_string(std::string_view& out, bool keep);
  bool decode_escape(std::string& out);
  bool read_hex4(unsigned& out);
  bool skip_number();
  bool room_to_skip_into(const std::string& stack) const;

  const char* begin_;
  const char* p_;
  const char* end_;
  int depth_ = 0;
  bool failed_ = false;
  bool speculating_ = false;
  bool count_skipped_ = false;
  Error error_;
  std::string scratch_;
};

// Reads with `fast` speculatively and, when it fails, rewinds and reads with
// `exact` (both: bool(), reading one value from `r`). Inside an enclosing
// speculation a failure of `fast` is final: the outermost one starts over, so
// each value is read at most twice whatever the nesting.
template <class Fast, class Exact>
bool read_speculatively(Reader& r, Fast&& fast, Exact&& exact) {
  if (r.speculating()) return fast();
  const Reader::Mark start = r.mark();
  r.set_speculating(true);
  const bool ok = fast();
  r.set_speculating(false);
  if (ok) return true;
  r.rewind(start);
  return exact();
}

// Reads a whole text into buffered content; only whitespace may follow.
Result<Content> parse_content(std::string_view text);

}  // namespace velmora::json
