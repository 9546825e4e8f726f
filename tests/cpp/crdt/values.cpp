// The value type: byte form, JSON text form and equality.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "crdt/any.hpp"
#include "hex.hpp"

using namespace velmora::crdt;

namespace {

using velmora::crdt::testing::hex;

std::string encode(const AnyValue& v) {
  ByteWriter w;
  encode_any(v, w);
  return hex(w.bytes());
}

ReadResult<AnyValue> decode(const std::vector<std::uint8_t>& bytes) {
  ByteReader r(bytes);
  return decode_any(r);
}

}  // namespace

TEST(ValueBytes, Encodings) {
  struct Case {
    AnyValue value;
    const char* bytes;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& c : std::vector<Case>{
           {AnyValue::number(9007199254740991.0), "7d bf ff ff ff ff ff ff 1f"},
           {AnyValue::number(-9007199254740991.0), "7d ff ff ff ff ff ff ff 1f"},
           {AnyValue::number(9007199254740992.0), "7c 5a 00 00 00"},
           {AnyValue::number(1.5), "7c 3f c0 00 00"},
           {AnyValue::number(0.1), "7b 3f b9 99 99 99 99 99 9a"},
           {AnyValue::number(-0.0), "7d 00"},
           {AnyValue::number(std::numeric_limits<double>::infinity()), "7c 7f 80 00 00"},
           {AnyValue::number(300), "7d ac 04"},
           {AnyValue::number(-64), "7d c0 01"},
           {AnyValue::number(-1), "7d 41"},
           {AnyValue::boolean(true), "78"},
           {AnyValue::boolean(false), "79"},
           {AnyValue::null(), "7e"},
           {AnyValue::undefined(), "7f"},
           {AnyValue::bigint(-2), "7a ff ff ff ff ff ff ff fe"},
           {AnyValue::string("hi"), "77 02 68 69"},
           {AnyValue::buffer("\x01\xff"), "74 02 01 ff"},
           {AnyValue::array({AnyValue::number(1)}), "75 01 7d 01"},
       }) {
    EXPECT_EQ(encode(c.value), c.bytes);
    // Every encoding reads back as an equal value.
    ByteWriter w;
    encode_any(c.value, w);
    auto back = decode(w.bytes());
    ASSERT_TRUE(back) << c.bytes;
    EXPECT_TRUE(any_value_eq(*back, c.value)) << c.bytes;
  }
  EXPECT_EQ(encode(AnyValue::number(nan)).substr(0, 2), "7b");
}

TEST(ValueBytes, DecodeCasesAndErrors) {
  EXPECT_EQ(decode({0x7d, 0xc0, 0x01})->as_number(), -64);
  EXPECT_TRUE(decode({0x78})->as_bool());
  auto bad_tag = decode({0x73});
  EXPECT_EQ(bad_tag.error().kind, ReadError::Kind::UnexpectedValue);
  auto short_double = decode({0x7b, 0x3f});
  EXPECT_EQ(short_double.error().kind, ReadError::Kind::EndOfBuffer);
  EXPECT_EQ(short_double.error().needed, 8u);
  std::vector<std::uint8_t> long_int{0x7d};
  for (int i = 0; i < 11; ++i) long_int.push_back(0xff);
  EXPECT_EQ(decode(long_int).error().kind, ReadError::Kind::InvalidVarInt);
  // A repeated map key keeps the last value.
  auto m = decode({0x76, 0x02, 0x01, 'k', 0x7d, 0x01, 0x01, 'k', 0x7d, 0x02});
  ASSERT_TRUE(m);
  EXPECT_EQ(m->as_map().size(), 1u);
  EXPECT_EQ(m->as_map().at("k").as_number(), 2);
  // String bytes must be UTF-8.
  EXPECT_EQ(decode({0x77, 0x01, 0xff}).error().kind, ReadError::Kind::UnexpectedValue);
}

