#pragma once
// The writing sinks. Every JSON writer in the engine talks to one of three
// sinks through the same calls, so one record description drives all of them:
//
//   TextWriter  appends compact JSON text to one growing byte buffer (the
//               stored package text and the compact snapshot text are the
//               same bytes);
//   Measurer    writes nothing and charges the byte length of that same text
//               to a Budget through reserve_json_bytes (Counter only counts
//               it);
//   ValueBuilder (json/value.hpp) builds a Value tree whose objects keep their
//               keys in ascending byte order.
//
// Sink calls: begin_object / key / <value> ... end_object, begin_array /
// <value> ... end_array. Commas are placed by the sink: a key or an array
// element that follows another member or element is preceded by ",".
// Values: null(), boolean(b), unsigned_integer(u), signed_integer(i),
// number(d) (the package double rule; non-finite as null), string(s), and
// raw_number(text) for a number already formatted under another rule.
//
// Example:
//   std::string out;
//   json::TextWriter w(out);
//   w.begin_object(); w.key("x"); w.number(0.5); w.key("ids"); w.begin_array();
//   w.unsigned_integer(1); w.unsigned_integer(2); w.end_array(); w.end_object();
//   // out == R"({"x":0.5,"ids":[1,2]})"
#include <cstdint>
#include <cstring>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "json/error.hpp"
#include "json/number.hpp"

// The pieces' writers are inlined into the piece (one room check, then plain
// stores).
#if defined(__GNUC__)
#define VELMORA_INLINE_LAMBDA __attribute__((always_inline))
#else
#define VELMORA_INLINE_LAMBDA
#endif

namespace velmora::json {

class SpillArea;

// --- Text -------------------------------------------------------------------

// Appends compact JSON text to `out` (after whatever `out` already holds).
//
// The writer keeps a write cursor and an end pointer into the buffer and makes
// one room check per piece; the buffer's size is fixed up afterwards. `out`
// holds exactly the text written so far (and nothing beyond it):
//   - after each complete top-level value (the outermost object or array is
//     closed, or a top-level scalar is written),
//   - after buffer(),
//   - once the writer is destroyed, also when it was left in the middle of a
//     value (then `out` ends with the text written up to that point).
// In between, `out` may hold more bytes than were written; read it only at
// those points.
//
// Growth: while the text is small the buffer itself grows by doubling. Past a
// few megabytes (on Linux) the text goes on in a spill area of the writer's own
// that grows in place without copying, and is moved into `out` once, when the
// top-level value is complete (json/spill_area.hpp).
class TextWriter {
 public:
  explicit TextWriter(std::string& out) noexcept : out_(&out) {}
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // The buffer, holding exactly the text written so far.
  std::string& buffer() {
    settle();
    return *out_;
  }

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  // Writes the key (escaped) and ':'.
  void key(std::string_view k) {
    put_string(k, ':');
    need_comma_ = false;
  }
  // A key known to need no escaping (record keys): writes "key":.
  [[gnu::always_inline]] void plain_key(std::string_view k) {
    const bool comma = need_comma_;
    piece(k.size() + 4, [&](char* p) VELMORA_INLINE_LAMBDA {
      *p = ',';
      p += comma;
      *p++ = '"';
      p = copy_small(p, k.data(), k.size());
      p[0] = '"';
      p[1] = ':';
      return p + 2;
    });
    need_comma_ = false;
  }
  [[gnu::always_inline]] void null() { literal("null"); }
  [[gnu::always_inline]] void boolean(bool b) {
    if (b)
      literal("true");
    else
      literal("false");
  }
  [[gnu::always_inline]] void unsigned_integer(std::uint64_t v) {
    const bool comma = need_comma_;
    piece(24, [&](char* p) VELMORA_INLINE_LAMBDA {
      *p = ',';
      p += comma;
      return p + format_u64(v, p);
    });
    value_done();
  }
  [[gnu::always_inline]] void signed_integer(std::int64_t v) {
    const bool comma = need_comma_;
    piece(24, [&](char* p) VELMORA_INLINE_LAMBDA {
      *p = ',';
      p += comma;
      return p + format_i64(v, p);
    });
    value_done();
  }
  // Package double rule (json/number.hpp): 12700.0, 1e+16, null when not finite.
  [[gnu::always_inline]] void number(double v) {
    const bool comma = need_comma_;
    piece(max_number_chars + 1, [&](char* p) VELMORA_INLINE_LAMBDA {
      *p = ',';
      p += comma;
      return p + format_model_double(v, p);
    });
    value_done();
  }
  // The quoted, escaped string. A string with nothing to escape is copied in
  // one piece; escaping works on the runs between bytes that need it.
  [[gnu::always_inline]] void string(std::string_view s) {
    if (s.size() <= short_string) {
      // Escaped straight into room for the worst case.
      const bool comma = need_comma_;
      piece(s.size() * 6 + 3, [&](char* p) VELMORA_INLINE_LAMBDA {
        *p = ',';
        p += comma;
        *p++ = '"';
        p = write_escaped(p, s);
        *p = '"';
        return p + 1;
      });
    } else {
      put_string(s, '\0');
    }
    value_done();
  }
  // A value already in its final JSON form (a number under another rule).
  void raw_number(std::string_view text) { raw_value(text); }
  [[gnu::always_inline]] void raw_value(std::string_view text) {
    const bool comma = need_comma_;
    piece(text.size() + 1, [&](char* p) VELMORA_INLINE_LAMBDA {
      *p = ',';
      p += comma;
      std::memcpy(p, text.data(), text.size());
      return p + text.size();
    });
    value_done();
  }
  // A value of at most `max` bytes in its final form, written in place by
  // `write(char* at) -> char* end` (e.g. a Base64 string, quotes included).
  template <class F>
  void value_in_place(std::size_t max, F&& write) {
    const bool comma = need_comma_;
    piece(max + 1, [&](char* p) VELMORA_INLINE_LAMBDA {
      *p = ',';
      p += comma;
      return write(p);
    });
    value_done();
  }
  // Bytes as one quoted Base64 string.
  void base64(std::span<const std::uint8_t> bytes);
  // Writing never fails.
  bool ok() const { return true; }

