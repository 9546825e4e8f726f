#include "json/number.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace velmora::json;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double qnan = std::numeric_limits<double>::quiet_NaN();

std::string model(double v) {
  std::string s;
  append_model_double(s, v);
  EXPECT_EQ(s.size(), model_double_length(v));
  return s;
}
std::string value(double v) {
  std::string s;
  append_value_double(s, v);
  EXPECT_EQ(s.size(), value_double_length(v));
  return s;
}
std::string f32(float v) {
  std::string s;
  append_display_f32(s, v);
  return s;
}
std::string path(double v) {
  std::string s;
  append_path_f64(s, v);
  return s;
}
std::string repr(double v) {
  std::string s;
  append_repr_double(s, v);
  return s;
}
std::string escaped(std::string_view t) {
  std::string s;
  append_escaped_string(s, t);
  EXPECT_EQ(s.size(), escaped_string_length(t));
  return s;
}

}  // namespace

TEST(ModelDouble, Layouts) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {12700.0, "12700.0"},
      {0.5, "0.5"},
      {1e16, "1e+16"},
      {1e-6, "1e-6"},
      {1e-5, "0.00001"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {5e-324, "5e-324"},
      {1.0, "1.0"},
      {123.456, "123.456"},
      {2.5e20, "2.5e+20"},
      {1.5e-7, "1.5e-7"},
      {-2.5, "-2.5"},
      {1e15, "1000000000000000.0"},
      {9007199254740993.0, "9007199254740992.0"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.1, "0.1"},
      {-1e-6, "-1e-6"},
      {1234567890123456.7, "1234567890123456.8"},
      {qnan, "null"},
      {inf, "null"},
      {-inf, "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(model(c.v), c.text) << c.text;
  char b[max_number_chars];
  EXPECT_EQ(std::string(b, format_answer_double(18.0, b)), "18.0");
}

TEST(ModelDouble, EveryFiniteValueReadsBack) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 20000; ++i) {
    const double v = std::bit_cast<double>(rng());
    if (!std::isfinite(v)) continue;
    std::string s = model(v);
    double back = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), back);
    ASSERT_EQ(r.ptr, s.data() + s.size()) << s;
    ASSERT_EQ(std::memcmp(&back, &v, sizeof v), 0) << s;
  }
}

TEST(ModelDouble, FewDecimalsGiveTheLibrarysShortestDigits) {
  // The library's shortest scientific form is the reference for values of a
  // few decimals (found without it) and for those just past them.
  std::mt19937_64 rng(11);
  const double scales[] = {10.0, 100.0, 1000.0, 10000.0, 100000.0, 1e6};
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t whole_digits = rng() % 12;
    std::uint64_t bound = 1;
    for (std::uint64_t d = 0; d <= whole_digits; ++d) bound *= 10;
    const double m = static_cast<double>(rng() % bound);
    const double v = (rng() % 2 ? -m : m) / scales[rng() % std::size(scales)];
    if (v == 0) continue;
    char reference[64];
    char* end = std::to_chars(reference, reference + sizeof reference - 1, v, std::chars_format::scientific).ptr;
    *end = '\0';
    const char* e = std::find(reference, end, 'e');
    std::string digits(static_cast<const char*>(reference) + (v < 0), e);
    std::erase(digits, '.');
    const ShortestDecimal d = shortest_decimal(v);
    ASSERT_EQ(std::string(d.digits, static_cast<std::size_t>(d.length)), digits) << reference;
    ASSERT_EQ(d.exponent, std::atoi(e + 1)) << reference;
    ASSERT_EQ(d.negative, v < 0) << reference;
    model(v);  // the counted length agrees with the text
  }
}

TEST(ModelDouble, LengthsAgreeWithTheTextOfEveryRule) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 20000; ++i) {
    const double v = std::bit_cast<double>(rng());
    model(v);
    value(v);
    const double whole = std::trunc(v * 1e-3);
    model(whole);
    value(whole);
  }
}

TEST(ValueDouble, IntegralValuesAreIntegers) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {2.0, "2"},
      {0.5, "0.5"},
      {1e-7, "1e-7"},
      {9223372036854775808.0, "9.223372036854776e+18"},
      {-9223372036854775808.0, "-9223372036854775808"},
      {1e16, "10000000000000000"},
      {1e19, "1e+19"},
      {-0.0, "0"},
      {0.00001, "0.00001"},
      {123.25, "123.25"},
      {inf, "null"},
      {qnan, "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(value(c.v), c.text) << c.text;
}

