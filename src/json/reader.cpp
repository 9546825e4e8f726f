#include "json/reader.hpp"

#include <charconv>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "json/number.hpp"
#include "json/utf8.hpp"

namespace velmora::json {

void position_of(std::string_view text, std::size_t offset, std::uint64_t& line, std::uint64_t& column) {
  if (offset > text.size()) offset = text.size();
  std::uint64_t l = 1;
  std::size_t line_start = 0;
  const char* s = text.data();
  for (std::size_t i = 0; i < offset; ++i) {
    if (s[i] == '\n') {
      ++l;
      line_start = i + 1;
    }
  }
  line = l;
  column = offset - line_start;
}

std::string Number::describe() const {
  switch (kind) {
    case Kind::unsigned_integer:
      return found_unsigned(u);
    case Kind::signed_integer:
      return found_signed(i);
    default:
      return found_float(d);
  }
}

std::string Content::describe() const {
  switch (kind()) {
    case Kind::null:
      return std::string(found_null);
    case Kind::boolean:
      return found_bool(as_bool());
    case Kind::unsigned_integer:
      return found_unsigned(as_unsigned());
    case Kind::signed_integer:
      return found_signed(as_signed());
    case Kind::number:
      return found_float(as_double());
    case Kind::string:
      return found_string(as_string());
    case Kind::array:
      return std::string(found_sequence);
    case Kind::object:
      return std::string(found_map);
  }
  return {};
}

// --- errors ---------------------------------------------------------------------

bool Reader::fail_at(ErrorKind kind, std::string message, const char* at) {
  if (failed_) return false;
  failed_ = true;
  // A speculative failure is thrown away by the rewind: no position (which
  // costs a scan from the start of the text) is worked out for it.
  if (speculating_) return false;
  error_.kind = kind;
  error_.message = std::move(message);
  position_of(text(), static_cast<std::size_t>(at - begin_), error_.line, error_.column);
  return false;
}

bool Reader::fail_syntax(std::string_view message) {
  return fail_at(ErrorKind::syntax, std::string(message), p_ < end_ ? p_ + 1 : end_);
}

bool Reader::fail_eof(std::string_view message) { return fail_at(ErrorKind::eof, std::string(message), end_); }

bool Reader::fail_here(std::string message) { return fail_at(ErrorKind::data, std::move(message), p_); }

bool Reader::fail_with(Error error) {
  if (failed_) return false;
  if (error.line != 0) {
    failed_ = true;
    error_ = std::move(error);
    return false;
  }
  return fail_at(error.kind, std::move(error.message), p_);
}

bool Reader::fail_unpositioned(Error error) {
  if (failed_) return false;
  failed_ = true;
  error_ = std::move(error);
  error_.line = 0;
  error_.column = 0;
  return false;
}

bool Reader::fail_invalid_type(std::string_view expected) {
  int c = peek();
  std::string found;
  switch (c) {
    case 'n':
      if (!parse_null()) return false;
      found = found_null;
      break;
    case 't':
    case 'f': {
      bool b = false;
      if (!parse_bool(b)) return false;
      found = found_bool(b);
      break;
    }
    case '"': {
      std::string_view s;
      if (!read_string_view(s)) return false;
      found = found_string(s);
      break;
    }
    case '[':
      found = found_sequence;
      break;
    case '{':
      found = found_map;
      break;
    case -1:
      return fail_eof("EOF while parsing a value");
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        Number n;
        if (!read_number(n)) return false;
        found = n.describe();
      } else {
        return fail_syntax("expected value");
      }
  }
  return fail_here(invalid_type_message(found, expected));
}

// --- containers -----------------------------------------------------------------