TEST(ValueBytes, HostileCountsAndNesting) {
  // A count of 2^32-1 elements with nothing behind it: no reservation of that
  // size, just the end of the input.
  auto big = decode({0x75, 0xff, 0xff, 0xff, 0xff, 0x0f});
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().kind, ReadError::Kind::EndOfBuffer);
  auto big_map = decode({0x76, 0xff, 0xff, 0xff, 0xff, 0x0f});
  EXPECT_EQ(big_map.error().kind, ReadError::Kind::EndOfBuffer);
  // Arrays nested far deeper than any document needs are refused without
  // exhausting the stack (the 64 MiB form of this attack nests 30 million).
  std::vector<std::uint8_t> deep;
  for (int i = 0; i < 100000; ++i) {
    deep.push_back(0x75);
    deep.push_back(0x01);
  }
  deep.push_back(0x7e);
  EXPECT_EQ(decode(deep).error().kind, ReadError::Kind::UnexpectedValue);
  std::vector<std::uint8_t> ok;
  for (unsigned i = 0; i + 1 < kMaxValueDepth; ++i) {
    ok.push_back(0x75);
    ok.push_back(0x01);
  }
  ok.push_back(0x7e);
  EXPECT_TRUE(decode(ok));
}

TEST(ValueEquality, KindsAndNumbers) {
  EXPECT_FALSE(any_value_eq(AnyValue::number(1), AnyValue::bigint(1)));
  EXPECT_TRUE(any_value_eq(AnyValue::number(0.0), AnyValue::number(-0.0)));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(any_value_eq(AnyValue::number(nan), AnyValue::number(nan)));
  EXPECT_TRUE(any_value_eq(AnyValue::map({{"a", AnyValue::number(1)}, {"b", AnyValue::null()}}),
                           AnyValue::map({{"b", AnyValue::null()}, {"a", AnyValue::number(1)}})));
  EXPECT_FALSE(any_value_eq(AnyValue::array({AnyValue::number(1)}), AnyValue::array({})));
}

TEST(ValueJson, Writing) {
  struct Case {
    AnyValue value;
    const char* json;
  };
  for (const auto& c : std::vector<Case>{
           {AnyValue::number(2.0), "2"},
           {AnyValue::number(0.5), "0.5"},
           {AnyValue::number(1e-7), "1e-7"},
           {AnyValue::number(1.5e-7), "1.5e-7"},
           {AnyValue::number(0.00001), "0.00001"},
           {AnyValue::number(9223372036854775808.0), "9.223372036854776e+18"},
           {AnyValue::number(1e19), "1e+19"},
           {AnyValue::number(-0.0), "0"},
           {AnyValue::number(std::numeric_limits<double>::infinity()), "null"},
           {AnyValue::bigint(-5), "-5"},
           {AnyValue::buffer("\x01\xff"), "[1,255]"},
           {AnyValue::buffer(""), "[]"},
           {AnyValue::undefined(), "null"},
           {AnyValue::array({AnyValue::boolean(true), AnyValue::string("x")}), "[true,\"x\"]"},
           {AnyValue::map({{"k", AnyValue::null()}}), "{\"k\":null}"},
           {AnyValue::string("\t\"\x01/\x7f"), "\"\\t\\\"\\u0001/\x7f\""},
       }) {
    EXPECT_EQ(any_to_json(c.value), c.json);
  }
}

