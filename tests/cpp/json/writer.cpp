#include "json/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "json/base64.hpp"
#include "json/value.hpp"

using namespace velmora::json;

namespace {

// The same sequence of sink calls, for every sink.
template <class Sink>
void sample(Sink& s) {
  s.begin_object();
  s.key("name");
  s.string("a\nb\x01\xc3\xa9");
  s.key("flipV");
  s.boolean(false);
  s.key("flipH");
  s.boolean(true);
  s.key("list");
  s.begin_array();
  s.unsigned_integer(12);
  s.signed_integer(-3);
  s.number(12700.0);
  s.number(std::numeric_limits<double>::quiet_NaN());
  s.begin_object();
  s.end_object();
  s.end_array();
  s.key("Z");
  s.null();
  s.end_object();
}

TEST(TextWriter, CompactWithCommasPlacedBySink) {
  std::string out;
  TextWriter w(out);
  sample(w);
  EXPECT_EQ(
      out,
      "{\"name\":\"a\\nb\\u0001\xc3\xa9\",\"flipV\":false,\"flipH\":true,\"list\":[12,-3,12700.0,null,{}],\"Z\":null}");
}

// A long run of records, written through the sink, and the same text built by
// plain appends. Every seventh name needs escapes; every eleventh record holds
// a value appended in its final form.
template <class Sink>
void records(Sink& w, std::size_t count, bool close) {
  w.begin_array();
  for (std::size_t i = 0; i < count; ++i) {
    w.begin_object();
    w.plain_key("id");
    w.unsigned_integer(i);
    w.key("na\"me");
    w.string(i % 7 == 0 ? "tab\there \"q\"" : "shape name");
    w.plain_key("x");
    w.number(0.5 * static_cast<double>(i));
    w.plain_key("flags");
    w.begin_array();
    w.boolean(i % 2 == 0);
    w.null();
    w.signed_integer(-static_cast<std::int64_t>(i));
    if (i % 11 == 0) {
      w.value_in_place(8, [](char* p) {
        std::memcpy(p, "\"REVG\"", 6);
        return p + 6;
      });
    }
    w.end_array();
    w.end_object();
  }
  if (close) w.end_array();
}

std::string expected_records(std::size_t count, bool close) {
  std::string out = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i) out += ',';
    out += "{\"id\":" + std::to_string(i) + ",\"na\\\"me\":";
    out += i % 7 == 0 ? "\"tab\\there \\\"q\\\"\"" : "\"shape name\"";
    out += ",\"x\":";
    append_model_double(out, 0.5 * static_cast<double>(i));
    out += ",\"flags\":[";
    out += i % 2 == 0 ? "true" : "false";
    out += ",null,";
    out += i == 0 ? "0" : "-" + std::to_string(i);
    if (i % 11 == 0) out += ",\"REVG\"";
    out += "]}";
  }
  if (close) out += ']';
  return out;
}

}  // namespace

// Small texts grow the buffer itself; texts of several megabytes go through the
// writer's spill area and are moved into the buffer at the end. Either way the
// buffer ends up with the bytes written, after what it held before.
TEST(TextWriter, TextAcrossManyGrowthsAppendsTheExactBytes) {
  struct Case {
    std::size_t records;
    std::string before;
  } cases[] = {{0, ""}, {3, ""}, {2000, "prefix:"}, {80000, ""}, {80000, std::string(5000, 'p')}};
  for (const auto& c : cases) {
    const std::string expected = c.before + expected_records(c.records, true);
    std::string out = c.before;
    {
      TextWriter w(out);
      records(w, c.records, true);
      // The top-level value is complete: the buffer holds it already.
      EXPECT_EQ(out.size(), expected.size()) << c.records;
    }
    EXPECT_TRUE(out == expected) << c.records;
  }
}

// Long strings: each is escaped in runs; past 8 MiB of spilled text the pages
// themselves may be moved into the buffer rather than copied.
TEST(TextWriter, ManyLongStringsAppendTheExactBytes) {
  std::string block(65536, 'w');
  block[100] = '"';
  block[65535] = '\n';
  std::string escaped;
  append_escaped_string(escaped, block);
  for (std::size_t count : {std::size_t{3}, std::size_t{200}}) {
    std::string out = "head ";
    {
      TextWriter w(out);
      w.begin_array();
      for (std::size_t i = 0; i < count; ++i) w.string(block);
      w.end_array();
    }
    ASSERT_EQ(out.size(), 5 + 2 + count * escaped.size() + (count - 1)) << count;
    EXPECT_EQ(out.compare(0, 6, "head ["), 0);
    for (std::size_t i = 0; i < count; ++i) {
      ASSERT_EQ(out.compare(6 + i * (escaped.size() + 1), escaped.size(), escaped), 0) << i;
    }
    EXPECT_EQ(out.back(), ']');
  }
}

// A writer left in the middle of a value leaves exactly the text written up to
// that point; buffer() shows the same at any moment, and writing goes on after it.
TEST(TextWriter, WriterDestroyedMidwayLeavesTheTextWrittenSoFar) {
  for (std::size_t count : {std::size_t{5}, std::size_t{80000}}) {
    const std::string expected = "ab" + expected_records(count, false) + ",{\"open\":";
    std::string out = "ab";
    {
      TextWriter w(out);
      records(w, count, false);
      w.begin_object();
      w.plain_key("open");
      EXPECT_TRUE(w.buffer() == expected) << count;
      w.string(std::string(300, 'z') + "\n");
    }
    EXPECT_TRUE(out == expected + "\"" + std::string(300, 'z') + "\\n\"") << count;
  }
}