KeyStatus Reader::next_key(bool& first, std::string_view& key, std::string_view expected) {
  int c = peek();
  if (c == '}') {
    ++p_;
    leave();
    return KeyStatus::end;
  }
  if (!first) {
    if (c == ',') {
      ++p_;
      c = peek();
      if (c == '}') {
        fail_syntax("trailing comma");
        return KeyStatus::failed;
      }
      if (c == -1) {
        fail_eof("EOF while parsing a value");
        return KeyStatus::failed;
      }
    } else if (c == -1) {
      fail_eof("EOF while parsing an object");
      return KeyStatus::failed;
    } else {
      fail_syntax("expected `,` or `}`");
      return KeyStatus::failed;
    }
  }
  first = false;
  if (c != '"') {
    if (c == -1)
      fail_eof("EOF while parsing an object");
    else
      fail_syntax("key must be a string");
    return KeyStatus::failed;
  }
  // The key the caller expects next, written plainly, is taken without
  // scanning: its bytes are the key (it holds no quote, backslash or
  // control character).
  KeyStatus found = KeyStatus::key;
  const std::size_t n = expected.size();
  const bool same = n != 0 && static_cast<std::size_t>(end_ - p_) > n + 1 && p_[n + 1] == '"' &&
                    std::memcmp(p_ + 1, expected.data(), n) == 0;
  if (same) {
    key = std::string_view(p_ + 1, n);
    p_ += n + 2;
    found = KeyStatus::expected;
  } else if (!read_string_view(key)) {
    return KeyStatus::failed;
  }
  c = peek();
  if (c == ':') {
    ++p_;
    return found;
  }
  if (c == -1)
    fail_eof("EOF while parsing an object");
  else
    fail_syntax("expected `:`");
  return KeyStatus::failed;
}

int Reader::next_element(bool& first) {
  int c = peek();
  if (c == ']') {
    ++p_;
    leave();
    return 0;
  }
  if (c == -1) {
    fail_eof("EOF while parsing a list");
    return -1;
  }
  if (first) {
    first = false;
    return 1;
  }
  if (c != ',') {
    fail_syntax("expected `,` or `]`");
    return -1;
  }
  ++p_;
  c = peek();
  if (c == ']') {
    fail_syntax("trailing comma");
    return -1;
  }
  if (c == -1) {
    fail_eof("EOF while parsing a value");
    return -1;
  }
  return 1;
}

bool Reader::end_fixed_array() {
  int c = peek();
  if (c == ']') {
    ++p_;
    leave();
    return true;
  }
  if (c == -1) return fail_eof("EOF while parsing a list");
  if (c == ',') {
    ++p_;
    if (peek() == ']') return fail_syntax("trailing comma");
    return fail_syntax("trailing characters");
  }
  return fail_syntax("trailing characters");
}

bool Reader::finish() {
  if (peek() != -1) return fail_syntax("trailing characters");
  return true;
}

// --- literals -------------------------------------------------------------------

bool Reader::parse_literal(const char* rest, std::size_t n) {
  ++p_;  // first letter, already checked by the caller
  for (std::size_t i = 0; i < n; ++i) {
    if (p_ >= end_) return fail_eof("EOF while parsing a value");
    if (*p_ != rest[i]) return fail_syntax("expected ident");
    ++p_;
  }
  return true;
}

bool Reader::parse_null() { return parse_literal("ull", 3); }

bool Reader::parse_bool(bool& out) {
  if (*p_ == 't') {
    out = true;
    return parse_literal("rue", 3);
  }
  out = false;
  return parse_literal("alse", 4);
}

// --- strings --------------------------------------------------------------------

namespace {

// First byte at or after p that is '"', '\\' or a control byte. Sets
// `non_ascii` when a byte of 0x80 or above was passed over, so the run can be
// checked as UTF-8 in one pass afterwards.
inline const char* scan_plain(const char* p, const char* end, bool& non_ascii) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control_max = _mm_set1_epi8(0x1f);
  __m128i high = _mm_setzero_si128();
  while (p + 16 <= end) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_max_epu8(x, control_max), control_max));
    int mask = _mm_movemask_epi8(hit);
    if (mask != 0) {
      const int k = __builtin_ctz(static_cast<unsigned>(mask));
      // High bits of the bytes before the stop, and of earlier blocks.
      const unsigned before = (1u << k) - 1;
      if ((static_cast<unsigned>(_mm_movemask_epi8(x)) & before) != 0 || _mm_movemask_epi8(high) != 0) non_ascii = true;
      return p + k;
    }
    high = _mm_or_si128(high, x);
    p += 16;
  }
  if (_mm_movemask_epi8(high) != 0) non_ascii = true;
#endif
  while (p < end) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\' || c < 0x20) return p;
    if (c >= 0x80) non_ascii = true;
    ++p;
  }
  return p;
}

}  // namespace

