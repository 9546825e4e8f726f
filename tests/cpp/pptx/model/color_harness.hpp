#pragma once
// Shared checks for the appearance records' JSON forms: one record, every
// writing flavour; one text, every reading flavour.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

#include "json/reader.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "pptx/model/color.hpp"

namespace colour_test {

namespace json = velmora::json;

inline constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

inline velmora::pptx::model::ColorValue rgb(const char* hex) {
  velmora::pptx::model::ColorValue c;
  c.rgb = hex;
  return c;
}

// A value tree holding the same members as a parsed text (keys then sorted).
inline json::Value value_of(const json::Content& c) {
  switch (c.kind()) {
    case json::Content::Kind::null:
      return json::Value();
    case json::Content::Kind::boolean:
      return json::Value(c.as_bool());
    case json::Content::Kind::unsigned_integer:
      return json::Value(c.as_unsigned());
    case json::Content::Kind::signed_integer:
      return json::Value(c.as_signed());
    case json::Content::Kind::number:
      return json::Value(c.as_double());
    case json::Content::Kind::string:
      return json::Value(c.as_string());
    case json::Content::Kind::array: {
      json::Value v = json::Value::array();
      for (const auto& e : c.as_array()) v.push_back(value_of(e));
      return v;
    }
    case json::Content::Kind::object: {
      json::Value v = json::Value::object();
      for (const auto& m : c.as_object()) v.set(m.key, value_of(m.value));
      return v;
    }
  }
  return json::Value();
}

// The record is written as `text` by the package writer and the snapshot
// writer, measures exactly its length, builds the same value tree (keys in
// byte order), and `text` reads back into an equal record from text and from
// buffered content.
template <class T>
void expect_all_flavours(const T& record, std::string_view text) {
  SCOPED_TRACE(std::string(text));
  EXPECT_EQ(json::to_json(record), text);
  std::string snapshot;
  json::write_snapshot_json(snapshot, record);
  EXPECT_EQ(snapshot, text);

  json::Budget exact{static_cast<std::int64_t>(text.size())};
  EXPECT_TRUE(json::measure_json(exact, record).has_value());
  EXPECT_EQ(exact.remaining, 0);
  json::Budget short_by_one{static_cast<std::int64_t>(text.size()) - 1};
  auto over = json::measure_json(short_by_one, record);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, "over budget");

  auto content = json::parse_content(text);
  ASSERT_TRUE(content.has_value()) << content.error().display();
  EXPECT_EQ(json::to_json_value(record).to_json(), value_of(*content).to_json());

  auto from_text = json::parse_json<T>(text);
  ASSERT_TRUE(from_text.has_value()) << from_text.error().display();
  EXPECT_TRUE(*from_text == record);
  EXPECT_EQ(json::to_json(*from_text), text);
  auto from_content = json::from_content<T>(*content);
  ASSERT_TRUE(from_content.has_value()) << from_content.error().display();
  EXPECT_TRUE(*from_content == record);
  auto from_owned = json::from_content<T>(json::Content(*content));
  ASSERT_TRUE(from_owned.has_value()) << from_owned.error().display();
  EXPECT_TRUE(*from_owned == record);
}

// Reads `input` from text; the written form of the record read, or the
// failure's message without its position.
template <class T>
std::string text_read(std::string_view input) {
  auto r = json::parse_json<T>(input);
  return r ? json::to_json(*r) : "error: " + r.error().message;
}

// The same from buffered content, borrowed and taken over (both must agree).
template <class T>
std::string content_read(std::string_view input) {
  auto c = json::parse_content(input);
  if (!c) return "syntax: " + c.error().message;
  auto r = json::from_content<T>(*c);
  std::string borrowed = r ? json::to_json(*r) : "error: " + r.error().message;
  auto o = json::from_content<T>(std::move(*c));
  std::string owned = o ? json::to_json(*o) : "error: " + o.error().message;
  EXPECT_EQ(borrowed, owned) << input;
  return borrowed;
}

// A read case: the input, what the text reader gives, and what the buffered
// reader gives (nullptr: the same as the text reader).
struct ReadCase {
  const char* input;
  const char* from_text;
  const char* from_content = nullptr;
};

template <class T>
void expect_reads(std::initializer_list<ReadCase> cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(text_read<T>(c.input), c.from_text);
    EXPECT_EQ(content_read<T>(c.input), c.from_content ? c.from_content : c.from_text);
  }
}

}  // namespace colour_test
