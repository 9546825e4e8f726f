#include "pptx/model/text_line_spacing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

#include "text_test_support.hpp"

using namespace velmora::pptx::model;
using namespace text_test;

namespace {

using text_test::nan;

TEST(LineSpacingJson, PointsWrittenWithFractionAndMeasuredExactly) {
  LineSpacing points = LineSpacingPoints{12};
  EXPECT_EQ(json::to_json(points), R"({"type":"points","value":12.0})");
  EXPECT_EQ(measured_bytes(points), 30);
  json::Budget budget{29};
  auto r = json::measure_json(budget, points);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "over budget");

  EXPECT_EQ(json::to_json(LineSpacing{LineSpacingPercent{1.5}}), R"({"type":"percent","value":1.5})");
  expect_round_trip_every_flavour(LineSpacing{LineSpacingPercent{0}});
  expect_round_trip_every_flavour(LineSpacing{LineSpacingPoints{-3}});
  expect_round_trip_every_flavour(LineSpacing{LineSpacingPercent{0.2}});
}

TEST(LineSpacingJson, NotFiniteValueIsWrittenAsNullAndDoesNotReadBack) {
  LineSpacing bad = LineSpacingPercent{nan};
  EXPECT_EQ(json::to_json(bad), R"({"type":"percent","value":null})");
  EXPECT_EQ(json::to_json_value(bad).to_json(), R"({"type":"percent","value":null})");
  EXPECT_EQ(measured_bytes(bad), 31);
  EXPECT_EQ(failure_of(read_as<LineSpacing>(Flavour::text, json::to_json(bad))), "invalid type: null, expected f64");
  EXPECT_FALSE(bad == bad);
  // No reader produces a value that is not finite.
  for (Flavour f : all_flavours) {
    EXPECT_EQ(failure_of(read_as<LineSpacing>(f, R"({"type":"points","value":-1e999})")), "number out of range");
  }
}

struct ReadCase {
  const char* input;
  std::optional<LineSpacing> expected;  // nullopt: fails with `message`
  const char* message;
};

TEST(LineSpacingJson, ReadsTheSameFormsInEveryFlavour) {
  const ReadCase cases[] = {
      {R"({"type":"points","value":12})", LineSpacingPoints{12}, ""},
      {R"({"value":6,"type":"percent","other":[1,{"x":2}]})", LineSpacingPercent{6}, ""},
      {R"(["points",6])", LineSpacingPoints{6}, ""},
      {R"({"type":"percent","value":-0.0})", LineSpacingPercent{0}, ""},
      {R"({"type":"points"})", std::nullopt, "missing field `value`"},
      {R"({"value":1})", std::nullopt, "missing field `type`"},
      {R"({"type":"points","type":"points","value":1})", std::nullopt, "duplicate field `type`"},
      {R"({"type":"points","value":1,"value":2})", std::nullopt, "duplicate field `value`"},
      {R"({"type":"Percent","value":1})", std::nullopt, "unknown variant `Percent`, expected `percent` or `points`"},
      {R"(["points"])", std::nullopt, "invalid length 0, expected struct variant LineSpacing::Points with 1 element"},
      {R"(["percent"])", std::nullopt, "invalid length 0, expected struct variant LineSpacing::Percent with 1 element"},
      {R"(["points",6,7])", std::nullopt, "invalid length 2, expected 1 element in sequence"},
      {R"([])", std::nullopt, "missing field `type`"},
      {R"("percent")", std::nullopt, R"(invalid type: string "percent", expected internally tagged enum LineSpacing)"},
      {R"({"type":"points","value":"x"})", std::nullopt, R"(invalid type: string "x", expected f64)"},
      {R"({"type":"points","value":null})", std::nullopt, "invalid type: null, expected f64"},
  };
  for (const auto& c : cases) {
    for (Flavour f : all_flavours) {
      auto r = read_as<LineSpacing>(f, c.input);
      if (c.expected) {
        ASSERT_TRUE(r.has_value()) << flavour_name(f) << " " << c.input << ": " << r.error().display();
        EXPECT_TRUE(*r == *c.expected) << flavour_name(f) << " " << c.input;
      } else {
        EXPECT_EQ(failure_of(r), c.message) << flavour_name(f) << " " << c.input;
      }
    }
  }
}

TEST(LineSpacingJson, IntegerTagOnlyFromParsedValues) {
  for (Flavour f : {Flavour::owned, Flavour::borrowed}) {
    auto r = read_as<LineSpacing>(f, R"({"type":1,"value":2})");
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(*r == LineSpacing{LineSpacingPoints{2}});
    EXPECT_EQ(failure_of(read_as<LineSpacing>(f, R"({"type":2,"value":2})")),
              "invalid value: integer `2`, expected variant index 0 <= i < 2");
    EXPECT_EQ(failure_of(read_as<LineSpacing>(f, R"({"type":-1,"value":2})")),
              "invalid type: integer `-1`, expected variant identifier");
  }
  auto text = read_as<LineSpacing>(Flavour::text, R"({"type":1,"value":2})");
  ASSERT_FALSE(text.has_value());
  EXPECT_EQ(text.error().display(), "invalid type: integer `1`, expected variant identifier at line 1 column 9");
}

TEST(LineSpacingJson, NullIsAbsent) {
  for (Flavour f : all_flavours) {
    auto r = read_as<std::optional<LineSpacing>>(f, "null");
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->has_value());
  }
}

TEST(LineSpacingEquality, ComparesVariantAndValueAsDoubles) {
  EXPECT_TRUE(LineSpacing{LineSpacingPoints{0.0}} == LineSpacing{LineSpacingPoints{-0.0}});
  EXPECT_FALSE(LineSpacing{LineSpacingPoints{1}} == LineSpacing{LineSpacingPercent{1}});
  EXPECT_FALSE(LineSpacing{LineSpacingPoints{nan}} == LineSpacing{LineSpacingPoints{nan}});
}

}  // namespace
