#pragma once
// Helpers shared by the package model tests.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "json/record.hpp"

namespace model_test {

namespace json = velmora::json;

// Writes `value` in every flavour and reads the text back: the text reads to
// an equal record that writes the same text, the measurer charges exactly the
// text's length, the value tree prints to text of the same length, and the
// buffered reader agrees with the text reader.
template <class T>
void expect_round_trip(const T& value, std::string* text_out = nullptr) {
  const std::string text = json::to_json(value);
  if (text_out) *text_out = text;

  auto back = json::parse_json<T>(text);
  ASSERT_TRUE(back.has_value()) << back.error().display() << "\n" << text;
  EXPECT_TRUE(*back == value) << text;
  EXPECT_EQ(json::to_json(*back), text);

  auto content = json::parse_content(text);
  ASSERT_TRUE(content.has_value()) << content.error().display();
  auto from_content = json::from_content<T>(*content);
  ASSERT_TRUE(from_content.has_value()) << from_content.error().display();
  EXPECT_TRUE(*from_content == value) << text;

  std::string snapshot;
  json::write_snapshot_json(snapshot, value);
  EXPECT_EQ(snapshot, text);

  json::Budget exact{static_cast<std::int64_t>(text.size())};
  EXPECT_TRUE(json::measure_json(exact, value).has_value()) << text;
  EXPECT_EQ(exact.remaining, 0) << text;
  json::Budget short_by_one{static_cast<std::int64_t>(text.size()) - 1};
  auto over = json::measure_json(short_by_one, value);
  ASSERT_FALSE(over.has_value()) << text;
  EXPECT_EQ(over.error().message, "over budget");

  EXPECT_EQ(json::to_json_value(value).to_json().size(), text.size()) << text;
}

// Reads `text` as a T from text and expects the failure message (without the
// position suffix).
template <class T>
void expect_text_error(std::string_view text, std::string_view message) {
  auto result = json::parse_json<T>(text);
  ASSERT_FALSE(result.has_value()) << text;
  EXPECT_EQ(result.error().message, message) << text;
}

// Reads `text` into buffered content and then as a T, expecting the message.
template <class T>
void expect_content_error(std::string_view text, std::string_view message) {
  auto content = json::parse_content(text);
  ASSERT_TRUE(content.has_value()) << content.error().display();
  auto result = json::from_content<T>(*content);
  ASSERT_FALSE(result.has_value()) << text;
  EXPECT_EQ(result.error().message, message) << text;
}

template <class T>
T parse_ok(std::string_view text) {
  auto result = json::parse_json<T>(text);
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().display()) << "\n" << text;
  return result ? std::move(*result) : T{};
}

}  // namespace model_test
