#include "pptx/model/text_body.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "text_test_support.hpp"

using namespace velmora::pptx::model;
using namespace text_test;

namespace {

using text_test::nan;

constexpr const char* empty_body =
    R"({"anchor":null,"vertical":null,"autofit":null,"insetLeft":null,"insetTop":null,"insetRight":null,)"
    R"("insetBottom":null,"paragraphs":[]})";

TextBody full_body() {
  TextBody b;
  b.anchor = "ctr";
  b.vertical = "vert270";
  b.compatLineSpacing = true;
  b.spaceFirstLastPara = false;
  b.autofit = TextAutofitNormal{0.925, 0.2};
  b.wrap = false;
  b.verticalOverflow = TextOverflow::ellipsis;
  b.horizontalOverflow = TextOverflow::clip;
  b.insetLeft = 91440;
  b.insetTop = -45720;
  b.insetRight = 0;
  b.insetBottom = 45720;
  b.listStyle = ParagraphPropertiesList(2);
  b.listStyle[1].level = 1;
  b.listStyle[1].bullet = BulletNone{};
  b.defaultListStyle = ParagraphProperties{};
  b.defaultListStyle->alignment = "l";
  TextParagraph p;
  p.runs.push_back(TextRun{"Caf\xC3\xA9 \xE2\x82\xAC\t\x01", RunProperties{}, std::nullopt, std::nullopt, false});
  p.endProperties = RunProperties{};
  b.paragraphs.push_back(p);
  b.paragraphs.push_back(TextParagraph{});
  return b;
}

// Reads through the entry point of the given parsed-value flavour.
json::Result<TextBody> read_body(Flavour f, std::string_view text) {
  auto parsed = json::parse_content(text);
  if (!parsed) return std::unexpected(parsed.error());
  return f == Flavour::borrowed ? json::from_content<TextBody>(std::as_const(*parsed))
                                : json::from_content<TextBody>(std::move(*parsed));
}

constexpr Flavour content_flavours[] = {Flavour::owned, Flavour::borrowed};

TEST(TextBodyJson, EmptyBodyIs132Bytes) {
  std::string out;
  json::write_json(out, TextBody{});
  EXPECT_EQ(out, empty_body);
  EXPECT_EQ(out.size(), 132u);
  json::Budget budget{132};
  ASSERT_TRUE(json::measure_json(budget, TextBody{}).has_value());
  EXPECT_EQ(budget.remaining, 0);
  json::Budget short_budget{131};
  auto over = json::measure_json(short_budget, TextBody{});
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().message, "over budget");

  for (Flavour f : content_flavours) {
    auto r = read_body(f, R"({"paragraphs":[]})");
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(*r == TextBody{});
    EXPECT_EQ(failure_of(read_body(f, "{}")), "missing field `paragraphs`");
  }
}

TEST(TextBodyJson, FullBodyInEveryFlavour) {
  const TextBody b = full_body();
  std::string out;
  json::write_json(out, b);
  EXPECT_TRUE(
      out.starts_with(R"({"anchor":"ctr","vertical":"vert270","compatLineSpacing":true,"spaceFirstLastPara":false,)"
                      R"("autofit":{"type":"normal","fontScale":0.925,"lineSpaceReduction":0.2},"wrap":false,)"
                      R"("verticalOverflow":"ellipsis","horizontalOverflow":"clip",)"))
      << out;
  EXPECT_NE(out.find(R"("insetLeft":91440,"insetTop":-45720,"insetRight":0,"insetBottom":45720,"listStyle":[)"),
            std::string::npos);
  EXPECT_NE(out.find("\"text\":\"Caf\xC3\xA9 \xE2\x82\xAC\\t\\u0001\""), std::string::npos);
  expect_round_trip_every_flavour(b);
  std::string snapshot;
  json::write_snapshot_json(snapshot, b);
  EXPECT_EQ(snapshot, out);

  // The value tree lists the body's keys, and the autofit's, in byte order.
  const json::Value value = json::to_json_value(b);
  std::string keys;
  for (const auto& m : value.as_object()) keys += m.key + " ";
  EXPECT_EQ(keys,
            "anchor autofit compatLineSpacing defaultListStyle horizontalOverflow insetBottom insetLeft insetRight "
            "insetTop listStyle paragraphs spaceFirstLastPara vertical verticalOverflow wrap ");
  TextBody half;
  half.autofit = TextAutofitNormal{0.5, std::nullopt};
  EXPECT_EQ(json::to_json_value(half.autofit).to_json(),
            R"({"fontScale":0.5,"lineSpaceReduction":null,"type":"normal"})");
}

