#include "json/number.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora::json {

namespace {

constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of v ending at `end` (backwards); returns the start.
inline char* put_u64_backwards(char* end, std::uint64_t v) {
  while (v >= 100) {
    unsigned pair = static_cast<unsigned>(v % 100) * 2;
    v /= 100;
    *--end = digit_pairs[pair + 1];
    *--end = digit_pairs[pair];
  }
  if (v >= 10) {
    unsigned pair = static_cast<unsigned>(v) * 2;
    *--end = digit_pairs[pair + 1];
    *--end = digit_pairs[pair];
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

inline std::size_t put_u64(char* out, std::uint64_t v) {
  char tmp[24];
  char* end = tmp + sizeof tmp;
  char* start = put_u64_backwards(end, v);
  std::size_t n = static_cast<std::size_t>(end - start);
  std::memcpy(out, start, n);
  return n;
}

constexpr double two_pow_53 = 9007199254740992.0;

// Parses the shortest scientific text of std::to_chars ("-1.25e+05").
template <class F>
ShortestDecimal shortest_from_chars(F value) {
  ShortestDecimal d;
  d.negative = std::signbit(value);
  if (value == 0) {
    d.digits[0] = '0';
    d.length = 1;
    d.exponent = 0;
    return d;
  }
  char buf[48];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* p = buf;
  const char* end = res.ptr;
  if (*p == '-') ++p;
  int n = 0;
  d.digits[n++] = *p++;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && *p != 'e') d.digits[n++] = *p++;
  }
  // p at 'e'
  ++p;
  bool neg_exp = *p == '-';
  ++p;
  int e = 0;
  while (p < end) e = e * 10 + (*p++ - '0');
  d.length = n;
  d.exponent = neg_exp ? -e : e;
  return d;
}

// Integral |value| below 2^53: its digits with trailing zeros stripped are the
// shortest round-trip digits, found without the general algorithm.
inline bool shortest_small_integral(double value, ShortestDecimal& d) {
  double mag = std::fabs(value);
  if (!(mag < two_pow_53) || mag == 0 || mag != std::floor(mag)) return false;
  auto u = static_cast<std::uint64_t>(mag);
  char tmp[24];
  char* end = tmp + sizeof tmp;
  char* start = put_u64_backwards(end, u);
  int n = static_cast<int>(end - start);
  d.exponent = n - 1;
  while (n > 1 && start[n - 1] == '0') --n;
  std::memcpy(d.digits, start, static_cast<std::size_t>(n));
  d.length = n;
  d.negative = value < 0;
  return true;
}

// A nonzero |value| that reads back from at most four decimals (0.75, 12.5,
// 0.0625): the digits of the smallest such decimal are the shortest round-trip
// digits. For each k, m = round(|value| * 10^k) is the only k-decimal close
// enough to read back (the magnitude bound keeps the rounding interval far
// narrower than 10^-k), and m / 10^k, a correctly rounded division of exact
// operands, is what reading "m * 10^-k" gives.
inline bool shortest_few_decimals(double value, ShortestDecimal& d) {
  static constexpr double scales[] = {10.0, 100.0, 1000.0, 10000.0};
  constexpr double scaled_bound = 1099511627776.0;  // 2^40
  const double mag = std::fabs(value);
  if (mag == 0) return false;
  for (int k = 1; k <= 4; ++k) {
    const double scale = scales[k - 1];
    const double scaled = mag * scale;
    if (!(scaled < scaled_bound)) return false;
    const double m = std::nearbyint(scaled);
    if (m / scale != mag) continue;
    char tmp[24];
    char* end = tmp + sizeof tmp;
    const char* start = put_u64_backwards(end, static_cast<std::uint64_t>(m));
    const int n = static_cast<int>(end - start);
    std::memcpy(d.digits, start, static_cast<std::size_t>(n));
    d.length = n;
    d.exponent = n - 1 - k;
    d.negative = value < 0;
    return true;
  }
  return false;
}

inline char* put_null(char* out) {
  std::memcpy(out, "null", 4);
  return out + 4;
}

// Plain layout: digits around a point. `point_zero` adds ".0" to whole numbers.
char* put_positional(char* p, const ShortestDecimal& d, bool point_zero) {
  const int n = d.length;
  const int e = d.exponent;
  if (e >= 0) {
    if (n <= e + 1) {
      std::memcpy(p, d.digits, static_cast<std::size_t>(n));
      p += n;
      std::memset(p, '0', static_cast<std::size_t>(e + 1 - n));
      p += e + 1 - n;
      if (point_zero) {
        *p++ = '.';
        *p++ = '0';
      }
    } else {
      std::memcpy(p, d.digits, static_cast<std::size_t>(e + 1));
      p += e + 1;
      *p++ = '.';
      std::memcpy(p, d.digits + e + 1, static_cast<std::size_t>(n - e - 1));
      p += n - e - 1;
    }
  } else {
    *p++ = '0';
    *p++ = '.';
    std::memset(p, '0', static_cast<std::size_t>(-e - 1));
    p += -e - 1;
    std::memcpy(p, d.digits, static_cast<std::size_t>(n));
    p += n;
  }
  return p;
}

// Scientific layout: d[.ddd]e(+|-)x
char* put_scientific(char* p, const ShortestDecimal& d) {
  *p++ = d.digits[0];
  if (d.length > 1) {
    *p++ = '.';
    std::memcpy(p, d.digits + 1, static_cast<std::size_t>(d.length - 1));
    p += d.length - 1;
  }
  *p++ = 'e';
  int e = d.exponent;
  if (e < 0) {
    *p++ = '-';
    e = -e;
  } else {
    *p++ = '+';
  }
  p += put_u64(p, static_cast<std::uint64_t>(e));
  return p;
}

inline std::size_t layout(const ShortestDecimal& d, char* out, int lo, int hi) {
  char* p = out;
  if (d.negative) *p++ = '-';
  if (d.exponent >= lo && d.exponent <= hi) {
    p = put_positional(p, d, true);
  } else {
    p = put_scientific(p, d);
  }
  return static_cast<std::size_t>(p - out);
}

inline ShortestDecimal shortest_double_fast(double value) {
  ShortestDecimal d;
  if (shortest_small_integral(value, d) || shortest_few_decimals(value, d)) return d;
  return shortest_from_chars(value);
}

// Byte length of layout(d, out, lo, hi), counted without writing.
inline std::size_t layout_length(const ShortestDecimal& d, int lo, int hi) {
  const std::size_t n = static_cast<std::size_t>(d.length);
  const int e = d.exponent;
  std::size_t length = d.negative ? 1 : 0;
  if (e >= lo && e <= hi) {
    if (e < 0) return length + 2 + static_cast<std::size_t>(-e - 1) + n;
    const auto whole = static_cast<std::size_t>(e + 1);
    return length + (n <= whole ? whole + 2 : n + 1);
  }
  length += n > 1 ? n + 1 : 1;  // d[.ddd]
  return length + 2 + u64_length(static_cast<std::uint64_t>(e < 0 ? -e : e));
}

}  // namespace

