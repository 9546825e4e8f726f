#include "json/reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

using namespace velmora::json;

namespace {

std::string failure(std::string_view text) {
  auto r = parse_content(text);
  if (r) return "ok";
  return r.error().display();
}

std::string nested(int depth, char open, char close) {
  return std::string(static_cast<std::size_t>(depth), open) + std::string(static_cast<std::size_t>(depth), close);
}

}  // namespace

TEST(Reader, SyntaxMessagesAndPositions) {
  struct Case {
    const char* text;
    const char* display;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   \n ", "EOF while parsing a value at line 2 column 1"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"tru", "EOF while parsing a value at line 1 column 3"},
      {"trux", "expected ident at line 1 column 4"},
      {"x", "expected value at line 1 column 1"},
      {"\"\\x\"", "invalid escape at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"-a", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"\\udc00\"", "invalid unicode code point at line 1 column 7"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 2"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"\"\\ud800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\ud800x\"", "unexpected end of hex escape at line 1 column 8"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"1 x", "trailing characters at line 1 column 3"},
      {"{\n\"a\":\n  tx}", "expected ident at line 3 column 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.text), c.display) << c.text;
}

TEST(Reader, Utf8IsCheckedInLongStrings) {
  const std::string run(20, 'a');
  EXPECT_EQ(failure("\"" + run + "\xff\""), "invalid unicode code point at line 1 column 22");
  EXPECT_EQ(failure("\"\xc3\xa9" + run + "\xc3\""), "invalid unicode code point at line 1 column 24");
  EXPECT_EQ(failure("\"\xed\xa0\x80" + run + "\""), "invalid unicode code point at line 1 column 2");
  EXPECT_EQ(failure("\"" + run + "\xf0\x9f\x98\x80\\n\xe2\x82\xac" + run + "\""), "ok");
}

TEST(Reader, AcceptsOnlyJsonWhitespaceAfterTheValue) {
  EXPECT_EQ(failure("[1] \n\t\r"), "ok");
  EXPECT_EQ(failure("[1]\f"), "trailing characters at line 1 column 4");
}

TEST(Reader, NestingLimit) {
  EXPECT_EQ(failure(nested(127, '[', ']')), "ok");
  EXPECT_EQ(failure(nested(128, '[', ']')), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  objects += "1" + std::string(128, '}');
  EXPECT_EQ(failure(objects), "recursion limit exceeded at line 1 column 636");
}

TEST(Reader, SkippingIsIterativeAndUncounted) {
  // A million levels, skipped in constant stack space.
  std::string deep = nested(1000000, '[', ']');
  Reader r(deep);
  ASSERT_TRUE(r.skip_value());
  EXPECT_TRUE(r.finish());

  // Malformed content deep inside a skipped value is still reported.
  std::string bad = std::string(5000, '[') + "1,]" + std::string(4999, ']');
  Reader rb(bad);
  EXPECT_FALSE(rb.skip_value());
  EXPECT_EQ(rb.error().message, "trailing comma");

  Reader rs(R"({"a":[true,false,null,"x\"y",-1.5e3,{}],"b":{"c":[]}} 7)");
  ASSERT_TRUE(rs.skip_value());
  EXPECT_EQ(rs.peek(), '7');
}

TEST(Reader, ContentKeepsNumberKindsOrderAndDuplicates) {
  auto c = parse_content(
      R"({"b":1,"a":-2,"b":1.5,"n":-0,"big":18446744073709551616,"neg":-9223372036854775809,"s":"\u00e9\ud83d\ude00"})");
  ASSERT_TRUE(c);
  const auto& o = c->as_object();
  ASSERT_EQ(o.size(), 7u);
  EXPECT_EQ(o[0].key, "b");
  EXPECT_EQ(o[0].value.kind(), Content::Kind::unsigned_integer);
  EXPECT_EQ(o[1].value.kind(), Content::Kind::signed_integer);
  EXPECT_EQ(o[1].value.as_signed(), -2);
  EXPECT_EQ(o[2].key, "b");
  EXPECT_EQ(o[2].value.kind(), Content::Kind::number);
  EXPECT_EQ(o[3].value.kind(), Content::Kind::number);
  EXPECT_TRUE(std::signbit(o[3].value.as_double()));
  EXPECT_EQ(o[4].value.kind(), Content::Kind::number);
  EXPECT_EQ(o[4].value.as_double(), 18446744073709551616.0);
  EXPECT_EQ(o[5].value.kind(), Content::Kind::number);
  EXPECT_EQ(o[6].value.as_string(), "\xc3\xa9\xf0\x9f\x98\x80");

  auto u = parse_content("[18446744073709551615,-9223372036854775808,1e-400]");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->as_array()[0].as_unsigned(), 18446744073709551615u);
  EXPECT_EQ(u->as_array()[1].as_signed(), INT64_MIN);
  EXPECT_EQ(u->as_array()[2].as_double(), 0.0);
}

TEST(Reader, StringViewsBorrowUnlessEscaped) {
  std::string text = R"(["plain","esc\n\/"])";
  Reader r(text);
  ASSERT_EQ(r.peek(), '[');
  ASSERT_TRUE(r.begin_array());
  bool first = true;
  ASSERT_EQ(r.next_element(first), 1);
  r.peek();
  std::string_view v;
  ASSERT_TRUE(r.read_string_view(v));
  EXPECT_EQ(v, "plain");
  EXPECT_GE(v.data(), text.data());
  EXPECT_LT(v.data(), text.data() + text.size());
  ASSERT_EQ(r.next_element(first), 1);
  r.peek();
  ASSERT_TRUE(r.read_string_view(v));
  EXPECT_EQ(v, "esc\n/");
  EXPECT_EQ(r.next_element(first), 0);
}