 private:
  static constexpr std::size_t short_string = 256;

  // Copies n bytes (small n: record keys) without a library call.
  [[gnu::always_inline]] static char* copy_small(char* d, const char* s, std::size_t n) {
    if (n <= 16) {
      if (n >= 8) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 8, s + n - 8, 8);
      } else if (n >= 4) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 4, s + n - 4, 4);
      } else if (n != 0) {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
      }
    } else if (n <= 32) {
      std::memcpy(d, s, 16);
      std::memcpy(d + n - 16, s + n - 16, 16);
    } else {
      std::memcpy(d, s, n);
    }
    return d + n;
  }

  // Writes one piece of at most `max` bytes by `write(char* at) -> char* end`,
  // with one room check. At the top level there is never room (end_ ==
  // cur_), so every top-level piece takes the slow path, which settles the
  // buffer once the value is complete.
  template <class F>
  [[gnu::always_inline]] void piece(std::size_t max, F&& write) {
    char* p = cur_;
    if (static_cast<std::size_t>(end_ - p) < max) [[unlikely]] {
      piece_slow(max, write);
      return;
    }
    cur_ = write(p);
  }
  template <class F>
  [[gnu::noinline]] void piece_slow(std::size_t max, F& write) {
    cur_ = write(room(max));
    if (depth_ == 0) settle();
  }
  template <std::size_t N>
  [[gnu::always_inline]] void literal(const char (&text)[N]) {
    const bool comma = need_comma_;
    piece(N, [&](char* p) VELMORA_INLINE_LAMBDA {
      *p = ',';
      p += comma;
      std::memcpy(p, text, N - 1);
      return p + (N - 1);
    });
    value_done();
  }
  [[gnu::always_inline]] void value_done() { need_comma_ = true; }
  [[gnu::always_inline]] void open(char c) {
    const bool comma = need_comma_;
    ++depth_;
    piece(2, [&](char* p) VELMORA_INLINE_LAMBDA {
      *p = ',';
      p += comma;
      *p = c;
      return p + 1;
    });
    need_comma_ = false;
  }
  [[gnu::always_inline]] void close(char c) {
    --depth_;
    piece(1, [&](char* p) VELMORA_INLINE_LAMBDA {
      *p = c;
      return p + 1;
    });
    need_comma_ = true;
    if (depth_ == 0) [[unlikely]]
      settle();
  }
  // Separator (when due), the quoted, escaped string and `suffix` (':' after
  // a key; '\0' for none).
  void put_string(std::string_view s, char suffix);

  // Returns the cursor with at least n bytes of room after it.
  char* room(std::size_t n);
  // Fixes the buffer's size to the text written so far (moving the spill
  // area into it) and leaves no room, so the next piece takes the slow path.
  void settle();

  std::string* out_;
  char* cur_ = nullptr;         // write position
  char* end_ = nullptr;         // end of the room
  SpillArea* spill_ = nullptr;  // the spill area, while the text is in it
  bool open_room_ = false;      // out_'s size runs to its capacity (room handed out)
  bool need_comma_ = false;
  std::uint32_t depth_ = 0;  // open objects and arrays
};

// --- Byte budget ------------------------------------------------------------

// A budget writer: one signed 64-bit count of remaining bytes, set by its owner.
struct Budget {
  std::int64_t remaining = 0;
};