ShortestDecimal shortest_decimal(double value) { return shortest_double_fast(value); }
ShortestDecimal shortest_decimal(float value) { return shortest_from_chars(value); }

// --------------------------------------------------------------------------
// Model rule.

std::size_t format_model_double(double value, char* out) {
  if (!std::isfinite(value)) return static_cast<std::size_t>(put_null(out) - out);
  return layout(shortest_double_fast(value), out, -5, 15);
}

void append_model_double(std::string& out, double value) {
  char buf[max_number_chars];
  out.append(buf, format_model_double(value, buf));
}

std::size_t model_double_length(double value) {
  if (!std::isfinite(value)) return 4;
  const double mag = std::fabs(value);
  // Whole values below 2^53 (zero too) are their digits and ".0".
  if (mag < two_pow_53 && mag == std::floor(mag))
    return (std::signbit(value) ? 1 : 0) + u64_length(static_cast<std::uint64_t>(mag)) + 2;
  return layout_length(shortest_double_fast(value), -5, 15);
}

// --------------------------------------------------------------------------
// Collaborative-value rule.

std::size_t format_value_double(double value, char* out) {
  if (!std::isfinite(value)) return static_cast<std::size_t>(put_null(out) - out);
  if (value == std::trunc(value) && value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
    return format_i64(static_cast<std::int64_t>(value), out);
  }
  return layout(shortest_double_fast(value), out, -5, 15);
}