TEST(DisplayF32, Layouts) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {
      {1.0f, "1.0"},
      {96.0f, "96.0"},
      {1e12f, "1000000000000.0"},
      {1e13f, "1e+13"},
      {0.5f, "0.5"},
      {1e-6f, "0.000001"},
      {0.0000015f, "0.0000015"},
      {0.00000015f, "1.5e-7"},
      {-0.0f, "-0.0"},
      {0.0f, "0.0"},
      {13.333333f, "13.333333"},
      {0.25f, "0.25"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
      {-std::numeric_limits<float>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(f32(c.v), c.text) << c.text;
}

TEST(PathF64, PowerOfTenBoundaryStaysPositional) {
  EXPECT_EQ(path(1e16), "10000000000000000.0");
  EXPECT_EQ(path(-1e16), "-10000000000000000.0");
  EXPECT_EQ(path(2e16), "2e+16");
  EXPECT_EQ(path(0.5), "0.5");
  EXPECT_EQ(path(1.5e-7), "1.5e-7");
  EXPECT_EQ(path(qnan), "null");
}

TEST(ReprDouble, NoExponentNoPointZero) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {
      {2.0, "2"},       {0.5, "0.5"},  {1.5e-7, "0.00000015"}, {1e20, "100000000000000000000"},
      {-3.25, "-3.25"}, {qnan, "NaN"}, {inf, "inf"},           {-inf, "-inf"},
      {0.0, "0"},
  };
  for (const auto& c : cases) EXPECT_EQ(repr(c.v), c.text) << c.text;
}

TEST(Integers, Decimal) {
  std::string s;
  append_i64(s, std::numeric_limits<std::int64_t>::min());
  s += ' ';
  append_u64(s, std::numeric_limits<std::uint64_t>::max());
  s += ' ';
  append_i64(s, 0);
  EXPECT_EQ(s, "-9223372036854775808 18446744073709551615 0");
  EXPECT_EQ(i64_length(std::numeric_limits<std::int64_t>::min()), 20u);
  EXPECT_EQ(u64_length(0), 1u);
  EXPECT_EQ(i64_length(-10), 3u);
  EXPECT_EQ(u64_length(std::numeric_limits<std::uint64_t>::max()), 20u);
  // Both sides of every power of ten.
  std::uint64_t power = 1;
  for (std::size_t digits = 1; digits <= 20; ++digits, power *= 10) {
    EXPECT_EQ(u64_length(power), digits) << power;
    EXPECT_EQ(u64_length(power - 1), std::max<std::size_t>(digits - 1, 1)) << power;
    if (digits == 20) break;
  }
}

TEST(EscapedString, EscapeTable) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\t\tu\x1f", "\"q\\\"b\\\\t\\tu\\u001f\""},
      {"/\x7f\xc3\xa9", "\"/\x7f\xc3\xa9\""},
      {std::string("\0\b\f\n\r\x01", 6), "\"\\u0000\\b\\f\\n\\r\\u0001\""},
      {"", "\"\""},
      // Longer than one vector block, escapes on both sides of the boundary.
      {"0123456789abcde\"0123456789abcdef\n", "\"0123456789abcde\\\"0123456789abcdef\\n\""},
  };
  for (const auto& c : cases) EXPECT_EQ(escaped(c.in), c.out);
}

TEST(EscapedString, LengthOfTextEndingAtAPageEnd) {
  // Texts ending at a page end, whose tail cannot be loaded as one block,
  // are counted byte by byte; the counts agree with the text.
  constexpr std::size_t page = 4096;
  std::vector<char> memory(3 * page);
  char* const page_end = memory.data() + (page - reinterpret_cast<std::uintptr_t>(memory.data()) % page) + page;
  const std::string pattern = "ab\"c\x01d\ne\\fgh\x0bi\tjklmnopq";
  for (std::size_t n = 0; n <= pattern.size(); ++n) {
    std::memcpy(page_end - n, pattern.data(), n);
    const std::string_view text(page_end - n, n);
    std::string expected;
    append_escaped_string(expected, text);
    EXPECT_EQ(escaped_string_length(text), expected.size()) << n;
  }
}

TEST(EscapedString, BlockCopyAgreesWithRunCopy) {
  std::mt19937 rng(3);
  const char alphabet[] = {'a', '"', '\\', '\n', '\x01', '\x1f', '\x7f', '\xc3', '\xa9',
                           '/', ' ', '\b', '\t', '\x0b', '\f',   '\r',   '\x07', '\x0e'};
  for (int round = 0; round < 2000; ++round) {
    std::string text(static_cast<std::size_t>(rng() % 70), 'x');
    for (char& c : text) c = alphabet[rng() % sizeof alphabet];
    std::string expected;
    append_escaped_string(expected, text);
    std::string written(6 * text.size() + 2, '\0');
    written[0] = '"';
    char* end = write_escaped(written.data() + 1, text);
    *end++ = '"';
    written.resize(static_cast<std::size_t>(end - written.data()));
    ASSERT_EQ(written, expected);
    ASSERT_EQ(expected.size(), escaped_string_length(text));
  }
}