// Charges n bytes. n = 0 succeeds at once. When fewer than n bytes remain it
// fails with "over budget" (ErrorKind::over_budget) and leaves the count
// unchanged; otherwise it subtracts n.
inline std::expected<void, Error> reserve_json_bytes(Budget& budget, std::uint64_t n) {
  if (n == 0) return {};
  if (budget.remaining < 0 || static_cast<std::uint64_t>(budget.remaining) < n) {
    return std::unexpected(Error{ErrorKind::over_budget, "over budget", 0, 0});
  }
  budget.remaining -= static_cast<std::int64_t>(n);
  return {};
}

// Charges exactly the bytes TextWriter would write, piece by piece, and stops
// at the first piece that does not fit (later calls charge nothing).
class Measurer {
 public:
  explicit Measurer(Budget& budget) : budget_(&budget) {}

  void begin_object() { charge(sep() + 1, false); }
  void end_object() { charge(1, true); }
  void begin_array() { charge(sep() + 1, false); }
  void end_array() { charge(1, true); }
  void key(std::string_view k) { charge(sep() + escaped_string_length(k) + 1, false); }
  void null() { charge(sep() + 4, true); }
  void boolean(bool b) { charge(sep() + (b ? 4 : 5), true); }
  void unsigned_integer(std::uint64_t v) { charge(sep() + u64_length(v), true); }
  void signed_integer(std::int64_t v) { charge(sep() + i64_length(v), true); }
  void number(double v) { charge(sep() + model_double_length(v), true); }
  void string(std::string_view s) { charge(sep() + escaped_string_length(s), true); }
  void raw_number(std::string_view text) { charge(sep() + text.size(), true); }
  void raw_value(std::string_view text) { charge(sep() + text.size(), true); }
  void plain_key(std::string_view k) { charge(sep() + k.size() + 3, false); }
  // A value of n bytes that is not built (e.g. a Base64 string, its quotes included).
  void charge_value(std::uint64_t n) { charge(sep() + n, true); }

  bool ok() const { return !failed_; }
  // Success, or the "over budget" error of the first piece that did not fit.
  std::expected<void, Error> result() const {
    if (failed_) return std::unexpected(Error{ErrorKind::over_budget, "over budget", 0, 0});
    return {};
  }

 private:
  std::uint64_t sep() const { return need_comma_ ? 1 : 0; }
  // The separator and the piece are charged as two pieces, as the text
  // writer appends them; when both fit, that is one subtraction.
  void charge(std::uint64_t n, bool value_done) {
    if (!failed_ && budget_->remaining >= 0 && static_cast<std::uint64_t>(budget_->remaining) >= n) [[likely]] {
      budget_->remaining -= static_cast<std::int64_t>(n);
      need_comma_ = value_done;
      return;
    }
    charge_apart(n, value_done);
  }
  void charge_apart(std::uint64_t n, bool value_done) {
    if (failed_) return;
    std::uint64_t s = sep();
    if (s && !reserve_json_bytes(*budget_, 1)) {
      failed_ = true;
      return;
    }
    if (!reserve_json_bytes(*budget_, n - s)) {
      failed_ = true;
      return;
    }
    need_comma_ = value_done;
  }
  Budget* budget_;
  bool need_comma_ = false;
  bool failed_ = false;
};

// Counts the bytes TextWriter would write, with no budget to charge (sizing a
// buffer before the text is written into it).
class Counter {
 public:
  void begin_object() { add(1, false); }
  void end_object() { add_unseparated(1); }
  void begin_array() { add(1, false); }
  void end_array() { add_unseparated(1); }
  void key(std::string_view k) { add(escaped_string_length(k) + 1, false); }
  void null() { add(4, true); }
  void boolean(bool b) { add(b ? 4 : 5, true); }
  void unsigned_integer(std::uint64_t v) { add(u64_length(v), true); }
  void signed_integer(std::int64_t v) { add(i64_length(v), true); }
  void number(double v) { add(model_double_length(v), true); }
  void string(std::string_view s) { add(escaped_string_length(s), true); }
  void raw_number(std::string_view text) { add(text.size(), true); }
  void raw_value(std::string_view text) { add(text.size(), true); }
  void plain_key(std::string_view k) { add(k.size() + 3, false); }
  // A value of n bytes that is not built (e.g. a Base64 string, its quotes included).
  void charge_value(std::uint64_t n) { add(n, true); }
  bool ok() const { return true; }

  // The bytes counted so far.
  std::uint64_t count() const { return count_; }

 private:
  // The piece and, when one is due, the comma before it.
  void add(std::uint64_t n, bool value_done) {
    count_ += n + (need_comma_ ? 1 : 0);
    need_comma_ = value_done;
  }
  void add_unseparated(std::uint64_t n) {
    count_ += n;
    need_comma_ = true;
  }
  std::uint64_t count_ = 0;
  bool need_comma_ = false;
};

}  // namespace velmora::json