void append_value_double(std::string& out, double value) {
  char buf[max_number_chars];
  out.append(buf, format_value_double(value, buf));
}

std::size_t value_double_length(double value) {
  if (!std::isfinite(value)) return 4;
  if (value == std::trunc(value) && value >= -9223372036854775808.0 && value < 9223372036854775808.0) {
    return i64_length(static_cast<std::int64_t>(value));
  }
  return layout_length(shortest_double_fast(value), -5, 15);
}

// --------------------------------------------------------------------------
// Display-list rules.

std::size_t format_display_f32(float value, char* out) {
  if (!std::isfinite(value)) return static_cast<std::size_t>(put_null(out) - out);
  return layout(shortest_from_chars(value), out, -6, 12);
}

void append_display_f32(std::string& out, float value) {
  char buf[max_number_chars];
  out.append(buf, format_display_f32(value, buf));
}

std::size_t format_path_f64(double value, char* out) {
  if (!std::isfinite(value)) return static_cast<std::size_t>(put_null(out) - out);
  ShortestDecimal d = shortest_double_fast(value);
  // The 17-digit intermediate of the exact power 1e16 reads 9.999...e15, so
  // that value still takes the positional layout.
  if (std::fabs(value) == 1e16) {
    char* p = out;
    if (d.negative) *p++ = '-';
    p = put_positional(p, d, true);
    return static_cast<std::size_t>(p - out);
  }
  return layout(d, out, -5, 15);
}

void append_path_f64(std::string& out, double value) {
  char buf[max_number_chars];
  out.append(buf, format_path_f64(value, buf));
}

// --------------------------------------------------------------------------
// Repr rule.

void append_repr_double(std::string& out, double value) {
  if (std::isnan(value)) {
    out.append("NaN");
    return;
  }
  if (std::isinf(value)) {
    out.append(value < 0 ? "-inf" : "inf");
    return;
  }
  ShortestDecimal d = shortest_double_fast(value);
  // The positional form of 1e308 has 309 digits; 5e-324 has 325.
  char buf[400];
  char* p = buf;
  if (d.negative) *p++ = '-';
  p = put_positional(p, d, false);
  out.append(buf, static_cast<std::size_t>(p - buf));
}

// --------------------------------------------------------------------------
// Integers.

std::size_t format_u64(std::uint64_t value, char* out) { return put_u64(out, value); }

std::size_t format_i64(std::int64_t value, char* out) {
  if (value < 0) {
    *out = '-';
    return 1 + put_u64(out + 1, 0 - static_cast<std::uint64_t>(value));
  }
  return put_u64(out, static_cast<std::uint64_t>(value));
}

void append_u64(std::string& out, std::uint64_t value) {
  char buf[24];
  out.append(buf, put_u64(buf, value));
}

void append_i64(std::string& out, std::int64_t value) {
  char buf[24];
  out.append(buf, format_i64(value, buf));
}

