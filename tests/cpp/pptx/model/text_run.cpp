#include "pptx/model/text_run.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <vector>

#include "text_test_support.hpp"

using namespace velmora::pptx::model;
using namespace text_test;

namespace {

using text_test::nan;
constexpr double inf = std::numeric_limits<double>::infinity();

constexpr const char* empty_run_properties =
    R"({"fontSizePt":null,"bold":null,"italic":null,"underline":null,"fontFamily":null,"color":null,)"
    R"("language":null,"hyperlinkRelationshipId":null})";

RunProperties full_run_properties() {
  RunProperties p;
  p.fontSizePt = 18;
  p.spacingPt = -1.5;
  p.baselinePct = 30;
  p.bold = true;
  p.italic = false;
  p.underline = "dbl";
  p.caps = TextCaps::small;
  p.fontFamily = "Calibri";
  p.color = ColorValue{};
  p.color->themeColor = "tx1";
  p.color->luminanceOffset = 0.25;
  p.language = "en-GB";
  p.hyperlinkRelationshipId = "rId7";
  p.effects = ShapeEffects{};
  p.effects->outerShadow = OuterShadow{};
  p.effects->outerShadow->blurRadius = 38100;
  p.effects->outerShadow->distance = 12700;
  return p;
}

TEST(RunPropertiesJson, AbsentMembersWriteEightNullKeys) {
  EXPECT_EQ(json::to_json(RunProperties{}), empty_run_properties);
  for (Flavour f : all_flavours) {
    for (const char* input : {empty_run_properties, "{}"}) {
      auto r = read_as<RunProperties>(f, input);
      ASSERT_TRUE(r.has_value()) << r.error().display();
      EXPECT_TRUE(*r == RunProperties{}) << flavour_name(f) << " " << input;
    }
  }
  expect_round_trip_every_flavour(RunProperties{});
}

TEST(RunPropertiesJson, OptionalMembersTakeTheirPlaces) {
  RunProperties spacing;
  spacing.spacingPt = 1.5;
  EXPECT_EQ(json::to_json(spacing),
            R"({"fontSizePt":null,"spacingPt":1.5,"bold":null,"italic":null,"underline":null,"fontFamily":null,)"
            R"("color":null,"language":null,"hyperlinkRelationshipId":null})");
  RunProperties caps;
  caps.caps = TextCaps::small;
  caps.underline = "none";
  EXPECT_EQ(json::to_json(caps),
            R"({"fontSizePt":null,"bold":null,"italic":null,"underline":"none","caps":"small","fontFamily":null,)"
            R"("color":null,"language":null,"hyperlinkRelationshipId":null})");
  expect_round_trip_every_flavour(caps);

  const RunProperties full = full_run_properties();
  EXPECT_EQ(json::to_json(full),
            R"({"fontSizePt":18.0,"spacingPt":-1.5,"baselinePct":30.0,"bold":true,"italic":false,"underline":"dbl",)"
            R"("caps":"small","fontFamily":"Calibri","color":{"themeColor":"tx1","luminanceOffset":0.25},)"
            R"("language":"en-GB","hyperlinkRelationshipId":"rId7","effects":{"outerShadow":{"blurRadius":38100,)"
            R"("distance":12700}}})");
  expect_round_trip_every_flavour(full);
  // The value tree lists the twelve keys in byte order.
  EXPECT_EQ(json::to_json_value(full).to_json(),
            R"({"baselinePct":30.0,"bold":true,"caps":"small","color":{"luminanceOffset":0.25,"themeColor":"tx1"},)"
            R"("effects":{"outerShadow":{"blurRadius":38100,"distance":12700}},"fontFamily":"Calibri",)"
            R"("fontSizePt":18.0,"hyperlinkRelationshipId":"rId7","italic":false,"language":"en-GB",)"
            R"("spacingPt":-1.5,"underline":"dbl"})");
}

TEST(RunPropertiesJson, NotFiniteSizesComeBackAbsent) {
  for (double bad : {nan, inf, -inf}) {
    RunProperties p;
    p.fontSizePt = bad;
    p.spacingPt = bad;
    const std::string text = json::to_json(p);
    EXPECT_EQ(text.substr(0, 35), R"({"fontSizePt":null,"spacingPt":null)");
    EXPECT_EQ(measured_bytes(p), static_cast<std::int64_t>(text.size()));
    auto back = read_as<RunProperties>(Flavour::owned, text);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(*back == RunProperties{});
  }
}

TEST(RunPropertiesJson, ObjectFormRules) {
  const struct {
    const char* input;
    const char* message;  // "" reads
  } cases[] = {
      {R"({"x":1,"x":{"y":[2]},"bold":true})", ""},
      {R"({"italic":true,"italic":true})", "duplicate field `italic`"},
      {R"({"bold":null,"bold":true})", "duplicate field `bold`"},
      {R"({"bold":1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"fontSizePt":"12"})", R"(invalid type: string "12", expected f64)"},
      {R"({"underline":false})", "invalid type: boolean `false`, expected a string"},
      {R"("x")", R"(invalid type: string "x", expected struct RunProperties)"},
      {R"(null)", "invalid type: null, expected struct RunProperties"},
  };
  for (const auto& c : cases) {
    for (Flavour f : all_flavours) {
      EXPECT_EQ(failure_of(read_as<RunProperties>(f, c.input)), c.message) << flavour_name(f) << " " << c.input;
    }
  }
}

TEST(RunPropertiesJson, ArrayFormLengths) {
  // A run properties array of n elements (the font size first, then nulls).
  auto array_of = [](std::size_t n) {
    std::string s = "[";
    for (std::size_t i = 0; i < n; ++i) s += i == 0 ? "12" : ",null";
    return s + "]";
  };
  const struct {
    std::size_t length;
    const char* message;
  } cases[] = {
      {0, "invalid length 0, expected struct RunProperties with 12 elements"},
      {1, "invalid length 3, expected struct RunProperties with 12 elements"},
      {3, "invalid length 3, expected struct RunProperties with 12 elements"},
      {4, "invalid length 4, expected struct RunProperties with 12 elements"},
      {5, "invalid length 5, expected struct RunProperties with 12 elements"},
      {6, "invalid length 7, expected struct RunProperties with 12 elements"},
      {7, "invalid length 7, expected struct RunProperties with 12 elements"},
      {8, "invalid length 8, expected struct RunProperties with 12 elements"},
      {9, "invalid length 9, expected struct RunProperties with 12 elements"},
      {10, "invalid length 10, expected struct RunProperties with 12 elements"},
      {11, ""},
      {12, ""},
  };
  for (const auto& c : cases) {
    for (Flavour f : all_flavours) {
      auto r = read_as<RunProperties>(f, array_of(c.length));
      EXPECT_EQ(failure_of(r), c.message) << flavour_name(f) << " " << c.length;
      if (r) {
        RunProperties want;
        want.fontSizePt = 12;
        EXPECT_TRUE(*r == want);
      }
    }
  }
  EXPECT_EQ(failure_of(read_as<RunProperties>(Flavour::text, array_of(13))), "trailing characters");
  EXPECT_EQ(failure_of(read_as<RunProperties>(Flavour::owned, array_of(13))),
            "invalid length 13, expected 12 elements in sequence");

  // The twelve members in declaration order read like the object form.
  const RunProperties full = full_run_properties();
  auto arr = read_as<RunProperties>(
      Flavour::borrowed,
      R"([18,-1.5,30,true,false,"dbl","small","Calibri",{"themeColor":"tx1","luminanceOffset":0.25},"en-GB","rId7",)"
      R"({"outerShadow":{"blurRadius":38100,"distance":12700}}])");
  ASSERT_TRUE(arr.has_value()) << arr.error().display();
  EXPECT_TRUE(*arr == full);
}

TEST(TextCapsJson, Forms) {
  const struct {
    const char* input;
    std::optional<TextCaps> text, owned, borrowed;  // nullopt: fails with the message of that flavour
    const char* text_message;
    const char* content_message;  // owned and borrowed, when they fail
  } cases[] = {
      {R"("all")", TextCaps::all, TextCaps::all, TextCaps::all, "", ""},
      {R"({"all":null})", TextCaps::all, TextCaps::all, TextCaps::all, "", ""},
      {R"({"small":{}})", std::nullopt, TextCaps::small, std::nullopt, "invalid type: map, expected unit",
       "invalid type: map, expected unit"},
      {R"({"all":1})", std::nullopt, std::nullopt, std::nullopt, "invalid type: integer `1`, expected unit",
       "invalid type: integer `1`, expected unit"},
      {R"("ALL")", std::nullopt, std::nullopt, std::nullopt,
       "unknown variant `ALL`, expected one of `none`, `small`, `all`",
       "unknown variant `ALL`, expected one of `none`, `small`, `all`"},
      {R"({"ALL":null})", std::nullopt, std::nullopt, std::nullopt,
       "unknown variant `ALL`, expected one of `none`, `small`, `all`",
       "unknown variant `ALL`, expected one of `none`, `small`, `all`"},
      {R"({"none":null,"all":null})", std::nullopt, std::nullopt, std::nullopt, "expected value",
       "invalid value: map, expected map with a single key"},
      {R"({})", std::nullopt, std::nullopt, std::nullopt, "expected value",
       "invalid value: map, expected map with a single key"},
      {R"(5)", std::nullopt, std::nullopt, std::nullopt, "expected value",
       "invalid type: integer `5`, expected string or map"},
      {R"(["all"])", std::nullopt, std::nullopt, std::nullopt, "expected value",
       "invalid type: sequence, expected string or map"},
  };
  for (const auto& c : cases) {
    const std::optional<TextCaps> want[] = {c.text, c.owned, c.borrowed};
    for (Flavour f : all_flavours) {
      auto r = read_as<TextCaps>(f, c.input);
      const auto& expected = want[static_cast<int>(f)];
      if (expected) {
        ASSERT_TRUE(r.has_value()) << flavour_name(f) << " " << c.input << ": " << r.error().display();
        EXPECT_EQ(*r, *expected);
      } else {
        EXPECT_EQ(failure_of(r), f == Flavour::text ? c.text_message : c.content_message)
            << flavour_name(f) << " " << c.input;
      }
    }
  }
  EXPECT_EQ(json::to_json(TextCaps::none), R"("none")");
  for (Flavour f : all_flavours) {
    auto r = read_as<std::optional<TextCaps>>(f, "null");
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->has_value());
  }
}

