#include "json/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

}  // namespace

TEST(TextWriter, CompactWithCommasPlacedBySink) {
    std::string out;
    TextWriter w(out);
    sample(w);
    EXPECT_EQ(out, "{\"name\":\"a\\nb\\u0001\xc3\xa9\",\"flipV\":false,\"flipH\":true,\"list\":[12,-3,12700.0,null,{}],\"Z\":null}");
}

TEST(ValueBuilder, KeysInByteOrderAndSameLength) {
    ValueBuilder b;
    sample(b);
    Value v = b.take();
    std::string printed = v.to_json();
    EXPECT_EQ(printed, "{\"Z\":null,\"flipH\":true,\"flipV\":false,\"list\":[12,-3,12700.0,null,{}],\"name\":\"a\\nb\\u0001\xc3\xa9\"}");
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