TEST(TextBodyJson, TextOnlyRowArray) {
  std::string out;
  json::write_snapshot_json(out, std::vector<TextBody>{});
  EXPECT_EQ(out, "[]");
  out.clear();
  std::vector<TextBody> row(2);
  json::write_snapshot_json(out, row);
  EXPECT_EQ(out, std::string("[") + empty_body + "," + empty_body + "]");
}

TEST(TextBodyJson, MemberReadingRules) {
  const struct {
    const char* input;
    const char* message;  // "" reads
  } cases[] = {
      {R"({"paragraphs":[],"Anchor":5,"listStyle":[]})", ""},
      {R"({"paragraphs":[],"insetLeft":-5})", ""},
      {R"({"paragraphs":[],"anchor":"t","anchor":"b"})", "duplicate field `anchor`"},
      {R"({"paragraphs":[],"listStyle":null})", "invalid type: null, expected a sequence"},
      {R"({"paragraphs":null})", "invalid type: null, expected a sequence"},
      {R"({"paragraphs":[],"defaultListStyle":null})", ""},
      {R"({"paragraphs":[],"defaultListStyle":{}})", "missing field `level`"},
      {R"({"paragraphs":[],"insetLeft":1.5})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"paragraphs":[],"insetLeft":1e3})", "invalid type: floating point `1000.0`, expected i64"},
      {R"({"paragraphs":[],"insetTop":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"paragraphs":[],"wrap":"none"})", R"(invalid type: string "none", expected a boolean)"},
      {R"({"paragraphs":[],"anchor":1})", "invalid type: integer `1`, expected a string"},
      {R"("body")", R"(invalid type: string "body", expected struct TextBody)"},
      {R"(null)", "invalid type: null, expected struct TextBody"},
  };
  for (const auto& c : cases) {
    for (Flavour f : content_flavours) {
      EXPECT_EQ(failure_of(read_body(f, c.input)), c.message) << flavour_name(f) << " " << c.input;
    }
  }
  auto negative = read_body(Flavour::owned, R"({"paragraphs":[],"insetLeft":-5})");
  ASSERT_TRUE(negative.has_value());
  EXPECT_EQ(negative->insetLeft, -5);
}

