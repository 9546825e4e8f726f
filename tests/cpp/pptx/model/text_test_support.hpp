#pragma once
// Helpers shared by the text model tests: read one JSON text through each
// reading flavour, and check a record's round trip through every writer.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "json/reader.hpp"
#include "json/record.hpp"

namespace text_test {

namespace json = velmora::json;

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The JSON of paragraph properties that set nothing.
inline constexpr const char* empty_properties =
    R"({"alignment":null,"level":0,"marginLeft":null,"indent":null,"bullet":null,"defaultRun":null})";

// The three ways a record is read: straight from text, from a parsed value
// taken over (shape text), from a parsed value read in place (table cells).
// The JSON engine reads a taken-over value through a mutable reference and a
// value read in place through a const one.
enum class Flavour { text, owned, borrowed };
inline constexpr Flavour all_flavours[] = {Flavour::text, Flavour::owned, Flavour::borrowed};

inline const char* flavour_name(Flavour f) {
  switch (f) {
    case Flavour::text:
      return "text";
    case Flavour::owned:
      return "owned";
    case Flavour::borrowed:
      return "borrowed";
  }
  return "?";
}

template <class T>
json::Result<T> read_as(Flavour f, std::string_view text) {
  if (f == Flavour::text) return json::parse_json<T>(text);
  auto content = json::parse_content(text);
  if (!content) return std::unexpected(content.error());
  if (f == Flavour::owned) return json::from_content<T>(std::move(*content));
  return json::from_content<T>(std::as_const(*content));
}

// The failure message without its position, or "" on success.
template <class T>
std::string failure_of(const json::Result<T>& r) {
  return r ? std::string() : r.error().message;
}

// A parsed value as a value tree, so that the value builder's output can be
// compared with the package text (keys sorted either way).
inline json::Value to_value(const json::Content& c) {
  using K = json::Content::Kind;
  switch (c.kind()) {
    case K::null:
      return json::Value();
    case K::boolean:
      return json::Value(c.as_bool());
    case K::unsigned_integer:
      return json::Value(c.as_unsigned());
    case K::signed_integer:
      return json::Value(c.as_signed());
    case K::number:
      return json::Value(c.as_double());
    case K::string:
      return json::Value(c.as_string());
    case K::array: {
      json::Value v = json::Value::array();
      for (const auto& e : c.as_array()) v.push_back(to_value(e));
      return v;
    }
    case K::object: {
      json::Value v = json::Value::object();
      for (const auto& m : c.as_object()) v.set(m.key, to_value(m.value));
      return v;
    }
  }
  return json::Value();
}

// Bytes the measurer charges for a record (with an ample budget).
template <class T>
std::int64_t measured_bytes(const T& v) {
  json::Budget budget{std::numeric_limits<std::int64_t>::max() / 2};
  const std::int64_t start = budget.remaining;
  auto r = json::measure_json(budget, v);
  EXPECT_TRUE(r.has_value());
  return start - budget.remaining;
}

// Every writer agrees with the package text, the measurer charges exactly
// its length, and every reading flavour gives back an equal record.
template <class T>
void expect_round_trip_every_flavour(const T& v) {
  const std::string text = json::to_json(v);
  std::string snapshot;
  json::write_snapshot_json(snapshot, v);
  EXPECT_EQ(snapshot, text);
  EXPECT_EQ(measured_bytes(v), static_cast<std::int64_t>(text.size())) << text;

  json::Budget exact{static_cast<std::int64_t>(text.size())};
  EXPECT_TRUE(json::measure_json(exact, v).has_value());
  EXPECT_EQ(exact.remaining, 0);
  json::Budget short_by_one{static_cast<std::int64_t>(text.size()) - 1};
  auto over = json::measure_json(short_by_one, v);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, "over budget");

  auto parsed = json::parse_content(text);
  ASSERT_TRUE(parsed.has_value()) << text;
  EXPECT_EQ(json::to_json_value(v).to_json(), to_value(*parsed).to_json());

  for (Flavour f : all_flavours) {
    auto back = read_as<T>(f, text);
    ASSERT_TRUE(back.has_value()) << flavour_name(f) << ": " << back.error().display() << "\n" << text;
    EXPECT_TRUE(*back == v) << flavour_name(f) << ": " << text;
  }
}

}  // namespace text_test