bool Reader::read_hex4(unsigned& out) {
  unsigned v = 0;
  for (int i = 0; i < 4; ++i) {
    if (p_ >= end_) return fail_eof("EOF while parsing a string");
    int h = hex_digit_value(*p_);
    if (h < 0) return fail_syntax("invalid escape");
    ++p_;
    v = v * 16 + static_cast<unsigned>(h);
  }
  out = v;
  return true;
}

// Cursor just after the backslash.
bool Reader::decode_escape(std::string& out) {
  if (p_ >= end_) return fail_eof("EOF while parsing a string");
  char c = *p_;
  switch (c) {
    case '"':
      out.push_back('"');
      break;
    case '\\':
      out.push_back('\\');
      break;
    case '/':
      out.push_back('/');
      break;
    case 'b':
      out.push_back('\b');
      break;
    case 'f':
      out.push_back('\f');
      break;
    case 'n':
      out.push_back('\n');
      break;
    case 'r':
      out.push_back('\r');
      break;
    case 't':
      out.push_back('\t');
      break;
    case 'u': {
      ++p_;
      unsigned cp = 0;
      if (!read_hex4(cp)) return false;
      if (cp >= 0xDC00 && cp <= 0xDFFF) {
        --p_;
        return fail_syntax("invalid unicode code point");
      }
      if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (p_ >= end_) return fail_eof("EOF while parsing a string");
        if (*p_ != '\\') return fail_syntax("unexpected end of hex escape");
        ++p_;
        if (p_ >= end_) return fail_eof("EOF while parsing a string");
        if (*p_ != 'u') return fail_syntax("unexpected end of hex escape");
        ++p_;
        unsigned low = 0;
        if (!read_hex4(low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) {
          --p_;
          return fail_syntax("lone leading surrogate in hex escape");
        }
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      }
      append_utf8(out, cp);
      return true;
    }
    default:
      return fail_syntax("invalid escape");
  }
  ++p_;
  return true;
}

// Cursor at the opening quote. With keep, the decoded text is returned (a view
// of the input when nothing had to be decoded, else of scratch_); without it
// the string is only validated.
bool Reader::scan_string(std::string_view& out, bool keep) {
  ++p_;
  const char* start = p_;
  bool decoded = false;
  for (;;) {
    bool non_ascii = false;
    const char* q = scan_plain(p_, end_, non_ascii);
    if (non_ascii) {
      // Escapes always decode to whole characters, so each raw run
      // between them must be valid UTF-8 on its own.
      const char* bad = first_invalid_utf8(p_, q);
      if (bad != q) {
        p_ = bad;
        return fail_syntax("invalid unicode code point");
      }
    }
    if (decoded && keep) scratch_.append(p_, static_cast<std::size_t>(q - p_));
    p_ = q;
    if (p_ >= end_) return fail_eof("EOF while parsing a string");
    unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      if (keep)
        out = decoded ? std::string_view(scratch_) : std::string_view(start, static_cast<std::size_t>(p_ - start));
      ++p_;
      return true;
    }
    if (c == '\\') {
      if (!decoded) {
        decoded = true;
        if (keep) scratch_.assign(start, static_cast<std::size_t>(p_ - start));
      }
      ++p_;
      if (keep) {
        if (!decode_escape(scratch_)) return false;
      } else {
        std::string sink;
        if (!decode_escape(sink)) return false;
      }
      continue;
    }
    return fail_syntax("control character (\\u0000-\\u001F) found while parsing a string");
  }
}

bool Reader::read_string_view(std::string_view& out) { return scan_string(out, true); }

bool Reader::read_string(std::string& out) {
  std::string_view v;
  if (!scan_string(v, true)) return false;
  out.assign(v);
  return true;
}

// --- numbers --------------------------------------------------------------------