TEST(ValueJson, ReadingNumbersAndStructure) {
  auto v = parse_any_json("9007199254740993");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->kind(), AnyValue::Kind::BigInt);
  EXPECT_EQ(v->as_bigint(), 9007199254740993LL);
  EXPECT_EQ(parse_any_json("9007199254740991")->kind(), AnyValue::Kind::Number);
  EXPECT_EQ(parse_any_json("-9007199254740992")->kind(), AnyValue::Kind::BigInt);
  EXPECT_EQ(parse_any_json("-9223372036854775808")->as_bigint(), INT64_MIN);
  EXPECT_EQ(parse_any_json("-9223372036854775809")->kind(), AnyValue::Kind::Number);
  auto too_big = parse_any_json("9223372036854775808");
  ASSERT_FALSE(too_big);
  EXPECT_EQ(too_big.error().description, "Value 9223372036854775808 out of range for i64");
  auto huge = parse_any_json("18446744073709551616");
  EXPECT_EQ(huge->kind(), AnyValue::Kind::Number);
  EXPECT_EQ(huge->as_number(), 18446744073709551616.0);
  auto negzero = parse_any_json("-0");
  EXPECT_TRUE(std::signbit(negzero->as_number()));
  EXPECT_EQ(parse_any_json("1e-400")->as_number(), 0.0);
  EXPECT_FALSE(parse_any_json("1e400"));
  auto obj = parse_any_json(" {\"a\": [1, 2.5, \"\\u00e9\\ud83d\\ude00\"], \"a\": null} ");
  ASSERT_TRUE(obj);
  EXPECT_TRUE(obj->as_map().at("a").is_null());
  for (const char* bad : {"", "[1,]", "{\"a\" 1}", "01", "\"\\x\"", "\"\x01\"", "tru", "\"\xff\"", "\"\\udc00\""})
    EXPECT_FALSE(parse_any_json(bad)) << bad;
}