TEST(TextBodyJson, AutofitForms) {
  const struct {
    const char* autofit;
    std::optional<TextAutofit> expected;  // nullopt: fails with `message`
    const char* message;
  } cases[] = {
      {"null", std::nullopt, ""},
      {R"({"type":"none"})", TextAutofitNone{}, ""},
      {R"({"type":"none","fontScale":0.5})", TextAutofitNone{}, ""},
      {R"({"type":"shape"})", TextAutofitShape{}, ""},
      {R"({"fontScale":0.5,"x":1,"type":"normal"})", TextAutofitNormal{0.5, std::nullopt}, ""},
      {R"({"type":"normal","fontScale":1,"lineSpaceReduction":null})", TextAutofitNormal{1.0, std::nullopt}, ""},
      {R"({"type":2,"lineSpaceReduction":0.1})", TextAutofitNormal{std::nullopt, 0.1}, ""},
      {R"(["normal",0.5,0.2])", TextAutofitNormal{0.5, 0.2}, ""},
      {R"(["shape"])", TextAutofitShape{}, ""},
      {R"([1])", TextAutofitShape{}, ""},
      {R"("none")", std::nullopt, R"(invalid type: string "none", expected internally tagged enum TextAutofit)"},
      {R"(["none",1])", std::nullopt, "invalid length 1, expected 0 elements in sequence"},
      {R"(["normal",0.5])", std::nullopt,
       "invalid length 1, expected struct variant TextAutofit::Normal with 2 elements"},
      {R"(["normal"])", std::nullopt, "invalid length 0, expected struct variant TextAutofit::Normal with 2 elements"},
      {R"(["normal",1,2,3])", std::nullopt, "invalid length 3, expected 2 elements in sequence"},
      {R"([])", std::nullopt, "missing field `type`"},
      {R"({"fontScale":1})", std::nullopt, "missing field `type`"},
      {R"({"type":"none","type":"none"})", std::nullopt, "duplicate field `type`"},
      {R"({"type":"normal","fontScale":1,"fontScale":2})", std::nullopt, "duplicate field `fontScale`"},
      {R"({"type":"normal","fontScale":"x"})", std::nullopt, R"(invalid type: string "x", expected f64)"},
      {R"({"type":3})", std::nullopt, "invalid value: integer `3`, expected variant index 0 <= i < 3"},
      {R"({"type":"Normal"})", std::nullopt, "unknown variant `Normal`, expected one of `none`, `shape`, `normal`"},
  };
  for (const auto& c : cases) {
    const std::string input = std::string(R"({"paragraphs":[],"autofit":)") + c.autofit + "}";
    for (Flavour f : content_flavours) {
      auto r = read_body(f, input);
      if (c.message[0] == 0) {
        ASSERT_TRUE(r.has_value()) << flavour_name(f) << " " << input << ": " << r.error().display();
        EXPECT_TRUE(r->autofit == c.expected) << flavour_name(f) << " " << input;
      } else {
        EXPECT_EQ(failure_of(r), c.message) << flavour_name(f) << " " << input;
      }
    }
  }
}

TEST(TextBodyJson, NotFiniteFontScaleWritesNullAndComesBackAbsent) {
  TextBody b;
  b.autofit = TextAutofitNormal{nan, 0.1};
  EXPECT_FALSE(b == b);
  EXPECT_FALSE(*b.autofit == *b.autofit);
  std::string out;
  json::write_json(out, b);
  EXPECT_NE(out.find(R"("autofit":{"type":"normal","fontScale":null,"lineSpaceReduction":0.1})"), std::string::npos);
  auto back = read_body(Flavour::owned, out);
  ASSERT_TRUE(back.has_value());
  EXPECT_TRUE((back->autofit == TextAutofit{TextAutofitNormal{std::nullopt, 0.1}}));
}

TEST(TextBodyJson, OverflowFormsDifferOnlyForAnEmptyUnitValue) {
  const struct {
    const char* overflow;
    std::optional<TextOverflow> owned, borrowed;
    const char* message;
  } cases[] = {
      {R"("clip")", TextOverflow::clip, TextOverflow::clip, ""},
      {R"({"clip":null})", TextOverflow::clip, TextOverflow::clip, ""},
      {R"({"ellipsis":{}})", TextOverflow::ellipsis, std::nullopt, "invalid type: map, expected unit"},
      {R"({"clip":[]})", std::nullopt, std::nullopt, "invalid type: sequence, expected unit"},
      {R"("Clip")", std::nullopt, std::nullopt,
       "unknown variant `Clip`, expected one of `overflow`, `clip`, `ellipsis`"},
      {R"({"Clip":null})", std::nullopt, std::nullopt,
       "unknown variant `Clip`, expected one of `overflow`, `clip`, `ellipsis`"},
      {R"(1)", std::nullopt, std::nullopt, "invalid type: integer `1`, expected string or map"},
      {R"({})", std::nullopt, std::nullopt, "invalid value: map, expected map with a single key"},
      {R"({"clip":null,"overflow":null})", std::nullopt, std::nullopt,
       "invalid value: map, expected map with a single key"},
  };
  for (const auto& c : cases) {
    const std::string input = std::string(R"({"paragraphs":[],"verticalOverflow":)") + c.overflow + "}";
    for (Flavour f : content_flavours) {
      auto r = read_body(f, input);
      const auto& want = f == Flavour::owned ? c.owned : c.borrowed;
      if (want) {
        ASSERT_TRUE(r.has_value()) << flavour_name(f) << " " << input << ": " << r.error().display();
        EXPECT_EQ(r->verticalOverflow, want);
      } else {
        EXPECT_EQ(failure_of(r), c.message) << flavour_name(f) << " " << input;
      }
    }
  }
}