bool Reader::read_number(Number& out) {
  const char* start = p_;
  bool negative = false;
  if (*p_ == '-') {
    negative = true;
    ++p_;
    if (p_ >= end_) return fail_eof("EOF while parsing a value");
  }
  if (*p_ < '0' || *p_ > '9') return fail_syntax("invalid number");
  std::uint64_t mantissa = 0;
  bool overflow = false;
  int int_digits = 0;  // significant integer digits (leading zero excluded)
  if (*p_ == '0') {
    ++p_;
    if (p_ < end_ && *p_ >= '0' && *p_ <= '9') return fail_syntax("invalid number");
  } else {
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
      unsigned dgt = static_cast<unsigned>(*p_ - '0');
      if (mantissa > (UINT64_MAX - dgt) / 10)
        overflow = true;
      else
        mantissa = mantissa * 10 + dgt;
      ++int_digits;
      ++p_;
    }
  }
  bool is_float = false;
  int leading_fraction_zeros = 0;
  bool fraction_nonzero_seen = false;
  // All significant digits while they stay exact, for the fast conversion.
  std::uint64_t significand = mantissa;
  bool exact = !overflow && mantissa < (std::uint64_t{1} << 53);
  long scale = 0;
  if (p_ < end_ && *p_ == '.') {
    is_float = true;
    ++p_;
    if (p_ >= end_) return fail_eof("EOF while parsing a value");
    if (*p_ < '0' || *p_ > '9') return fail_syntax("invalid number");
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
      unsigned dgt = static_cast<unsigned>(*p_ - '0');
      if (!fraction_nonzero_seen) {
        if (dgt == 0)
          ++leading_fraction_zeros;
        else
          fraction_nonzero_seen = true;
      }
      if (exact) {
        significand = significand * 10 + dgt;
        --scale;
        if (significand >= (std::uint64_t{1} << 53)) exact = false;
      }
      ++p_;
    }
  }
  long exponent = 0;
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    is_float = true;
    ++p_;
    bool exp_negative = false;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) {
      exp_negative = *p_ == '-';
      ++p_;
    }
    if (p_ >= end_) return fail_eof("EOF while parsing a value");
    if (*p_ < '0' || *p_ > '9') return fail_syntax("invalid number");
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
      if (exponent < 100000000) exponent = exponent * 10 + (*p_ - '0');
      ++p_;
    }
    if (exp_negative) exponent = -exponent;
  }
  if (!is_float && !overflow) {
    if (!negative) {
      out.kind = Number::Kind::unsigned_integer;
      out.u = mantissa;
      return true;
    }
    if (mantissa != 0 && mantissa <= (std::uint64_t{1} << 63)) {
      out.kind = Number::Kind::signed_integer;
      out.i = static_cast<std::int64_t>(0 - mantissa);
      return true;
    }
  }
  // A double: correctly rounded from the token. When the digits form an
  // integer below 2^53 and the power of ten is exact too, one IEEE
  // multiplication or division rounds correctly by itself.
  out.kind = Number::Kind::number;
  static constexpr double powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  const long e10 = scale + exponent;
  if (exact && e10 >= -22 && e10 <= 22) {
    double v = static_cast<double>(significand);
    v = e10 < 0 ? v / powers_of_ten[-e10] : v * powers_of_ten[e10];
    out.d = negative ? -v : v;
    return true;
  }
  double d = 0;
  auto res = std::from_chars(start, p_, d);
  if (res.ec == std::errc::result_out_of_range) {
    long magnitude = exponent + (int_digits > 0 ? int_digits : -leading_fraction_zeros);
    if (magnitude > 0) return fail_at(ErrorKind::syntax, "number out of range", p_);
    d = negative ? -0.0 : 0.0;
  } else if (res.ec != std::errc()) {
    return fail_at(ErrorKind::syntax, "invalid number", p_);
  }
  out.d = d;
  return true;
}

bool Reader::skip_number() {
  Number n;
  return read_number(n);
}

// --- whole values ---------------------------------------------------------------

// Whether one more container opened while skipping stays within the nesting
// limit, counting the levels open around the skipped value.
bool Reader::room_to_skip_into(const std::string& stack) const {
  return static_cast<std::size_t>(depth_) + stack.size() < static_cast<std::size_t>(max_nesting_depth);
}