TEST(ValueJson, IntegerBoundaries) {
  // How a token maps onto the value kinds at each edge of the integer ranges.
  struct Case {
    const char* text;
    AnyValue expected;
  };
  for (const auto& c : std::vector<Case>{
           {"9007199254740991", AnyValue::number(9007199254740991.0)},
           {"9007199254740992", AnyValue::bigint(9007199254740992LL)},
           {"9223372036854775807", AnyValue::bigint(INT64_MAX)},
           {"-9007199254740991", AnyValue::number(-9007199254740991.0)},
           {"-9007199254740992", AnyValue::bigint(-9007199254740992LL)},
           {"-9223372036854775808", AnyValue::bigint(INT64_MIN)},
           {"-9223372036854775809", AnyValue::number(-9223372036854775808.0)},
           {"123456789012345678901234567890", AnyValue::number(1.2345678901234568e29)},
           {"9007199254740993.0", AnyValue::number(9007199254740992.0)},
           {"1e2", AnyValue::number(100)},
           {"0.1", AnyValue::number(0.1)},
           {"1.7976931348623157e308", AnyValue::number(1.7976931348623157e308)},
           {"-1e-400", AnyValue::number(-0.0)},
       }) {
    auto v = parse_any_json(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(v->kind(), c.expected.kind()) << c.text;
    EXPECT_TRUE(any_value_eq(*v, c.expected)) << c.text << " read as " << any_to_json(*v);
  }
  EXPECT_TRUE(std::signbit(parse_any_json("-1e-400")->as_number()));
}

TEST(ValueJson, FaultMessagesAndPositions) {
  // line:column is where reading stopped (the offending byte counted); the
  // i64 range fault stands at the number's first byte.
  struct Case {
    const char* text;
    const char* description;
    std::uint64_t line, column;
  };
  for (const auto& c : std::vector<Case>{
           {"", "EOF while parsing a value", 1, 0},
           {"\n\n", "EOF while parsing a value", 3, 0},
           {"[", "EOF while parsing a list", 1, 1},
           {"[1", "EOF while parsing a list", 1, 2},
           {"[1,", "EOF while parsing a value", 1, 3},
           {"[1,]", "trailing comma", 1, 4},
           {"[1 2", "expected `,` or `]`", 1, 4},
           {"]", "expected value", 1, 1},
           {"{\"a\":[}", "expected value", 1, 7},
           {"{", "EOF while parsing an object", 1, 1},
           {"{1", "key must be a string", 1, 2},
           {"{\"a\" 1}", "expected `:`", 1, 6},
           {"{\"a\":1", "EOF while parsing an object", 1, 6},
           {"{\"a\":1,}", "trailing comma", 1, 8},
           {"{\"a\":1 \"b\"}", "expected `,` or `}`", 1, 8},
           {"[1]\n x", "trailing characters", 2, 2},
           {"tru", "EOF while parsing a value", 1, 3},
           {"nulx", "expected ident", 1, 4},
           {"-a", "invalid number", 1, 2},
           {"01", "invalid number", 1, 2},
           {"1.", "EOF while parsing a value", 1, 2},
           {"[\n 1e400]", "number out of range", 2, 6},
           {"[ 18446744073709551615]", "Value 18446744073709551615 out of range for i64", 1, 3},
           {"\n 9223372036854775808", "Value 9223372036854775808 out of range for i64", 2, 2},
           {"\"abc", "EOF while parsing a string", 1, 4},
           {"\"a\\x\"", "invalid escape", 1, 4},
           {"\"a\\uZZZZ\"", "invalid escape", 1, 5},
           {"\"\\udc00\"", "invalid unicode code point", 1, 7},
           {"\"\\ud800x\"", "unexpected end of hex escape", 1, 8},
           {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape", 1, 13},
           {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
           {"[\"\xff\"]", "invalid unicode code point", 1, 3},
       }) {
    auto v = parse_any_json(c.text);
    ASSERT_FALSE(v) << c.text;
    EXPECT_EQ(v.error().description, c.description) << c.text;
    EXPECT_EQ(v.error().line, c.line) << c.text;
    EXPECT_EQ(v.error().column, c.column) << c.text;
  }
}

TEST(ValueJson, LengthPrefixedTextAndDepth) {
  std::vector<std::uint8_t> ok{0x04, '[', '1', ']', ' '};
  ByteReader r(ok);
  auto v = read_json_value(r);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->as_array().size(), 1u);
  std::vector<std::uint8_t> trailing{0x05, '[', '1', ']', ' ', 'x'};
  ByteReader r2(trailing);
  auto t = read_json_value(r2);
  ASSERT_FALSE(t);
  EXPECT_EQ(format_read_error(t.error()), "JSON parsing error: trailing characters at line 1 column 5");

  auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  EXPECT_TRUE(parse_any_json(nested(127)));
  auto deep = parse_any_json(nested(128));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().description, "recursion limit exceeded");
  // A very deep text fails on its depth, not on the stack.
  EXPECT_FALSE(parse_any_json(nested(1000000)));
}

TEST(DeferredValues, MadeOnceOnFirstReadAndReadLikeTheirText) {
  struct Case {
    AnyValue (*deferred)(AnyValue::TextSource);
    AnyValue (*eager)(std::string);
  };
  for (const Case c :
       {Case{AnyValue::deferred_string, AnyValue::string}, Case{AnyValue::deferred_buffer, AnyValue::buffer}}) {
    int made = 0;
    const std::string text = "a \"text\"\n";
    AnyValue value = c.deferred([&] {
      ++made;
      return text;
    });
    const AnyValue eager = c.eager(text);
    const AnyValue copy = value;
    EXPECT_EQ(value.kind(), eager.kind());
    EXPECT_EQ(made, 0);
    // Every form of the value is its text's; the text is made once and the
    // copies share it.
    EXPECT_EQ(encode(value), encode(eager));
    EXPECT_EQ(any_to_json(copy), any_to_json(eager));
    EXPECT_TRUE(any_value_eq(value, eager));
    EXPECT_EQ(copy.as_string(), text);
    EXPECT_EQ(made, 1);
  }
}

TEST(DeferredValues, NeverReadNeverMade) {
  int made = 0;
  {
    AnyValue value = AnyValue::deferred_buffer([&] {
      ++made;
      return std::string(16, 'x');
    });
    AnyValue moved = std::move(value);
    EXPECT_EQ(moved.kind(), AnyValue::Kind::Buffer);
  }
  EXPECT_EQ(made, 0);
}