TEST(TextRunJson, WritesAllFiveMembers) {
  TextRun plain{"Hello \"world\"", RunProperties{}, std::nullopt, std::nullopt, false};
  EXPECT_EQ(json::to_json(plain), std::string(R"({"text":"Hello \"world\"","properties":)") + empty_run_properties +
                                      R"(,"fieldId":null,"fieldType":null,"lineBreak":false})");
  TextRun line_break{"\n", RunProperties{}, std::nullopt, std::nullopt, true};
  EXPECT_EQ(json::to_json(line_break).substr(0, 14), R"({"text":"\n",")");
  TextRun field{"3", full_run_properties(), "{B6F15528-6A4B-4B5D-8C32-1D8F1D7A2E55}", "slidenum", false};
  for (const TextRun& run : {plain, line_break, field}) expect_round_trip_every_flavour(run);
  EXPECT_EQ(json::to_json_value(TextRun{"a", RunProperties{}, std::nullopt, "x", false}).to_json().substr(0, 50),
            R"({"fieldId":null,"fieldType":"x","lineBreak":false,)");
}

TEST(TextRunJson, ReadingRules) {
  const std::string props = empty_run_properties;
  const struct {
    std::string input;
    const char* message;
  } cases[] = {
      {R"([{"text":"a","properties":{},"lineBreak":false,"zzz":[1]}])", ""},
      {R"([{"text":"a","properties":{}}])", "missing field `lineBreak`"},
      {R"([{"lineBreak":true}])", "missing field `text`"},
      {R"([{"text":"a","lineBreak":true}])", "missing field `properties`"},
      {R"([{"text":"a","properties":null,"lineBreak":false}])", "invalid type: null, expected struct RunProperties"},
      {R"([{"text":"a","properties":{},"lineBreak":null}])", "invalid type: null, expected a boolean"},
      {R"([{"text":"a","text":"b","properties":{},"lineBreak":false}])", "duplicate field `text`"},
      {R"([{"text":1,"properties":{},"lineBreak":false}])", "invalid type: integer `1`, expected a string"},
      {R"([["a",{},null,null,false]])", ""},
      {R"([["a",{},null,null]])", "invalid length 4, expected struct TextRun with 5 elements"},
      {R"([["a"]])", "invalid length 1, expected struct TextRun with 5 elements"},
      {R"([["a",{},null,null,false,1]])", "invalid length 6, expected 5 elements in sequence"},
      {R"(["a"])", R"(invalid type: string "a", expected struct TextRun)"},
      {R"({"text":"a"})", "invalid type: map, expected a sequence"},
      {R"(null)", "invalid type: null, expected a sequence"},
  };
  for (const auto& c : cases) {
    for (Flavour f : {Flavour::owned, Flavour::borrowed}) {
      auto r = read_as<std::vector<TextRun>>(f, c.input);
      EXPECT_EQ(failure_of(r), c.message) << flavour_name(f) << " " << c.input;
    }
  }
  auto r = read_as<std::vector<TextRun>>(Flavour::owned, R"([{"lineBreak":true,"properties":[],"text":"\n"}])");
  EXPECT_EQ(failure_of(r), "invalid length 0, expected struct RunProperties with 12 elements");
  auto ok = read_as<std::vector<TextRun>>(Flavour::owned, R"([{"lineBreak":true,"properties":{},"text":"\n"}])");
  ASSERT_TRUE(ok.has_value());
  ASSERT_EQ(ok->size(), 1u);
  EXPECT_TRUE((*ok)[0] == (TextRun{"\n", RunProperties{}, std::nullopt, std::nullopt, true}));
}

TEST(RunPropertiesEquality, MemberByMember) {
  RunProperties a, b;
  EXPECT_TRUE(a == b);
  a.fontSizePt = nan;
  b.fontSizePt = nan;
  EXPECT_FALSE(a == b);
  a.fontSizePt = 0.0;
  b.fontSizePt = -0.0;
  EXPECT_TRUE(a == b);
  b.bold = false;
  EXPECT_FALSE(a == b);
  a = full_run_properties();
  b = full_run_properties();
  EXPECT_TRUE(a == b);
  b.effects->outerShadow->scaleX = nan;
  EXPECT_FALSE(a == b);
  b.effects.reset();
  EXPECT_FALSE(a == b);
  TextRun r1{"x", a, std::nullopt, std::nullopt, false};
  TextRun r2 = r1;
  EXPECT_TRUE(r1 == r2);
  r2.fieldType = "";
  EXPECT_FALSE(r1 == r2);
}

}  // namespace