TEST(TextWriter, TopLevelScalarsAndLongStrings) {
  // A long string is written in runs between its escapes; the result is the
  // escape table's text.
  std::string text;
  for (int i = 0; i < 5000; ++i) text += i % 97 == 0 ? std::string("\"\\\x01\x1f\n") : std::string("r\xc3\xa9/");
  std::string expected;
  append_escaped_string(expected, text);
  std::string out;
  TextWriter w(out);
  w.string(text);
  EXPECT_TRUE(out == expected);
  w.number(0.5);
  EXPECT_TRUE(out == expected + ",0.5");
  w.key(text);
  EXPECT_TRUE(out == expected + ",0.5," + expected + ":");
}

TEST(ValueBuilder, KeysInByteOrderAndSameLength) {
  ValueBuilder b;
  sample(b);
  Value v = b.take();
  std::string printed = v.to_json();
  EXPECT_EQ(
      printed,
      "{\"Z\":null,\"flipH\":true,\"flipV\":false,\"list\":[12,-3,12700.0,null,{}],\"name\":\"a\\nb\\u0001\xc3\xa9\"}");
  std::string text;
  TextWriter w(text);
  sample(w);
  EXPECT_EQ(printed.size(), text.size());
}

TEST(Value, SetReplacesAndPrefixSortsFirst) {
  Value v = Value::object();
  v.set("ok", true);
  v.set("baseVersion", "x");
  v.set("o", 1u);
  v.set("ok", false);
  v.set("rate", std::numeric_limits<double>::infinity());
  EXPECT_EQ(v.to_json(), R"({"baseVersion":"x","o":1,"ok":false,"rate":null})");
  ASSERT_NE(v.find("ok"), nullptr);
  EXPECT_FALSE(v.find("ok")->as_bool());
  EXPECT_EQ(v.find("missing"), nullptr);
}

TEST(TextWriter, Base64IsTheQuotedEncoding) {
  for (std::size_t n : {0, 1, 2, 3, 100000}) {
    std::vector<std::uint8_t> bytes(n, 0xA5);
    std::string out;
    TextWriter w(out);
    w.base64(bytes);
    EXPECT_EQ(out, "\"" + base64_encode(bytes) + "\"") << n;
  }
}

TEST(Budget, ReserveSemantics) {
  Budget b{5};
  EXPECT_TRUE(reserve_json_bytes(b, 0));
  EXPECT_TRUE(reserve_json_bytes(b, 3));
  EXPECT_EQ(b.remaining, 2);
  auto r = reserve_json_bytes(b, 3);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "over budget");
  EXPECT_EQ(r.error().kind, ErrorKind::over_budget);
  EXPECT_EQ(b.remaining, 2);
  EXPECT_TRUE(reserve_json_bytes(b, 2));
  EXPECT_EQ(b.remaining, 0);
  EXPECT_FALSE(reserve_json_bytes(b, 1));
  EXPECT_TRUE(reserve_json_bytes(b, 0));
}

TEST(Measurer, ChargesTheTextLengthExactly) {
  std::string text;
  TextWriter w(text);
  sample(w);
  const auto n = static_cast<std::int64_t>(text.size());

  Budget exact{n};
  Measurer m(exact);
  sample(m);
  EXPECT_TRUE(m.result());
  EXPECT_EQ(exact.remaining, 0);

  Budget short_by_one{n - 1};
  Measurer m2(short_by_one);
  sample(m2);
  auto r = m2.result();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().display(), "over budget");
  // The failed piece was not charged: only the closing brace is left unpaid.
  EXPECT_EQ(short_by_one.remaining, 0);
}

TEST(Counter, CountsTheTextLengthExactly) {
  std::string text;
  TextWriter w(text);
  sample(w);
  Counter c;
  sample(c);
  EXPECT_EQ(c.count(), text.size());
}

TEST(Measurer, StringCosts) {
  struct Case {
    const char* s;
    std::int64_t cost;
  } cases[] = {{"\n", 4}, {"\x01", 8}, {"\xc3\xa9", 4}, {"/", 3}, {"", 2}};
  for (const auto& c : cases) {
    Budget b{100};
    Measurer m(b);
    m.string(c.s);
    EXPECT_EQ(100 - b.remaining, c.cost) << c.s;
  }
  Budget b{100};
  Measurer m(b);
  m.number(std::nan(""));
  EXPECT_EQ(100 - b.remaining, 4);
}

TEST(Error, Display) {
  EXPECT_EQ((Error{ErrorKind::data, "missing field `id`", 0, 0}.display()), "missing field `id`");
  EXPECT_EQ((Error{ErrorKind::syntax, "trailing comma", 3, 7}.display()), "trailing comma at line 3 column 7");
}

TEST(Error, FiniteDoubleGuard) {
  EXPECT_EQ(*finite_double(1.5, "rotation"), 1.5);
  auto r = finite_double(std::numeric_limits<double>::infinity(), "rotation");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "rotation must be a finite number");
  EXPECT_FALSE(finite_double(std::nan(""), "x"));
}

TEST(ValueBuilder, RawJsonTextBecomesAValue) {
  ValueBuilder b;
  b.begin_object();
  b.key("stored");
  b.raw_value(R"({"b":[1,-2,0.5],"a":"x","b":null})");
  b.key("n");
  b.raw_number("1e+13");
  b.end_object();
  EXPECT_EQ(b.take().to_json(), R"({"n":10000000000000.0,"stored":{"a":"x","b":null}})");
}