TEST(TextBodyJson, ArrayForm) {
  const char* fifteen =
      R"(["t",null,null,null,{"type":"shape"},true,null,"overflow",1,2,3,4,[],null,[[{"level":0},[],null]]])";
  TextBody want;
  want.anchor = "t";
  want.autofit = TextAutofitShape{};
  want.wrap = true;
  want.horizontalOverflow = TextOverflow::overflow;
  want.insetLeft = 1;
  want.insetTop = 2;
  want.insetRight = 3;
  want.insetBottom = 4;
  want.paragraphs.push_back(TextParagraph{});
  for (Flavour f : content_flavours) {
    auto r = read_body(f, fifteen);
    ASSERT_TRUE(r.has_value()) << r.error().display();
    EXPECT_TRUE(*r == want);
    EXPECT_EQ(failure_of(read_body(f, R"([null,null,null])")),
              "invalid length 4, expected struct TextBody with 15 elements");
    EXPECT_EQ(failure_of(read_body(f, R"([null])")), "invalid length 1, expected struct TextBody with 15 elements");
    EXPECT_EQ(failure_of(read_body(f, R"([null,null,null,null,null,null,null,null,1,2,3,4,[],null])")),
              "invalid length 14, expected struct TextBody with 15 elements");
    EXPECT_EQ(failure_of(read_body(f, R"([null,null,null,null,null,null,null,null,1,2,3,4,[],null,[],0])")),
              "invalid length 16, expected 15 elements in sequence");
  }
}

TEST(TextBodyJson, TheReferenceSaysHowAParsedValueIsRead) {
  auto parsed = json::parse_content(R"({"paragraphs":[],"horizontalOverflow":{"clip":{}}})");
  ASSERT_TRUE(parsed.has_value());
  const json::Content& borrowed = *parsed;
  EXPECT_FALSE(json::from_content<TextBody>(borrowed).has_value());
  {
    // A value handed over is read as owned; one read through a const
    // reference, as borrowed.
    EXPECT_TRUE(json::from_content<TextBody>(json::Content(borrowed)).has_value());
    TextBody out;
    json::Error err;
    EXPECT_FALSE(json::read_value(std::as_const(*parsed), out, err));
    EXPECT_EQ(err.message, "invalid type: map, expected unit");
  }
  // Reading a copy leaves the value as it was.
  EXPECT_FALSE(json::from_content<TextBody>(borrowed).has_value());
  EXPECT_TRUE(json::from_content<TextBody>(json::Content(*parsed)).has_value());
}

TEST(TextBodyEquality, MemberWise) {
  TextBody a = full_body();
  TextBody b = full_body();
  EXPECT_TRUE(a == b);
  b.insetRight.reset();
  EXPECT_FALSE(a == b);
  b = full_body();
  b.listStyle.pop_back();
  EXPECT_FALSE(a == b);
  b = full_body();
  b.defaultListStyle.reset();
  EXPECT_FALSE(a == b);
  b = full_body();
  b.paragraphs[0].runs[0].text += "x";
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(
      (TextAutofit{TextAutofitNormal{0.0, std::nullopt}} == TextAutofit{TextAutofitNormal{-0.0, std::nullopt}}));
  EXPECT_FALSE((TextAutofit{TextAutofitNormal{0.5, std::nullopt}} == TextAutofit{TextAutofitNormal{0.5, 0.5}}));
  EXPECT_FALSE(TextAutofit{TextAutofitNone{}} == TextAutofit{TextAutofitShape{}});
}

}  // namespace