std::size_t u64_length(std::uint64_t value) {
  static constexpr std::uint64_t powers_of_ten[20] = {1ull,
                                                      10ull,
                                                      100ull,
                                                      1000ull,
                                                      10000ull,
                                                      100000ull,
                                                      1000000ull,
                                                      10000000ull,
                                                      100000000ull,
                                                      1000000000ull,
                                                      10000000000ull,
                                                      100000000000ull,
                                                      1000000000000ull,
                                                      10000000000000ull,
                                                      100000000000000ull,
                                                      1000000000000000ull,
                                                      10000000000000000ull,
                                                      100000000000000000ull,
                                                      1000000000000000000ull,
                                                      10000000000000000000ull};
  // floor(bits * log10(2)) digits, or one more when the value reaches the
  // next power of ten. Setting the lowest bit changes no digit count (a power
  // of ten less one is odd) and gives zero its one digit.
  const std::uint64_t v = value | 1;
  const int bits = 64 - std::countl_zero(v);
  const int guess = (bits * 1233) >> 12;
  return static_cast<std::size_t>(guess) + (v >= powers_of_ten[guess] ? 1 : 0);
}

std::size_t i64_length(std::int64_t value) {
  if (value < 0) return 1 + u64_length(0 - static_cast<std::uint64_t>(value));
  return u64_length(static_cast<std::uint64_t>(value));
}

// --------------------------------------------------------------------------
// Strings.

namespace {

// 0: copied as is; otherwise the second character of a two-character escape,
// or 'u' for a six-character \u00XX escape.
constexpr auto make_escape_table() {
  struct Table {
    char v[256];
  } t{};
  for (int c = 0; c < 0x20; ++c) t.v[c] = 'u';
  t.v['\b'] = 'b';
  t.v['\t'] = 't';
  t.v['\n'] = 'n';
  t.v['\f'] = 'f';
  t.v['\r'] = 'r';
  t.v['"'] = '"';
  t.v['\\'] = '\\';
  return t;
}
constexpr auto escape_table = make_escape_table();

// Index of the first byte at or after `i` that needs an escape, or n.
inline std::size_t next_escape(const char* s, std::size_t i, std::size_t n) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control_max = _mm_set1_epi8(0x1f);
  while (i + 16 <= n) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_max_epu8(x, control_max), control_max));
    int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    i += 16;
  }
#endif
  while (i < n && escape_table.v[static_cast<unsigned char>(s[i])] == 0) ++i;
  return i;
}

constexpr char hex_lower[] = "0123456789abcdef";

}  // namespace

void append_escaped_string(std::string& out, std::string_view text) {
  const char* s = text.data();
  const std::size_t n = text.size();
  out.push_back('"');
  std::size_t i = 0;
  for (;;) {
    std::size_t j = next_escape(s, i, n);
    out.append(s + i, j - i);
    if (j == n) break;
    unsigned char c = static_cast<unsigned char>(s[j]);
    char kind = escape_table.v[c];
    if (kind == 'u') {
      char esc[6] = {'\\', 'u', '0', '0', hex_lower[c >> 4], hex_lower[c & 15]};
      out.append(esc, 6);
    } else {
      char esc[2] = {'\\', kind};
      out.append(esc, 2);
    }
    i = j + 1;
  }
  out.push_back('"');
}

namespace {

inline char* put_escape(char* dst, unsigned char c) {
  char kind = escape_table.v[c];
  *dst++ = '\\';
  if (kind == 'u') {
    *dst++ = 'u';
    *dst++ = '0';
    *dst++ = '0';
    *dst++ = hex_lower[c >> 4];
    *dst++ = hex_lower[c & 15];
  } else {
    *dst++ = kind;
  }
  return dst;
}

}  // namespace

#if defined(__SSE2__)
// Whether the 16 bytes from `p` lie in one 4096-byte page, so a load of all 16
// cannot fault even where the text ends before them (the bytes past its end
// are masked off). Builds with address checking copy the tail instead, since
// they would report the over-read.
inline bool tail_load_in_page(const char* p) {
#if defined(__SANITIZE_ADDRESS__)
  (void)p;
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
  (void)p;
  return false;
#else
  return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 16;
#endif
#else
  return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 16;
#endif
}
#endif

