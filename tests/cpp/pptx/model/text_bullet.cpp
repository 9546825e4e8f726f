#include "pptx/model/text_bullet.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

#include "text_test_support.hpp"

using namespace velmora::pptx::model;
using namespace text_test;

namespace {

using text_test::nan;

std::string bullet_text(const Bullet& b) {
  std::string out;
  json::write_json(out, b);
  return out;
}

TEST(BulletJson, WritesTagFirstAndRestartOnlyWhenTrue) {
  EXPECT_EQ(bullet_text(BulletAutoNumber{"arabicPeriod", 1, false}),
            R"({"type":"autoNumber","scheme":"arabicPeriod","startAt":1})");
  EXPECT_EQ(bullet_text(BulletAutoNumber{"romanUcParenR", 4, true}),
            R"({"type":"autoNumber","scheme":"romanUcParenR","startAt":4,"restart":true})");
  EXPECT_EQ(bullet_text(BulletCharacter{"\xE2\x80\xA2"}), "{\"type\":\"character\",\"value\":\"\xE2\x80\xA2\"}");
  EXPECT_EQ(bullet_text(BulletNone{}), R"({"type":"none"})");
  // The value tree sorts its keys.
  EXPECT_EQ(json::to_json_value(Bullet{BulletAutoNumber{"alphaLcPeriod", 2, true}}).to_json(),
            R"({"restart":true,"scheme":"alphaLcPeriod","startAt":2,"type":"autoNumber"})");
  EXPECT_EQ(json::to_json_value(Bullet{BulletCharacter{"-"}}).to_json(), R"({"type":"character","value":"-"})");
  for (const Bullet& b :
       {Bullet{BulletAutoNumber{"arabicPeriod", 0, false}}, Bullet{BulletAutoNumber{"x", 4294967295u, true}},
        Bullet{BulletCharacter{""}}, Bullet{BulletNone{}}}) {
    expect_round_trip_every_flavour(b);
  }
}

TEST(BulletJson, SpelledOutFalseRestartReadsAndIsDroppedOnWriting) {
  auto r = json::parse_json<Bullet>(R"({"type":"autoNumber","scheme":"arabicPeriod","startAt":2,"restart":false})");
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE((*r == Bullet{BulletAutoNumber{"arabicPeriod", 2, false}}));
  EXPECT_EQ(bullet_text(*r), R"({"type":"autoNumber","scheme":"arabicPeriod","startAt":2})");
}

// A whole bullet text: display text, with a position for failures found in the
// text itself and none for failures of the variant's members.
TEST(ParseBulletJson, FailuresAndTheirPositions) {
  struct Case {
    const char* input;
    const char* display;
  };
  const Case cases[] = {
      {"null", "invalid type: null, expected internally tagged enum Bullet at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {R"({"type":"none"} x)", "trailing characters at line 1 column 17"},
      {R"("character")",
       R"(invalid type: string "character", expected internally tagged enum Bullet at line 1 column 11)"},
      {R"({"type":"character"})", "missing field `value`"},
      {R"({"type":"autoNumber"})", "missing field `scheme`"},
      {R"({"type":"autoNumber","scheme":"x"})", "missing field `startAt`"},
      {R"({"type":"character","value":"a","value":"b"})", "duplicate field `value`"},
      {R"({"type":"character","value":5})", "invalid type: integer `5`, expected a string"},
      {R"({"type":"autoNumber","scheme":"x","startAt":-1})", "invalid value: integer `-1`, expected u32"},
      {R"({"type":"autoNumber","scheme":"x","startAt":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"type":"autoNumber","scheme":"x","startAt":1.0})", "invalid type: floating point `1.0`, expected u32"},
      {R"({"type":"autoNumber","scheme":"x","startAt":1,"restart":null})", "invalid type: null, expected a boolean"},
      {R"(["none",1])", "invalid length 1, expected 0 elements in sequence"},
      {R"(["character"])", "invalid length 0, expected struct variant Bullet::Character with 1 element"},
      {R"(["character","a","b"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["autoNumber","x"])", "invalid length 1, expected struct variant Bullet::AutoNumber with 3 elements"},
      {R"(["autoNumber","x",1,true,5])", "invalid length 4, expected 3 elements in sequence"},
      {R"([])", "missing field `type` at line 1 column 2"},
      {R"({"scheme":"x"})", "missing field `type` at line 1 column 14"},
      {R"({"type":"none","type":"none"})", "duplicate field `type` at line 1 column 22"},
      {R"({"type":1})", "invalid type: integer `1`, expected variant identifier at line 1 column 9"},
      {R"([1,"x"])", "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
      {R"({"type":"Character","value":"a"})",
       "unknown variant `Character`, expected one of `character`, `autoNumber`, `none` at line 1 column 19"},
      {R"({"type":"none")", "EOF while parsing an object at line 1 column 14"},
  };
  for (const auto& c : cases) {
    auto r = json::parse_json<Bullet>(c.input);
    ASSERT_FALSE(r.has_value()) << c.input;
    EXPECT_EQ(r.error().display(), c.display) << c.input;
  }
}

TEST(ParseBulletJson, AcceptedForms) {
  struct Case {
    const char* input;
    Bullet expected;
  };
  const Case cases[] = {
      {" \t\n{\"type\":\"none\"}\r\n", BulletNone{}},
      {R"({"value":"-","type":"character"})", BulletCharacter{"-"}},
      {R"({"type":"character","value":"*","size":2,"font":{"x":[1]}})", BulletCharacter{"*"}},
      {R"({"type":"none","value":"ignored","startAt":"x"})", BulletNone{}},
      {R"(["autoNumber","arabicPeriod",3])", BulletAutoNumber{"arabicPeriod", 3, false}},
      {R"(["autoNumber","alphaUcPeriod",0,true])", BulletAutoNumber{"alphaUcPeriod", 0, true}},
      {R"({"startAt":4294967295,"type":"autoNumber","scheme":"x"})", BulletAutoNumber{"x", 4294967295u, false}},
      {R"(["none"])", BulletNone{}},
      {R"(["character",""])", BulletCharacter{""}},
  };
  for (const auto& c : cases) {
    auto r = json::parse_json<Bullet>(c.input);
    ASSERT_TRUE(r.has_value()) << c.input << ": " << r.error().display();
    EXPECT_TRUE(*r == c.expected) << c.input;
  }
}

TEST(BulletJson, ParsedValuesAlsoTakeTheVariantIndex) {
  for (Flavour f : {Flavour::owned, Flavour::borrowed}) {
    auto r = read_as<Bullet>(f, R"({"type":1,"scheme":"arabicPeriod","startAt":1})");
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE((*r == Bullet{BulletAutoNumber{"arabicPeriod", 1, false}}));
    auto n = read_as<Bullet>(f, R"([2])");
    ASSERT_TRUE(n.has_value());
    EXPECT_TRUE(*n == Bullet{BulletNone{}});
    EXPECT_EQ(failure_of(read_as<Bullet>(f, R"({"type":3})")),
              "invalid value: integer `3`, expected variant index 0 <= i < 3");
    EXPECT_EQ(failure_of(read_as<Bullet>(f, "null")), "invalid type: null, expected internally tagged enum Bullet");
  }
  // As an optional member, null is an absent bullet.
  for (Flavour f : all_flavours) {
    auto r = read_as<std::optional<Bullet>>(f, "null");
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->has_value());
  }
}

TEST(BulletEquality, SameVariantAndMembers) {
  EXPECT_TRUE((Bullet{BulletAutoNumber{"a", 1, false}} == Bullet{BulletAutoNumber{"a", 1, false}}));
  EXPECT_FALSE((Bullet{BulletAutoNumber{"a", 1, false}} == Bullet{BulletAutoNumber{"a", 1, true}}));
  EXPECT_FALSE(Bullet{BulletCharacter{"a"}} == Bullet{BulletCharacter{"b"}});
  EXPECT_FALSE(Bullet{BulletNone{}} == Bullet{BulletCharacter{""}});
  EXPECT_TRUE(std::optional<Bullet>{} == std::optional<Bullet>{});
}

// ---- Bullet font, colour and size: adjacently tagged ----

TEST(BulletAppearanceJson, Writes) {
  EXPECT_EQ(json::to_json(BulletFont{BulletFontFollowText{}}), R"({"type":"followText"})");
  EXPECT_EQ(json::to_json(BulletFont{BulletFontTypeface{"Wingdings"}}), R"({"type":"typeface","value":"Wingdings"})");
  ColorValue red;
  red.rgb = "FF0000";
  EXPECT_EQ(json::to_json(BulletColor{BulletColorValue{red}}), R"({"type":"color","value":{"rgb":"FF0000"}})");
  EXPECT_EQ(json::to_json(BulletSize{BulletSizePoints{14}}), R"({"type":"points","value":14.0})");
  EXPECT_EQ(json::to_json(BulletSize{BulletSizePercent{nan}}), R"({"type":"percent","value":null})");
  EXPECT_EQ(failure_of(read_as<BulletSize>(Flavour::text, R"({"type":"percent","value":null})")),
            "invalid type: null, expected f64");

  ColorValue theme;
  theme.themeColor = "accent1";
  theme.luminanceModulation = 0.75;
  for (const BulletColor& c :
       {BulletColor{BulletColorFollowText{}}, BulletColor{BulletColorValue{theme}}, BulletColor{BulletColorValue{}}}) {
    expect_round_trip_every_flavour(c);
  }
  expect_round_trip_every_flavour(BulletFont{BulletFontFollowText{}});
  expect_round_trip_every_flavour(BulletFont{BulletFontTypeface{"Arial \"Narrow\""}});
  expect_round_trip_every_flavour(BulletSize{BulletSizePercent{1.25}});
  expect_round_trip_every_flavour(BulletSize{BulletSizeFollowText{}});
}

// Expected result per flavour: a typeface name, "followText", or a failure.
struct FontCase {
  const char* input;
  const char* text;      // "=Name" reads that typeface, "=" follow text, else the message
  const char* owned;     // nullptr: as `text`
  const char* borrowed;  // nullptr: as `owned`
};

void check_font(Flavour f, const char* input, const char* expected) {
  auto r = read_as<BulletFont>(f, input);
  if (expected[0] == '=') {
    ASSERT_TRUE(r.has_value()) << flavour_name(f) << " " << input << ": " << r.error().display();
    BulletFont want = expected[1] ? BulletFont{BulletFontTypeface{expected + 1}} : BulletFont{BulletFontFollowText{}};
    EXPECT_TRUE(*r == want) << flavour_name(f) << " " << input;
  } else {
    EXPECT_EQ(failure_of(r), expected) << flavour_name(f) << " " << input;
  }
}

TEST(BulletAppearanceJson, BulletFontForms) {
  const FontCase cases[] = {
      {R"({"type":"typeface","value":"Arial"})", "=Arial", nullptr, nullptr},
      {R"({"value":"Arial","type":"typeface"})", "=Arial", nullptr, nullptr},
      {R"({"x":[{}],"type":"typeface","y":null,"value":"Arial","z":1})", "=Arial", nullptr, nullptr},
      {R"({"type":"followText"})", "=", nullptr, nullptr},
      {R"({"type":"followText","value":null})", "=", nullptr, nullptr},
      {R"({"value":null,"type":"followText"})", "=", nullptr, nullptr},
      {R"(["typeface","Symbol"])", "=Symbol", nullptr, nullptr},
      {R"({"type":{"typeface":null},"value":"A"})", "=A", nullptr, nullptr},
      {R"({"type":"typeface"})", "missing field `value`", nullptr, nullptr},
      {R"({"type":"followText","value":1})", "invalid type: integer `1`, expected unit variant BulletFont::FollowText",
       nullptr, nullptr},
      {R"({"value":1,"type":"followText"})", "invalid type: integer `1`, expected unit variant BulletFont::FollowText",
       nullptr, nullptr},
      {R"({"value":"A"})", "missing field `type`", nullptr, nullptr},
      {R"({})", "missing field `type`", nullptr, nullptr},
      {R"({"other":1})", "missing field `type`", nullptr, nullptr},
      {R"({"type":"Typeface","value":"A"})", "unknown variant `Typeface`, expected `followText` or `typeface`", nullptr,
       nullptr},
      {R"({"type":"typeface","value":5})", "invalid type: integer `5`, expected a string", nullptr, nullptr},
      {R"({"type":"typeface","value":"A","type":"typeface"})", "duplicate field `type`", nullptr, nullptr},
      {R"({"type":"followText","type":"followText"})", "duplicate field `type`", nullptr, nullptr},
      {R"({"type":"typeface","value":"A","value":"B"})", "duplicate field `value`", nullptr, nullptr},
      {R"({"value":"A","value":"B","type":"typeface"})", "duplicate field `value`", nullptr, nullptr},
      {R"(["followText"])", "invalid length 1, expected adjacently tagged enum BulletFont", nullptr, nullptr},
      {R"([])", "invalid length 0, expected adjacently tagged enum BulletFont", nullptr, nullptr},
      {R"("typeface")", R"(invalid type: string "typeface", expected adjacently tagged enum BulletFont)", nullptr,
       nullptr},
      {R"(["followText",null,1])", "trailing characters", "invalid length 3, expected 2 elements in sequence", nullptr},
      {R"([1,"Arial"])", "invalid type: integer `1`, expected variant identifier", "=Arial", nullptr},
      {R"([2,"Arial"])", "invalid type: integer `2`, expected variant identifier",
       "invalid value: integer `2`, expected variant index 0 <= i < 2", nullptr},
      {R"({"type":{"typeface":{}},"value":"A"})", "invalid type: map, expected unit", "=A",
       "invalid type: map, expected unit"},
      {R"({"type":{"typeface":1},"value":"A"})", "invalid type: integer `1`, expected unit", nullptr, nullptr},
      {R"({"type":{"Typeface":null},"value":"A"})", "unknown variant `Typeface`, expected `followText` or `typeface`",
       nullptr, nullptr},
      {R"({"type":{},"value":"A"})", "expected value", "invalid value: map, expected map with a single key", nullptr},
      {R"({"type":{"typeface":null,"x":null},"value":"A"})", "expected value",
       "invalid value: map, expected map with a single key", nullptr},
      {R"({"type":5,"value":"A"})", "expected value", "invalid type: integer `5`, expected string or map", nullptr},
  };
  for (const auto& c : cases) {
    const char* owned = c.owned ? c.owned : c.text;
    const char* borrowed = c.borrowed ? c.borrowed : owned;
    check_font(Flavour::text, c.input, c.text);
    check_font(Flavour::owned, c.input, owned);
    check_font(Flavour::borrowed, c.input, borrowed);
  }
}

TEST(BulletAppearanceJson, SizeAndColourPayloads) {
  for (Flavour f : all_flavours) {
    auto percent = read_as<BulletSize>(f, R"({"type":"percent","value":1})");
    ASSERT_TRUE(percent.has_value());
    EXPECT_TRUE(*percent == BulletSize{BulletSizePercent{1.0}});
    EXPECT_EQ(failure_of(read_as<BulletSize>(f, R"({"type":"points","value":true})")),
              "invalid type: boolean `true`, expected f64");
    EXPECT_EQ(failure_of(read_as<BulletSize>(f, R"({"type":"Points","value":1})")),
              "unknown variant `Points`, expected one of `followText`, `percent`, `points`");
    EXPECT_EQ(failure_of(read_as<BulletSize>(f, R"({"type":"followText","value":0})")),
              "invalid type: integer `0`, expected unit variant BulletSize::FollowText");

    auto colour = read_as<BulletColor>(f, R"({"value":{"rgb":"00FF00"},"type":"color"})");
    ASSERT_TRUE(colour.has_value()) << colour.error().display();
    ColorValue green;
    green.rgb = "00FF00";
    EXPECT_TRUE(*colour == BulletColor{BulletColorValue{green}});
    EXPECT_EQ(failure_of(read_as<BulletColor>(f, R"({"type":"color"})")), "missing field `value`");
    EXPECT_EQ(failure_of(read_as<BulletColor>(f, R"({"type":"colour","value":{}})")),
              "unknown variant `colour`, expected `followText` or `color`");
  }
  for (Flavour f : {Flavour::owned, Flavour::borrowed}) {
    auto points = read_as<BulletSize>(f, R"([2,9])");
    ASSERT_TRUE(points.has_value());
    EXPECT_TRUE(*points == BulletSize{BulletSizePoints{9}});
    EXPECT_EQ(failure_of(read_as<BulletSize>(f, R"([3,9])")),
              "invalid value: integer `3`, expected variant index 0 <= i < 3");
  }
}

TEST(BulletAppearanceJson, TextReaderPositions) {
  auto dup = json::parse_json<BulletFont>(R"({"type":"typeface","value":"A","type":"x"})");
  ASSERT_FALSE(dup.has_value());
  EXPECT_EQ(dup.error().display(), "duplicate field `type` at line 1 column 38");
  auto unit = json::parse_json<BulletFont>(R"({"value":1,"type":"followText"})");
  ASSERT_FALSE(unit.has_value());
  EXPECT_EQ(unit.error().display(),
            "invalid type: integer `1`, expected unit variant BulletFont::FollowText at line 1 column 30");
}

TEST(BulletAppearanceEquality, VariantAndPayload) {
  EXPECT_FALSE(BulletSize{BulletSizePoints{nan}} == BulletSize{BulletSizePoints{nan}});
  EXPECT_TRUE(BulletSize{BulletSizePoints{0.0}} == BulletSize{BulletSizePoints{-0.0}});
  EXPECT_FALSE(BulletSize{BulletSizePoints{1}} == BulletSize{BulletSizePercent{1}});
  EXPECT_TRUE(BulletFont{BulletFontTypeface{"A"}} == BulletFont{BulletFontTypeface{"A"}});
  EXPECT_FALSE(BulletFont{BulletFontTypeface{"A"}} == BulletFont{BulletFontTypeface{"a"}});
  ColorValue a, b;
  a.alpha = 0.5;
  b.alpha = 0.5;
  EXPECT_TRUE(BulletColor{BulletColorValue{a}} == BulletColor{BulletColorValue{b}});
  b.alpha = 0.25;
  EXPECT_FALSE(BulletColor{BulletColorValue{a}} == BulletColor{BulletColorValue{b}});
  EXPECT_FALSE(BulletColor{BulletColorFollowText{}} == BulletColor{BulletColorValue{a}});
}

}  // namespace