bool Reader::skip_value() {
  // One byte per open container: 'o' object, 'a' array. Iterative, so any
  // nesting depth costs heap, not stack.
  std::string stack;
  std::string_view ignored;
  for (;;) {
    // A value starts here.
    int c = peek();
    bool done_value = false;
    switch (c) {
      case '{': {
        if ((speculating_ || count_skipped_) && !room_to_skip_into(stack))
          return fail_syntax("recursion limit exceeded");
        ++p_;
        c = peek();
        if (c == '}') {
          ++p_;
          done_value = true;
          break;
        }
        if (c != '"') {
          if (c == -1) return fail_eof("EOF while parsing an object");
          return fail_syntax("key must be a string");
        }
        if (!scan_string(ignored, false)) return false;
        c = peek();
        if (c != ':') {
          if (c == -1) return fail_eof("EOF while parsing an object");
          return fail_syntax("expected `:`");
        }
        ++p_;
        stack.push_back('o');
        continue;
      }
      case '[': {
        if ((speculating_ || count_skipped_) && !room_to_skip_into(stack))
          return fail_syntax("recursion limit exceeded");
        ++p_;
        c = peek();
        if (c == ']') {
          ++p_;
          done_value = true;
          break;
        }
        if (c == -1) return fail_eof("EOF while parsing a list");
        stack.push_back('a');
        continue;
      }
      case '"':
        if (!scan_string(ignored, false)) return false;
        done_value = true;
        break;
      case 't':
      case 'f': {
        bool b;
        if (!parse_bool(b)) return false;
        done_value = true;
        break;
      }
      case 'n':
        if (!parse_null()) return false;
        done_value = true;
        break;
      case -1:
        return fail_eof("EOF while parsing a value");
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          if (!skip_number()) return false;
          done_value = true;
          break;
        }
        return fail_syntax("expected value");
    }
    (void)done_value;
    // After a value: close containers or move to the next member/element.
    for (;;) {
      if (stack.empty()) return true;
      c = peek();
      if (stack.back() == 'a') {
        if (c == ',') {
          ++p_;
          c = peek();
          if (c == ']') return fail_syntax("trailing comma");
          if (c == -1) return fail_eof("EOF while parsing a value");
          break;
        }
        if (c == ']') {
          ++p_;
          stack.pop_back();
          continue;
        }
        if (c == -1) return fail_eof("EOF while parsing a list");
        return fail_syntax("expected `,` or `]`");
      }
      if (c == ',') {
        ++p_;
        c = peek();
        if (c == '}') return fail_syntax("trailing comma");
        if (c == -1) return fail_eof("EOF while parsing a value");
        if (c != '"') return fail_syntax("key must be a string");
        if (!scan_string(ignored, false)) return false;
        c = peek();
        if (c != ':') {
          if (c == -1) return fail_eof("EOF while parsing an object");
          return fail_syntax("expected `:`");
        }
        ++p_;
        break;
      }
      if (c == '}') {
        ++p_;
        stack.pop_back();
        continue;
      }
      if (c == -1) return fail_eof("EOF while parsing an object");
      return fail_syntax("expected `,` or `}`");
    }
  }
}

bool Reader::read_content(Content& out) {
  int c = peek();
  switch (c) {
    case '{': {
      if (!begin_object()) return false;
      Content::Object members;
      bool first = true;
      std::string_view key;
      for (;;) {
        const KeyStatus st = next_key(first, key);
        if (st == KeyStatus::failed) return false;
        if (st == KeyStatus::end) break;
        ContentMember m;
        m.key.assign(key);
        if (!read_content(m.value)) return false;
        members.push_back(std::move(m));
      }
      out = Content(std::move(members));
      return true;
    }
    case '[': {
      if (!begin_array()) return false;
      Content::Array items;
      bool first = true;
      for (;;) {
        int st = next_element(first);
        if (st < 0) return false;
        if (st == 0) break;
        items.emplace_back();
        if (!read_content(items.back())) return false;
      }
      out = Content(std::move(items));
      return true;
    }
    case '"': {
      std::string s;
      if (!read_string(s)) return false;
      out = Content(std::move(s));
      return true;
    }
    case 't':
    case 'f': {
      bool b;
      if (!parse_bool(b)) return false;
      out = Content(b);
      return true;
    }
    case 'n':
      if (!parse_null()) return false;
      out = Content();
      return true;
    case -1:
      return fail_eof("EOF while parsing a value");
    default:
      if (c == '-' || (c >= '0' && c <= '9')) {
        Number n;
        if (!read_number(n)) return false;
        switch (n.kind) {
          case Number::Kind::unsigned_integer:
            out = Content(n.u);
            break;
          case Number::Kind::signed_integer:
            out = Content(n.i);
            break;
          default:
            out = Content(n.d);
            break;
        }
        return true;
      }
      return fail_syntax("expected value");
  }
}

Result<Content> parse_content(std::string_view text) {
  Reader r(text);
  Content c;
  if (!r.read_content(c) || !r.finish()) return std::unexpected(r.take_error());
  return c;
}

}  // namespace velmora::json