char* write_escaped(char* dst, std::string_view text) {
  const char* s = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
#if defined(__SSE2__)
  // Scan and copy in one pass: each 16-byte block is stored whole (the room
  // of 6 bytes per input byte plus 16 always covers it) and the output
  // advances only past the bytes before the first one that needs an escape.
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i control_max = _mm_set1_epi8(0x1f);
  auto hits = [&](__m128i x) {
    __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(x, quote), _mm_cmpeq_epi8(x, backslash));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_max_epu8(x, control_max), control_max));
    return static_cast<unsigned>(_mm_movemask_epi8(hit));
  };
  while (i + 16 <= n) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), x);
    unsigned mask = hits(x);
    if (mask == 0) {
      dst += 16;
      i += 16;
      continue;
    }
    auto k = static_cast<std::size_t>(__builtin_ctz(mask));
    dst += k;
    i += k;
    dst = write_escape(dst, static_cast<unsigned char>(s[i]));
    ++i;
  }
  // The tail (fewer than 16 bytes) as one block from a padded copy; only its
  // first `rest` bytes count. The block is stored whole, which the room of 6
  // bytes per input byte covers from three bytes on.
  while (n - i >= 3) {
    const std::size_t rest = n - i;
    __m128i x;
    if (tail_load_in_page(s + i)) {
      x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    } else {
      alignas(16) char block[16] = {};
      std::memcpy(block, s + i, rest);
      x = _mm_load_si128(reinterpret_cast<const __m128i*>(block));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), x);
    unsigned mask = hits(x) & ((1u << rest) - 1);
    if (mask == 0) return dst + rest;
    auto k = static_cast<std::size_t>(__builtin_ctz(mask));
    dst += k;
    i += k;
    dst = write_escape(dst, static_cast<unsigned char>(s[i]));
    ++i;
  }
#endif
  for (; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (escape_table.v[c] == 0)
      *dst++ = static_cast<char>(c);
    else
      dst = write_escape(dst, c);
  }
  return dst;
}

std::size_t find_escape(std::string_view text, std::size_t from) { return next_escape(text.data(), from, text.size()); }

char* write_escape(char* dst, unsigned char c) { return put_escape(dst, c); }

#if defined(__SSE2__)
namespace {

// What the escapes of one 16-byte block add to its length: one byte for each
// byte with a two-character escape, five for each written \u00XX.
inline std::size_t escape_growth(__m128i x, unsigned live) {
  const __m128i control_max = _mm_set1_epi8(0x1f);
  const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(x, control_max), control_max);
  __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('"')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\\')));
  hit = _mm_or_si128(hit, control);
  const auto hits = static_cast<unsigned>(_mm_movemask_epi8(hit)) & live;
  if (hits == 0) return 0;  // the common case
  // \b \t \n \f \r: the bytes 8 to 13 but 11.
  const __m128i from_backspace = _mm_sub_epi8(x, _mm_set1_epi8(8));
  const __m128i short_control =
      _mm_andnot_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(11)),
                       _mm_cmpeq_epi8(_mm_max_epu8(from_backspace, _mm_set1_epi8(5)), _mm_set1_epi8(5)));
  const auto long_escapes = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(short_control, control))) & live;
  return static_cast<std::size_t>(std::popcount(hits) + 4 * std::popcount(long_escapes));
}

}  // namespace
#endif

std::size_t escaped_string_length(std::string_view text) {
  const char* s = text.data();
  const std::size_t n = text.size();
  std::size_t total = n + 2;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Whole blocks, then the tail as one block when it can be loaded in place.
  for (; i + 16 <= n; i += 16) total += escape_growth(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), 0xFFFF);
  if (i < n && tail_load_in_page(s + i)) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    return total + escape_growth(x, (1u << (n - i)) - 1);
  }
#endif
  for (; i < n; ++i) {
    const char kind = escape_table.v[static_cast<unsigned char>(s[i])];
    total += kind == 0 ? 0 : kind == 'u' ? 5 : 1;
  }
  return total;
}

}  // namespace velmora::json
